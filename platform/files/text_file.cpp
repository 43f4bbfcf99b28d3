// File 1: opening, the end test and line reading of the title text file.
#include "platform/files/text_file.h"

#include "platform/system/system.h"
#include "platform/ends/errors.h"
#include "platform/ends/stop_signals.h"
#include "platform/values/texts_and_numbers.h"

namespace platform {

namespace {

// Error numbers for the failures other than a missing file. Each carries a
// message of its own that names the file and says what is wrong with it.
constexpr int kBadFileNumber = 52;
constexpr int kDeviceIoError = 57;
constexpr int kPermissionDenied = 70;
constexpr int kFileAccessError = 75;

constexpr std::size_t kChunk = 1 << 16;
constexpr int kCtrlZ = 26;
constexpr int kCr = 13;
constexpr int kLf = 10;

[[noreturn]] void OpenFailure(const std::string& name, const system::Failure& why) {
  switch (why.fault) {
    case system::Fault::kMissing:
      throw RuntimeError(kFileNotFound);
    case system::Fault::kDenied:
      throw RuntimeError(kPermissionDenied, name + " cannot be read: permission denied");
    // A pipe or a device could block or never end; the title text is a plain file.
    case system::Fault::kDirectory:
      throw RuntimeError(kFileAccessError, name + " is a directory");
    case system::Fault::kNotPlainFile:
      throw RuntimeError(kFileAccessError, name + " is not a regular file");
    case system::Fault::kGaveUp:
      throw RuntimeError(kDeviceIoError, name + " could not be read: " + why.reason);
    default:
      throw RuntimeError(kFileAccessError, name + " cannot be opened: " + why.reason);
  }
}

}  // namespace

void TextFile::Open(const std::string& name) {
  Close();
  std::string path = name;
  system::Failure why;
  // A stalled mount never keeps the title from the player for long.
  file_ = system::OpenPlainFileForReadingWithin(path, system::kStartReadLimit, &why);
  // The current directory comes first; an installed game started from any
  // other folder finds the file in its data folder.
  // A current folder that cannot be looked into hides no file of the name
  // either: the name is then free as far as the game can tell.
  const bool not_here = why.fault == system::Fault::kMissing ||
                        (why.fault == system::Fault::kDenied && system::WhatIsAt(path) == system::NameKind::kFree);
  if (!file_ && not_here && !fallback_folder_.empty() && !name.empty() && !system::StartsOutsideCurrentFolder(name)) {
    path = system::InFolder(fallback_folder_, name);
    file_ = system::OpenPlainFileForReadingWithin(path, system::kStartReadLimit, &why);
  }
  if (!file_) OpenFailure(path, why);
  // Read in large chunks of the game's own: a title file of many megabytes
  // still reads in few system calls.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  buffer_.clear();
  taken_ = 0;
  at_file_end_ = false;
  name_ = path;
  ended_ = false;
  next_line_begun_ = false;
}

int TextFile::Get() {
  if (!file_ || ended_) return EOF;
  if (++since_check_ >= kCheckEvery) {
    since_check_ = 0;
    if (while_reading_) while_reading_();
  }
  for (;;) {
    if (taken_ < buffer_.size()) return static_cast<unsigned char>(buffer_[taken_++]);
    if (at_file_end_) return EOF;
    buffer_.resize(kChunk);
    const system::ReadResult r = system::ReadWithin(file_, buffer_.data(), buffer_.size(), system::kStartReadLimit);
    buffer_.resize(r.bytes);
    taken_ = 0;
    switch (r.status) {
      case system::ReadStatus::kData:
        continue;
      case system::ReadStatus::kEnd:
        at_file_end_ = true;
        return EOF;
      // A signal cut the read short: a stop is a stop, anything else reads on.
      case system::ReadStatus::kInterrupted:
        ThrowIfStopSignalled();
        continue;
      // A kernel file that waits at its read would hold the title for ever.
      case system::ReadStatus::kNotReady:
        throw RuntimeError(kDeviceIoError, name_ + " could not be read: reading it would keep the game waiting");
      // The stream is the stalled read's now; it closes it when it returns.
      case system::ReadStatus::kGaveUp:
        file_ = nullptr;
        throw RuntimeError(kDeviceIoError, name_ + " could not be read: " + r.reason);
      case system::ReadStatus::kFailed:
        break;
    }
    throw RuntimeError(kDeviceIoError, name_ + " could not be read: " + r.reason);
  }
}

int TextFile::Peek() {
  int c = Get();
  if (c != EOF) --taken_;
  return c;
}

bool TextFile::AtEnd() {
  if (next_line_begun_) return false;
  // A Ctrl+Z is the end of the data: nothing after it is ever read.
  int c = Peek();
  if (c == kCtrlZ) ended_ = true;
  return c == EOF || c == kCtrlZ;
}

std::string TextFile::ReadLine() {
  if (!file_) throw RuntimeError(kBadFileNumber, "File 1 is not open");
  if (AtEnd()) throw RuntimeError(kInputPastEnd);
  next_line_begun_ = false;
  std::string line;
  // A carriage return ends the line, with a line feed right after it. A line
  // feed on its own is part of the text, and so is a carriage return right
  // after such a line feed.
  bool after_kept_lf = false;
  for (;;) {
    int c = Get();
    if (c == EOF) break;
    if (c == kCtrlZ) {
      ended_ = true;
      break;
    }
    if (c == 0) continue;  // code 0 is dropped and does not break up a LF CR pair
    if (c == kCr && !after_kept_lf) {
      // Codes 0 between the CR and its LF are dropped too, so CR, 0, LF
      // ends the line as CR, LF does.
      int next = Peek();
      bool dropped = false;
      while (next == 0) {
        Get();
        dropped = true;
        next = Peek();
      }
      if (next == kLf) {
        Get();
      } else if (dropped) {
        next_line_begun_ = true;
      }
      break;
    }
    after_kept_lf = (c == kLf);
    // A text holds at most kMaxText characters: the rest of a longer line is
    // read and dropped, so memory stays bounded whatever the file holds.
    if (line.size() < kMaxText) line.push_back(static_cast<char>(c));
  }
  return line;
}

void TextFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  buffer_.clear();
  taken_ = 0;
  at_file_end_ = false;
  name_.clear();
  ended_ = false;
  next_line_begun_ = false;
}

}  // namespace platform
