// Fuzzer of the line input: any keys, typed or from redirected standard input, in every mode and at any cursor.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "platform/input/stdin_stream.h"

namespace {

// The keys of the input, one per ask of the keyboard; then the program
// ends, as at the end of a replay.
class Keys : public platform::KeySource {
 public:
  explicit Keys(fuzz::Bytes& in) : in_(in) {}
  void OnAsk(platform::Keyboard& keyboard, platform::AskFor) override {
    if (in_.Empty()) throw platform::ProgramExit{0};
    keyboard.Push(fuzz::DecodeKey(in_));
  }

 private:
  fuzz::Bytes& in_;
};

// The rest of the input as redirected standard input.
class Stream : public platform::InputStream {
 public:
  explicit Stream(fuzz::Bytes& in) : in_(in) {}
  std::optional<unsigned char> ReadByte() override {
    if (in_.Empty()) return std::nullopt;
    return in_.Next();
  }
  std::optional<unsigned char> PeekByte() override {
    if (in_.Empty()) return std::nullopt;
    fuzz::Bytes copy = in_;
    return copy.Next();
  }

 private:
  fuzz::Bytes& in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t setup = in.Next();
  const bool from_stream = (setup & 0x80) != 0;
  // A player at the keyboard and screen gets the error stop's key wait.
  const bool redirected = from_stream || (setup & 0x40) != 0;
  Keys keys(in);
  Stream stream(in);
  platform::StreamKeySource lines(stream);
  // One run for each way of redirection, put back as new for every input.
  static fuzz::QuietSession runs[2] = {fuzz::QuietSession(false), fuzz::QuietSession(true)};
  app::Session& session = runs[redirected].Fresh(from_stream ? static_cast<platform::KeySource*>(&lines) : &keys);
  platform::Machine& m = session.machine();
  const platform::ScreenState& s = m.screen();

  const platform::ScreenMode mode = fuzz::ModeOf(setup);
  const int pages = platform::InfoOf(mode).pages;
  const int active = in.Next() % pages;
  m.SetScreenMode(mode, active, in.Next() % pages);
  m.SetColor(in.Next() % 16);
  const platform::ModeInfo& info = s.Info();
  m.Locate(1 + in.Next() % info.rows, 1 + in.Next() % info.columns);

  const int status = session.Play([&](game::GameState&, platform::Machine&) {
    try {
      for (;;) {
        const std::string answer = m.InputLine();
        LANDER_FUZZ_CHECK(answer.size() <= 255, "an accepted line of %zu characters", answer.size());
        fuzz::CheckCursor(s, "after InputLine");
        LANDER_FUZZ_CHECK(s.cursor_col == 1, "InputLine left the cursor at column %d", s.cursor_col);
        // A new line after Enter leaves the cursor inside the text window.
        LANDER_FUZZ_CHECK(s.cursor_row <= s.window_bottom, "InputLine left the cursor at row %d", s.cursor_row);
      }
    } catch (const platform::RuntimeError& e) {
      // Only the end of redirected input stops a line.
      LANDER_FUZZ_CHECK(from_stream && e.code() == platform::kInputPastEnd, "error %d: %s", e.code(), e.what());
    }
  });
  LANDER_FUZZ_CHECK(status == 0, "the program ended with status %d", status);
  fuzz::CheckCursor(s, "at the end");
  LANDER_FUZZ_CHECK(s.active_page == active, "the active page moved to %d", s.active_page);
  fuzz::CheckColours(s, s.active_page);
  return 0;
}
