// File 1: the one text file the game reads, line by line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace platform {

class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() { Close(); }

  // Where a file missing from the current directory is looked for next
  // (the installed game's data folder); empty: nowhere else.
  void SetFallbackFolder(std::string folder) { fallback_folder_ = std::move(folder); }
  // Opens `name` in the current directory, else (a relative name missing
  // there) in the fallback folder; error 53 when neither has it, an error
  // stop with a message of its own for any other failure.
  void Open(const std::string& name);
  // True when no further character can be read (end of file or Ctrl+Z).
  bool AtEnd();
  // The next line without its line end; error 62 at the end.
  std::string ReadLine();
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  // Called after every kCheckEvery bytes read, however long the line: a
  // title file of gigabytes must not keep a stop waiting or the window
  // unanswered. It may throw to end the program.
  void SetWhileReading(std::function<void()> check) { while_reading_ = std::move(check); }
  static constexpr std::uint32_t kCheckEvery = 1u << 16;

 private:
  int Peek();
  int Get();

  std::FILE* file_ = nullptr;
  // What the last read brought, and how much of it is taken; every read is
  // bounded in time, so a stalled mount never holds the title for ever.
  std::string buffer_;
  std::size_t taken_ = 0;
  bool at_file_end_ = false;
  std::string name_;
  std::string fallback_folder_;
  bool ended_ = false;
  std::function<void()> while_reading_;
  std::uint32_t since_check_ = 0;
  // Codes 0 after a line's CR that no LF followed: they begin the next line,
  // so there is one more (empty) line even when the data ends right there.
  bool next_line_begun_ = false;
};

}  // namespace platform
