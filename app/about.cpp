// The version and licence texts, and printing them so that a failed write is noticed.
#include "app/about.h"

#include <cerrno>
#include <cstring>

#ifndef LANDER_VERSION
// A string literal is needed here, since VersionText joins it with + and Version turns it into a
// std::string.
#define LANDER_VERSION "unknown"
#endif

namespace app {

std::string Version() { return LANDER_VERSION; }

std::string VersionText() {
  return std::string("lander ") + LANDER_VERSION +
         "\n"
         "Copyright (C) 2026 The Lander developers\n"
         "License GPLv2+: GNU GPL version 2 or later <https://gnu.org/licenses/old-licenses/gpl-2.0.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n"
         "\n"
         "The built-in glyphs are converted from console-data's default8x16 font\n"
         "(GNU GPL version 2) and console-setup's VGA fonts (public domain).\n";
}

int PrintOrFail(const std::string& text, std::FILE* out) {
  // fwrite and fflush leave errno alone on success, so an old value would otherwise be given as
  // the reason.
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // The flush runs even after a short write.
  const bool flushed = std::fflush(out) == 0;
  if (written && flushed && !std::ferror(out)) return 0;
  // Saved at once, since the fprintf below may change errno; 0 gives the plain words "write
  // error".
  const int err = errno;
  std::fprintf(stderr, "lander: cannot write to standard output: %s\n",
               err != 0 ? std::strerror(err) : "write error");
  return 1;
}

}  // namespace app
