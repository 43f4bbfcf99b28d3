// Standard input as a key source: whether it counts as redirected, and a buffered reader of it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/machine.h"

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

}  // namespace platform
