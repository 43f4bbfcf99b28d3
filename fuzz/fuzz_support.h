// Shared pieces of the fuzzers: the input bytes, keys decoded from them, one quiet Session-built run reused for every input, checks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/session.h"
#include "platform/display/screen_state.h"
#include "platform/host/headless_presenter.h"
#include "platform/input/keyboard.h"
#include "platform/input/pc_keys.h"
#include "platform/machine/machine.h"
#include "platform/ends/errors.h"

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

// The extended keys the line editor acts on, in the order of the top codes
// of DecodeKey.
inline constexpr std::uint8_t kEditorKeys[] = {
    platform::keys::kHome,     platform::keys::kLeft,      platform::keys::kRight,   platform::keys::kEnd,
    platform::keys::kIns,      platform::keys::kDel,       platform::keys::kCtrlLeft, platform::keys::kCtrlRight,
    platform::keys::kCtrlEnd,  platform::keys::kUp,        platform::keys::kF1,      platform::keys::kF12};

// One key out of the input. Most bytes are the character of that code; the
// top sixteen codes stand for the line editor's extended keys, a break and a
// key without a text, or escape to any extended key or any character.
inline platform::KeyEvent DecodeKey(Bytes& in) {
  using platform::KeyEvent;
  const std::uint8_t b = in.Next();
  if (b < 0xF0) return KeyEvent::Char(b);
  if (b < 0xF0 + sizeof kEditorKeys) return KeyEvent::Ext(kEditorKeys[b - 0xF0]);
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

// A headless run built once by the Session, as every run is, with its
// console going nowhere, and put back as built before every input: an input
// costs what it plays, not a new machine with all of its pages to clear.
// Whether standard input and output count as redirected is fixed when a run
// is built, so a fuzzer keeps one run for each.
class QuietSession {
 public:
  explicit QuietSession(bool redirected, flight::FlightObserver* observer = nullptr) {
    app::SessionConfig config;
    config.keys = app::SessionConfig::Keys::kSource;
    config.flight_observer = observer;
    config.console.out = NullConsole();
    config.console.stdin_redirected = redirected;
    config.console.stdout_redirected = redirected;
    session_ = std::make_unique<app::Session>(std::move(config));
    session_->Start(presenter_);
  }
  QuietSession(const QuietSession&) = delete;
  QuietSession& operator=(const QuietSession&) = delete;

  // The run as new, with keys from `source`.
  app::Session& Fresh(platform::KeySource* source) {
    session_->Reset();
    session_->machine().UseKeySource(source);
    return *session_;
  }

 private:
  platform::HeadlessPresenter presenter_;
  std::unique_ptr<app::Session> session_;
};

// A display state of its own, built once and put back as new for every
// input; the fuzzer tells it each mode it sets, so that only the pages
// those modes drew on are cleared.
class ReusedScreen {
 public:
  platform::ScreenState& Fresh() {
    platform::ResetScreen(*screen_, drawn_);
    drawn_ = {};
    NoteMode();
    return *screen_;
  }
  // After every mode switch.
  void NoteMode() { platform::NotePagesOfMode(screen_->mode, drawn_); }

 private:
  std::unique_ptr<platform::ScreenState> screen_ = std::make_unique<platform::ScreenState>();
  std::array<std::size_t, 2> drawn_{};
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
