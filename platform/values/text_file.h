// File 1: the one text file the game reads, line by line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace platform {

class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() { Close(); }

  // Opens `name` in the current directory; error 53 when it is missing, an
  // error stop with a message of its own for any other failure.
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
  std::string name_;
  bool ended_ = false;
  std::function<void()> while_reading_;
  std::uint32_t since_check_ = 0;
};

}  // namespace platform
