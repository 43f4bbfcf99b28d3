// Redirected standard input as a key source: whether it counts as redirected, its reader and its keys.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/input/keyboard.h"

namespace platform {

// True when `fd` is a regular file, a pipe or a socket: keys and typed lines
// are then read from it. A terminal, /dev/null or any other device (what a
// desktop launcher gives), and a closed descriptor, leave the keys to the
// keyboard.
bool InputIsRedirected(int fd);

// True when `fd` is a regular file or a pipe: the text goes to something that
// reads it rather than to a player, and the error stop does not wait for a
// key. A terminal, a device or a socket (a desktop session's journal) counts
// as the player's.
bool OutputIsRedirected(int fd);

// A stream of bytes: standard input, or a string in tests.
class InputStream {
 public:
  virtual ~InputStream() = default;
  // The next byte, or nothing at the end.
  virtual std::optional<unsigned char> ReadByte() = 0;
  // The next byte without taking it, or nothing at the end. A line end of
  // CR LF is taken whole by looking past the CR; a stream that cannot look
  // ahead leaves the line feed to the next read.
  virtual std::optional<unsigned char> PeekByte() { return std::nullopt; }
};

// Reads a file descriptor a buffer at a time and hands it out byte by byte.
class FdInputStream : public InputStream {
 public:
  // `wait` runs whenever a pipe has no data yet, so the window stays alive
  // while the writer is slow; without it a read simply blocks. A stop signal
  // is noticed in either case.
  explicit FdInputStream(int fd, std::function<void()> wait = {});

  std::optional<unsigned char> ReadByte() override;
  std::optional<unsigned char> PeekByte() override;

 private:
  bool Fill();

  int fd_;
  std::function<void()> wait_;
  unsigned char buffer_[1 << 14];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool ended_ = false;
};

// A line of a stream, ended by CR, LF or CR LF; nothing at the end of the
// input. Like a typed line it holds at most kMaxInputLine characters: the
// rest of a longer line is dropped.
std::optional<std::string> ReadStreamLine(InputStream& in);

// Keys and lines from a stream: each key the game waits for is one byte, and
// a line prompt takes a whole line. Keys typed in a window are dropped. At the
// end of the input a key ends the program (exit 0) and a line is the error
// "Input past end of file".
class StreamKeySource : public KeySource {
 public:
  explicit StreamKeySource(InputStream& in) : in_(in) {}
  void OnAsk(Keyboard& keyboard, AskFor what) override;
  bool GivesLines() const override { return true; }

 private:
  InputStream& in_;
};

}  // namespace platform
