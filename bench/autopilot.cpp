// Plays the game headless with a simple pilot and records the session as a replay, for timing long runs.
//
//   lander_autopilot --frames N [--think ASKS] [--hover] [--data DIR] --out FILE
//
// The pilot answers every screen (a key at the title, y and Enter at the
// menu, a key at the story, a name at the score table) after `--think` empty
// asks, and flies: three descents of four are steered over the cart and held
// near half a pixel a frame, so they last and land; the fourth falls freely
// and crashes, so the games end, the name is typed and the menus come round
// again. With --hover every descent only holds a quarter pixel a frame and
// is never steered: some 18 seconds of plain flight each, with no landing and
// its key wait in between, for measuring the frame pacing.
// After N flight frames the replay ends at the next frame's ask.
// The game reads LOGO.DIZ from `--data` (default: the current directory).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "game/chain.h"
#include "game/state.h"
#include "platform/values/errors.h"
#include "platform/host/headless_presenter.h"
#include "platform/machine/machine.h"
#include "platform/input/replay.h"

namespace {

using game::Screen;
using platform::KeyEvent;

constexpr unsigned char kScanUp = 72, kScanLeft = 75, kScanRight = 77;
constexpr unsigned char kEnter = 13;
// The speed the pilot holds: slow enough to land (under 1), quick enough
// that a descent takes about nine seconds.
constexpr float kHoldSpeed = 0.5f;
constexpr float kHoverSpeed = 0.25f;
// Gravity acts again once the thrust count-down falls below 30; a burst
// started while it still reads 31 keeps gravity out altogether.
constexpr float kBurstDue = 31.0f;

class Pilot : public platform::KeyFeeder, public game::FlightObserver {
 public:
  Pilot(const game::GameState& g, long long frames, int think, bool hover)
      : g_(g), frames_left_(frames), think_(think), hover_(hover) {}

  // The chain tells the pilot which screen runs, before it runs.
  void Enter(Screen screen) {
    if (screen == screen_ && screen == Screen::Flight) return;
    screen_ = screen;
    pending_.clear();
    switch (screen) {
      case Screen::Title:
      case Screen::Story:
      case Screen::GameOver:
        pending_ = {KeyEvent::Char(' ')};
        break;
      case Screen::Menu:
        pending_ = {KeyEvent::Char('y'), KeyEvent::Char(kEnter)};
        break;
      case Screen::Score:
        pending_ = {KeyEvent::Char('A'), KeyEvent::Char('c'), KeyEvent::Char('e'), KeyEvent::Char(kEnter),
                    KeyEvent::Char(' ')};
        break;
      case Screen::NewRound:
      case Screen::Flight:
        break;
    }
    waited_ = 0;
  }

  long long descents() const { return descent_; }

  void OnNewRound(const game::GameState&) override {
    ++descent_;
    landed_ = false;
  }

  void OnFrame(const game::GameState&, const char* outcome) override {
    if (std::string_view(outcome) == "touchdown") {
      // The landing waits for a key inside the same flight screen.
      landed_ = true;
      pending_ = {KeyEvent::Char(' ')};
      waited_ = 0;
    }
  }

  void OnAsk(platform::Keyboard& keyboard) override {
    if (screen_ == Screen::Flight && !landed_) {
      if (frames_left_-- <= 0) throw platform::ProgramExit{0};
      if (auto key = FlightKey()) keyboard.Push(*key);
      return;
    }
    // Somebody reading the screen first: a few empty asks, then the key.
    if (pending_.empty() || waited_++ < think_) return;
    keyboard.Push(pending_.front());
    pending_.pop_front();
    waited_ = 0;
  }

