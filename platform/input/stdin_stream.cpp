// Redirected standard input as a key source: the redirection test, the buffered reader and the keys.
#include "platform/input/stdin_stream.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/values/errors.h"
#include "platform/values/stop_signals.h"

namespace platform {

bool InputIsRedirected(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

bool OutputIsRedirected(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode);
}

FdInputStream::FdInputStream(int fd, std::function<void()> wait) : fd_(fd), wait_(std::move(wait)) {}

bool FdInputStream::Fill() {
  if (ended_) return false;
  for (;;) {
    ThrowIfStopSignalled();
    if (wait_) {
      // Keep the window answering while a slow writer has nothing for us.
      pollfd p{fd_, POLLIN, 0};
      int ready = ::poll(&p, 1, 0);
      if (ready == 0) {
        wait_();
        continue;
      }
      if (ready < 0 && errno == EINTR) continue;
    }
    ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n > 0) {
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Someone left the descriptor non-blocking: wait for data here instead.
      if (wait_) {
        wait_();
      } else {
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, -1);
      }
      continue;
    }
    // A failing input is the end of the input, said once.
    std::fprintf(stderr, "lander: standard input cannot be read: %s\n", std::strerror(errno));
    break;
  }
  ended_ = true;
  return false;
}

std::optional<unsigned char> FdInputStream::ReadByte() {
  if (pos_ == len_ && !Fill()) return std::nullopt;
  return buffer_[pos_++];
}

std::optional<unsigned char> FdInputStream::PeekByte() {
  if (pos_ == len_ && !Fill()) return std::nullopt;
  return buffer_[pos_];
}

std::optional<std::string> ReadStreamLine(InputStream& in) {
  std::string line;
  bool any = false;
  for (;;) {
    auto b = in.ReadByte();
    if (!b) return any ? std::optional<std::string>(line) : std::nullopt;
    any = true;
    if (*b == '\n') return line;
    if (*b == '\r') {
      if (in.PeekByte() == std::optional<unsigned char>('\n')) in.ReadByte();
      return line;
    }
    if (line.size() < kMaxInputLine) line.push_back(static_cast<char>(*b));
  }
}

void StreamKeySource::OnAsk(Keyboard& keyboard, AskFor what) {
  // Only the stream's own keys count.
  keyboard.Discard();
  if (what == AskFor::kLine) {
    auto line = ReadStreamLine(in_);
    if (!line) throw RuntimeError(kInputPastEnd);
    keyboard.Push(KeyEvent::Line(std::move(*line)));
    return;
  }
  auto b = in_.ReadByte();
  if (!b) throw InputEnded{};
  keyboard.Push(KeyEvent::Char(*b));
}

}  // namespace platform
