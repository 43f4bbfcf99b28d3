// Pictures taken at an ask: both kinds go through WritePng, which refuses anything but a plain file or a new name.
#include "platform/machine/screenshots.h"

#include <cstdio>

#include "platform/display/picture.h"

namespace platform {

std::optional<std::string> Screenshots::PlayerShot() {
  std::string file = NextScreenshotName(folder_);
  if (!Write(file)) return std::nullopt;
  return file;
}

void Screenshots::ReplayShot(const std::string& file) { Write(file); }

bool Screenshots::Write(const std::string& file) {
  std::string why;
  if (WritePng(screen_, file, &why)) return true;
  if (why.empty()) why = "cannot write picture " + file;
  std::fprintf(stderr, "lander: %s\n", why.c_str());
  return false;
}

}  // namespace platform
