// Whole lines through write(2): a short write is cut back to the last whole line and stops the output.
#include "platform/values/line_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/values/shown_name.h"

namespace platform {

LineOutput::LineOutput(std::FILE* out, std::string what, std::string name)
    : out_(out), fd_(out ? ::fileno(out) : -1), what_(std::move(what)), name_(std::move(name)) {
  // Nothing may wait in the stream's buffer once lines go past it.
  if (out_ && fd_ >= 0) std::fflush(out_);
}

bool LineOutput::Write(std::string_view line) {
  if (failed_ || !out_) return false;
  if (fd_ >= 0) return WriteFd(line);
  if (std::fwrite(line.data(), 1, line.size(), out_) != line.size() || std::fflush(out_) != 0) {
    Fail(errno);
    return false;
  }
  return true;
}

bool LineOutput::WriteFd(std::string_view line) {
  std::size_t done = 0;
  int err = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    err = n < 0 ? errno : EIO;
    break;
  }
  if (done == line.size()) return true;
  if (done > 0) {
    // Part of the line went in: a plain file is cut back to where the line began.
    struct stat st;
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
      const off_t end = ::lseek(fd_, 0, SEEK_CUR);
      if (end >= static_cast<off_t>(done)) {
        const off_t start = end - static_cast<off_t>(done);
        if (::ftruncate(fd_, start) == 0) ::lseek(fd_, start, SEEK_SET);
      }
    }
  }
  Fail(err);
  return false;
}

void LineOutput::Fail(int err) {
  failed_ = true;
  std::fprintf(stderr, "lander: the %s %s could not be written: %s; the %s stops\n", what_.c_str(),
               ShownName(name_).c_str(), std::strerror(err != 0 ? err : EIO), what_.c_str());
}

}  // namespace platform
