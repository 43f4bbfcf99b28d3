// The seam's parts that are the same on every system, each system's own calls left to its file.
#include "platform/system/system_common.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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

std::string EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string ConfigFolder(const std::string& home, std::string_view xdg_config_home) {
  if (!xdg_config_home.empty() && xdg_config_home[0] == '/') return std::string(xdg_config_home);
  return home.empty() ? std::string() : home + "/.config";
}

std::optional<std::string> PicturesFromUserDirs(const std::string& file, const std::string& home, Failure* unread) {
  // A named pipe, a device or a link to /dev/zero is no settings file: it is
  // opened without waiting, read only when it is a plain file, and never
  // past kMaxUserDirs bytes. A read that would wait, or a stalled mount, is
  // told to the caller.
  std::string text;
  if (Failure why = ReadSmallPlainFile(file, kMaxUserDirs, kStartReadLimit, &text)) {
    if (why.fault == Fault::kWouldWait || why.fault == Fault::kGaveUp) Tell(unread, std::move(why));
    return std::nullopt;
  }
  if (text.size() > kMaxUserDirs) text.resize(kMaxUserDirs);
  std::optional<std::string> found;
  constexpr std::string_view kKey = "XDG_PICTURES_DIR";
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view p = std::string_view(text).substr(at, end - at);
    at = end + 1;
    // A NUL or another control character makes no folder name anyone meant.
    if (std::any_of(p.begin(), p.end(), [](char c) { return static_cast<unsigned char>(c) < 32 && c != '\t'; }) ||
        p.find('\x7f') != std::string_view::npos)
      continue;
    auto skip_blanks = [&p] {
      while (!p.empty() && (p.front() == ' ' || p.front() == '\t')) p.remove_prefix(1);
    };
    skip_blanks();
    if (p.substr(0, kKey.size()) != kKey) continue;
    p.remove_prefix(kKey.size());
    skip_blanks();
    if (p.empty() || p.front() != '=') continue;
    p.remove_prefix(1);
    skip_blanks();
    if (p.empty() || p.front() != '"') continue;
    p.remove_prefix(1);
    std::string value;
    if (p.substr(0, 6) == "$HOME/") {
      p.remove_prefix(6);
      value = home + "/";
    } else if (p.substr(0, 6) == "$HOME\"") {
      p.remove_prefix(5);
      value = home;
    } else if (p.empty() || p.front() != '/') {
      continue;
    }
    bool closed = false;
    while (!p.empty()) {
      char c = p.front();
      p.remove_prefix(1);
      if (c == '"') {
        closed = true;
        break;
      }
      if (c == '\\' && !p.empty()) {
        c = p.front();
        p.remove_prefix(1);
      }
      value.push_back(c);
    }
    if (!closed) continue;
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    found = value;
  }
  // The home folder itself is how xdg-user-dirs says "no such folder".
  if (found && (*found == home || *found + "/" == home)) return std::nullopt;
  return found;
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

