// The seam's parts that are the same on every system, each system's own calls left to its file.
#include "platform/system/system_common.h"

#include <algorithm>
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

std::string InFolder(std::string_view folder, std::string_view leaf) {
  std::string name(folder);
  if (!name.empty() && kFolderSeparators.find(name.back()) == std::string_view::npos) name += kFolderSeparator;
  name += leaf;
  return name;
}

std::string NotAFile(NameUse use) {
  switch (use) {
    case NameUse::kFile:
      break;
    case NameUse::kDevice:
      return "a device, not a file";
    case NameUse::kNamedPipe:
      return "a named pipe, not a file";
    case NameUse::kStream:
      return "a hidden stream of a file (the part after the ':'), not a file";
  }
  return {};
}

std::string InSystemWords(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const SystemWord* word = nullptr;
    for (const SystemWord& w : SystemWords())
      if (w.name == name) word = &w;
    out.append(word ? word->words : text.substr(open, close + 1 - open));
    at = close + 1;
  }
  out.append(text.substr(std::min(at, text.size())));
  return out;
}

std::string WithTextFileLineEnds(std::string_view text) {
  const std::string_view end = TextFileLineEnd();
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      out.append(end);
    } else {
      out.push_back(c);
    }
  }
  return out;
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
