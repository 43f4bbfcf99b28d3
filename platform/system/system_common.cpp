// The seam's parts that are the same on every system, each system's own calls left to its file.
#include "platform/system/system_common.h"

#include <cerrno>
#include <cstring>

namespace platform::system {

FolderWithoutLinks::~FolderWithoutLinks() {
  if (handle_ != -1) CloseFolderHandle(handle_);
}

FolderWithoutLinks::FolderWithoutLinks(FolderWithoutLinks&& other) noexcept
    : handle_(other.handle_), name_(std::move(other.name_)) {
  other.handle_ = -1;
  other.name_.clear();
}

FolderWithoutLinks& FolderWithoutLinks::operator=(FolderWithoutLinks&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) CloseFolderHandle(handle_);
    handle_ = other.handle_;
    name_ = std::move(other.name_);
    other.handle_ = -1;
    other.name_.clear();
  }
  return *this;
}

std::string ConfigFolder(const std::string& home, std::string_view xdg_config_home) {
  if (!xdg_config_home.empty() && xdg_config_home[0] == '/') return std::string(xdg_config_home);
  return home.empty() ? std::string() : home + "/.config";
}

std::string StateHome(const std::string& home, std::string_view xdg_state_home) {
  if (!xdg_state_home.empty() && xdg_state_home[0] == '/') return std::string(xdg_state_home);
  return home.empty() ? std::string() : home + "/.local/state";
}

bool FolderWithoutLinks::Open(const std::string& folder, std::string* reason) {
  if (handle_ != -1) CloseFolderHandle(handle_);
  handle_ = -1;
  name_.clear();
  // No system has a file whose name holds a NUL byte; the walk would read only the part before it.
  if (folder.find('\0') != std::string::npos) {
    *reason = std::strerror(EINVAL);
    return false;
  }
  return WalkWithoutLinks(folder, &handle_, &name_, reason);
}

}  // namespace platform::system