 private:
  // The key of one frame, from the state the last frame left.
  std::optional<KeyEvent> FlightKey() const {
    if (hover_) {
      if (g_.thrust_timer <= kBurstDue && g_.fall_speed > kHoverSpeed) return KeyEvent::Ext(kScanUp);
      return std::nullopt;
    }
    if (descent_ % 4 == 0) return std::nullopt;  // this one falls
    if (g_.thrust_timer <= kBurstDue && g_.fall_speed > kHoldSpeed) return KeyEvent::Ext(kScanUp);
    // Aim the lander's point at the middle of the cart, a little ahead of it.
    const float aim = g_.pad_x + (g_.pad_dir == 0.0f ? 24.0f : 16.0f);
    if (g_.lander_x < aim - 4.0f) return KeyEvent::Ext(kScanRight);
    if (g_.lander_x > aim + 4.0f) return KeyEvent::Ext(kScanLeft);
    return std::nullopt;
  }

  const game::GameState& g_;
  long long frames_left_;
  int think_;
  bool hover_;
  Screen screen_ = Screen::Title;
  std::deque<KeyEvent> pending_;
  int waited_ = 0;
  long long descent_ = 0;
  bool landed_ = false;
};

int Usage(const char* why) {
  std::fprintf(stderr,
               "lander_autopilot: %s\nusage: lander_autopilot --frames N [--think ASKS] [--hover] [--data DIR] --out FILE\n",
               why);
  return 2;
}

bool ParseCount(const char* text, long long max, long long& out) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < 0 || v > max) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long long frames = -1, think = 30;
  std::string out_path, data = ".";
  bool hover = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--hover") {
      hover = true;
      continue;
    }
    if (i + 1 >= argc) return Usage("every option needs a value");
    const char* value = argv[++i];
    if (arg == "--frames") {
      if (!ParseCount(value, 1'000'000'000, frames)) return Usage("--frames needs a whole number up to 10^9");
    } else if (arg == "--think") {
      if (!ParseCount(value, 100'000, think)) return Usage("--think needs a whole number up to 100000");
    } else if (arg == "--out") {
      out_path = value;
    } else if (arg == "--data") {
      data = value;
    } else {
      return Usage("unknown option");
    }
  }
  if (frames < 0 || out_path.empty()) return Usage("--frames and --out are needed");

  std::FILE* out = std::fopen(out_path.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "lander_autopilot: %s cannot be written: %s\n", out_path.c_str(), std::strerror(errno));
    return 1;
  }
  if (::chdir(data.c_str()) != 0) {
    std::fprintf(stderr, "lander_autopilot: cannot enter %s: %s\n", data.c_str(), std::strerror(errno));
    std::fclose(out);
    return 1;
  }

  std::FILE* console = std::fopen("/dev/null", "w");
  platform::HeadlessHost host;
  platform::Machine m(host, 60, false, platform::Console{console ? console : stdout, false, true});
  game::GameState g;
  Pilot pilot(g, frames, static_cast<int>(think), hover);
  platform::Recorder recorder(out, out_path);
  if (hover) {
    std::fprintf(out, "# %lld flight frames flown by lander_autopilot --hover (think %lld asks): every descent\n"
                 "# held at a quarter pixel a frame, never steered, down to a crash.\n",
                 frames, think);
  } else {
    std::fprintf(out, "# %lld flight frames flown by lander_autopilot (think %lld asks): three descents of\n"
                 "# four steered onto the cart, every fourth one crashes; whole games, names and menus.\n",
                 frames, think);
  }
  m.keyboard.SetFeeder(&pilot);
  m.keyboard.SetObserver(&recorder);

  int status = 0;
  try {
    Screen next = Screen::Title;
    for (;;) {
      pilot.Enter(next);
      next = game::RunScreen(next, g, m, &pilot);
    }
  } catch (const platform::ProgramExit& e) {
    status = e.status;
  } catch (const platform::RuntimeError& e) {
    std::fprintf(stderr, "lander_autopilot: the game stopped: %s (is LOGO.DIZ in %s?)\n", e.what(), data.c_str());
    status = 1;
  }
  recorder.Finish();
  std::fclose(out);
  if (console) std::fclose(console);
  std::fprintf(stderr, "lander_autopilot: %llu asks, %lld descents\n", static_cast<unsigned long long>(recorder.asks()),
               pilot.descents());
  return status;
}
