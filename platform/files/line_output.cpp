// Whole lines written past the stream's buffer: a short write is cut back to the last whole line and stops the output.
#include "platform/files/line_output.h"

#include <cerrno>
#include <cstring>

#include "platform/system/system.h"
#include "platform/names/shown_name.h"

namespace platform {

LineOutput::LineOutput(std::FILE* out, std::string what, std::string name)
    : out_(out),
      fd_(system::DescriptorOf(out)),
      what_(std::move(what)),
      name_(std::move(name)) {
  // Nothing may wait in the stream's buffer once lines go past it.
  if (out_ && fd_ != system::kNoDescriptor) std::fflush(out_);
}

bool LineOutput::Write(std::string_view line) {
  if (failed_ || !out_) return false;
  if (fd_ != system::kNoDescriptor) {
    std::string reason;
    if (system::WriteWhole(fd_, line, &reason)) return true;
    Fail(reason);
    return false;
  }
  if (std::fwrite(line.data(), 1, line.size(), out_) != line.size() || std::fflush(out_) != 0) {
    Fail(std::strerror(errno != 0 ? errno : EIO));
    return false;
  }
  return true;
}

void LineOutput::Fail(const std::string& reason) {
  failed_ = true;
  std::fprintf(stderr, "lander: the %s %s could not be written: %s; the %s stops\n", what_.c_str(),
               ShownName(name_).c_str(), reason.c_str(), what_.c_str());
}

}  // namespace platform
