// Redirected standard input as a key source: the redirection test, the buffered reader and the keys.
#include "platform/input/stdin_stream.h"

#include <cstdio>

#include "platform/system/system.h"
#include "platform/ends/errors.h"
#include "platform/ends/stop_signals.h"

namespace platform {

bool InputIsRedirected(int fd) {
  const system::StreamKind kind = system::KindOf(fd);
  return kind == system::StreamKind::kPlainFile || kind == system::StreamKind::kPipe ||
         kind == system::StreamKind::kSocket;
}

bool OutputIsRedirected(int fd) {
  const system::StreamKind kind = system::KindOf(fd);
  return kind == system::StreamKind::kPlainFile || kind == system::StreamKind::kPipe;
}

FdInputStream::FdInputStream(int fd, std::function<void()> wait) : fd_(fd), wait_(std::move(wait)) {}

bool FdInputStream::Fill() {
  if (ended_) return false;
  for (;;) {
    ThrowIfStopSignalled();
    if (wait_) {
      // Keep the window answering while a slow writer has nothing for us.
      const system::Readiness ready = system::InputReadiness(fd_);
      if (ready == system::Readiness::kNotYet) {
        wait_();
        continue;
      }
      if (ready == system::Readiness::kInterrupted) continue;
    }
    const system::ReadResult read = system::Read(fd_, buffer_, sizeof buffer_);
    if (read.status == system::ReadStatus::kData) {
      pos_ = 0;
      len_ = read.bytes;
      return true;
    }
    if (read.status == system::ReadStatus::kEnd) break;
    if (read.status == system::ReadStatus::kInterrupted) continue;
    if (read.status == system::ReadStatus::kNotReady) {
      // Someone left the descriptor non-blocking: wait for data here instead.
      if (wait_) {
        wait_();
      } else {
        system::WaitForInput(fd_);
      }
      continue;
    }
    // A failing input is the end of the input, said once.
    std::fprintf(stderr, "lander: standard input cannot be read: %s\n", read.reason.c_str());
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