bool RunWithin(std::chrono::milliseconds limit, std::function<void()> work, std::function<void()> after_given_up) {
#if defined(__EMSCRIPTEN__) || defined(_WIN32)
  // The page's files live in its memory and never keep it waiting; it has no
  // threads to spare. On Windows the system bounds a share that stops
  // answering itself (its network redirector gives up on a stalled session),
  // while a thread of the game's own can wait many seconds for its turn on a
  // busy machine (seen under Wine with every core loaded): the work is done
  // here.
  (void)limit;
  (void)after_given_up;
  work();
  return true;
#else
  struct Shared {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool given_up = false;
    std::function<void()> work;
    std::function<void()> after_given_up;
  };
  auto shared = std::make_shared<Shared>();
  shared->work = std::move(work);
  shared->after_given_up = std::move(after_given_up);
  try {
    std::thread([shared] {
      shared->work();
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->done = true;
      if (shared->given_up && shared->after_given_up) shared->after_given_up();
      shared->finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the work is done here, unbounded, as it was before.
    shared->work();
    return true;
  }
  std::unique_lock<std::mutex> lock(shared->mutex);
  if (shared->finished.wait_for(lock, limit, [&shared] { return shared->done; })) return true;
  shared->given_up = true;
  return false;
#endif
}

namespace {

Failure GaveUp(std::chrono::milliseconds limit) {
  return {Fault::kGaveUp, "the file system did not answer within " + std::to_string(limit.count() / 1000) +
                              " seconds; given up"};
}

}  // namespace

std::FILE* OpenPlainFileForReadingWithin(const std::string& path, std::chrono::milliseconds limit, Failure* why) {
  struct Opened {
    std::FILE* file = nullptr;
    Failure why;
  };
  auto opened = std::make_shared<Opened>();
  const bool in_time = RunWithin(
      limit, [opened, path] { opened->file = OpenPlainFileForReading(path, &opened->why); },
      [opened] {
        if (opened->file) std::fclose(opened->file);
      });
  if (!in_time) {
    Tell(why, GaveUp(limit));
    return nullptr;
  }
  if (!opened->file) Tell(why, opened->why);
  return opened->file;
}

ReadResult ReadWithin(std::FILE* f, void* buffer, std::size_t size, std::chrono::milliseconds limit) {
  // The bytes land in a buffer of the read's own: a read given up on may
  // still write them long after the caller's buffer is gone.
  struct Chunk {
    std::vector<char> bytes;
    ReadResult result;
  };
  auto chunk = std::make_shared<Chunk>();
  chunk->bytes.resize(size);
  const bool in_time = RunWithin(
      limit,
      [chunk, f] {
        errno = 0;
        const std::size_t n = std::fread(chunk->bytes.data(), 1, chunk->bytes.size(), f);
        const bool failed = std::ferror(f) != 0;
        const int err = errno;
        // A failure after some bytes is told by the next read.
        std::clearerr(f);
        if (n > 0) {
          chunk->result = {ReadStatus::kData, n, {}};
        } else if (!failed) {
          chunk->result = {ReadStatus::kEnd, 0, {}};
        } else if (err == EINTR) {
          chunk->result = {ReadStatus::kInterrupted, 0, {}};
        } else if (err == EAGAIN || err == EWOULDBLOCK) {
          chunk->result = {ReadStatus::kNotReady, 0, {}};
        } else {
          chunk->result = {ReadStatus::kFailed, 0, std::strerror(err != 0 ? err : EIO)};
        }
      },
      [f] { std::fclose(f); });
  if (!in_time) return {ReadStatus::kGaveUp, 0, GaveUp(limit).reason};
  if (chunk->result.bytes > 0) std::memcpy(buffer, chunk->bytes.data(), chunk->result.bytes);
  return chunk->result;
}

Failure ReadSmallPlainFile(const std::string& path, std::size_t max_bytes, std::chrono::milliseconds limit,
                           std::string* bytes) {
  struct Read {
    std::string bytes;
    Failure why;
  };
  auto read = std::make_shared<Read>();
  const bool in_time = RunWithin(limit, [read, path, max_bytes] {
    std::FILE* f = OpenPlainFileForReading(path, &read->why);
    if (!f) return;
    read->bytes.assign(max_bytes + 1, '\0');
    errno = 0;
    read->bytes.resize(std::fread(read->bytes.data(), 1, read->bytes.size(), f));
    if (std::ferror(f)) {
      const int err = errno;
      if (err == EAGAIN || err == EWOULDBLOCK) {
        read->why = {Fault::kWouldWait, "reading it would keep the game waiting"};
      } else {
        read->why = {Fault::kOther, std::strerror(err != 0 ? err : EIO)};
      }
    }
    std::fclose(f);
  });
  if (!in_time) return GaveUp(limit);
  if (read->why) return read->why;
  *bytes = std::move(read->bytes);
  return {};
}

}  // namespace platform::system
