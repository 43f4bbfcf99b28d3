// Shared pieces of the fuzzers: reading the input bytes, keys decoded from them, a quiet machine, checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/values/errors.h"
#include "platform/host/headless_presenter.h"
#include "platform/input/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/display/screen_state.h"

namespace fuzz {

// A broken property is a finding: say which, and abort so libFuzzer keeps the input.
#define LANDER_FUZZ_CHECK(cond, ...)                                          \
  do {                                                                        \
    if (!(cond)) {                                                            \
      std::fprintf(stderr, "property broken at %s:%d: %s: ", __FILE__,        \
                   __LINE__, #cond);                                          \
      std::fprintf(stderr, __VA_ARGS__);                                      \
      std::fputc('\n', stderr);                                               \
      std::abort();                                                           \
    }                                                                         \
  } while (0)

// Takes the input a byte at a time; past the end every byte reads as 0.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  std::size_t Left() const { return size_ - pos_; }
  std::uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string Take(std::size_t n) {
    n = n < Left() ? n : Left();
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// One key out of the input. Most bytes are the character of that code; the
// top sixteen codes stand for the line editor's extended keys, a break and a
// key without a text, or escape to any extended key or any character.
inline platform::KeyEvent DecodeKey(Bytes& in) {
  using platform::KeyEvent;
  static constexpr std::uint8_t kScans[] = {71, 75, 77, 79, 82, 83, 115, 116, 117, 72, 59, 134};
  const std::uint8_t b = in.Next();
  if (b < 0xF0) return KeyEvent::Char(b);
  if (b < 0xF0 + sizeof kScans) return KeyEvent::Ext(kScans[b - 0xF0]);
  switch (b) {
    case 0xFC: return KeyEvent{KeyEvent::kBreak, {}};
    case 0xFD: return KeyEvent{KeyEvent::kNoText, {}};
    case 0xFE: return KeyEvent::Ext(in.Next());
    default: return KeyEvent::Char(in.Next());
  }
}

// The console of a fuzzed machine: written to, never kept.
inline std::FILE* NullConsole() {
  static std::FILE* f = std::fopen("/dev/null", "w");
  return f;
}

// A headless machine with its console going nowhere, one at a time. It is
// built afresh for every input, in the same static storage: a machine holds
// its pages, and a new allocation of that size for every input would have
// the fuzzer spend its time mapping and clearing memory.
struct QuietMachine {
  explicit QuietMachine(bool stdin_redirected = true, bool stdout_redirected = true) {
    platform::Console console;
    console.out = NullConsole();
    console.stdin_redirected = stdin_redirected;
    console.stdout_redirected = stdout_redirected;
    m = new (storage) platform::Machine(host, 60, false, console);
  }
  ~QuietMachine() { m->~Machine(); }
  QuietMachine(const QuietMachine&) = delete;
  QuietMachine& operator=(const QuietMachine&) = delete;

  platform::HeadlessHost host;
  platform::Machine* m;
  alignas(platform::Machine) static inline unsigned char storage[sizeof(platform::Machine)];
};

// A display state of its own, likewise afresh for every input.
struct FreshScreen {
  FreshScreen() { s = new (storage) platform::ScreenState(); }
  ~FreshScreen() { s->~ScreenState(); }
  FreshScreen(const FreshScreen&) = delete;
  FreshScreen& operator=(const FreshScreen&) = delete;

  platform::ScreenState* s;
  alignas(platform::ScreenState) static inline unsigned char storage[sizeof(platform::ScreenState)];
};

inline platform::ScreenMode ModeOf(std::uint8_t b) { return static_cast<platform::ScreenMode>(b % 4); }

// The text cursor stands on the grid; its column may be one past the last.
inline void CheckCursor(const platform::ScreenState& s, const char* where) {
  const platform::ModeInfo& info = s.Info();
  LANDER_FUZZ_CHECK(s.cursor_row >= 1 && s.cursor_row <= info.rows && s.cursor_col >= 1 &&
                        s.cursor_col <= info.columns + 1,
                    "%s: cursor at row %d, column %d in a grid of %d x %d", where, s.cursor_row, s.cursor_col,
                    info.rows, info.columns);
}

// Every pixel of the page is one of the 16 colour numbers. Eight pixels at
// a time: this runs after every input and must not be what the fuzzer spends
// its time on.
inline void CheckColours(const platform::ScreenState& s, int page) {
  const platform::ModeInfo& info = s.Info();
  const std::uint8_t* p = s.pages[static_cast<std::size_t>(page)].data();
  const std::size_t n = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height);
  std::uint64_t high = 0;
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    high |= w;
  }
  LANDER_FUZZ_CHECK((high & 0xF0F0F0F0F0F0F0F0ull) == 0, "page %d holds a colour number above 15", page);
}

}  // namespace fuzz
