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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "app/session.h"
#include "game/chain.h"
#include "state/state.h"
#include "platform/host/headless_presenter.h"
#include "platform/input/pc_keys.h"
#include "platform/machine/machine.h"
#include "platform/ends/errors.h"

namespace {

using game::Screen;
using platform::KeyEvent;

namespace keys = platform::keys;
// The speed the pilot holds: slow enough to land (under 1), quick enough
// that a descent takes about nine seconds.
constexpr float kHoldSpeed = 0.5f;
constexpr float kHoverSpeed = 0.25f;
// Gravity acts again once the thrust count-down falls below 30; a burst
// started while it still reads 31 keeps gravity out altogether.
constexpr float kBurstDue = 31.0f;

class Pilot : public platform::KeySource, public flight::FlightObserver {
 public:
  Pilot(long long frames, int think, bool hover) : frames_left_(frames), think_(think), hover_(hover) {}
  // The state the pilot reads its instruments from.
  void Watch(const game::GameState& g) { g_ = &g; }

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
        pending_ = {KeyEvent::Char('y'), KeyEvent::Char(keys::kEnter)};
        break;
      case Screen::Score:
        pending_ = {KeyEvent::Char('A'), KeyEvent::Char('c'), KeyEvent::Char('e'), KeyEvent::Char(keys::kEnter),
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

  void OnAsk(platform::Keyboard& keyboard, platform::AskFor) override {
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
      if (g_->thrust_timer <= kBurstDue && g_->fall_speed > kHoverSpeed) return KeyEvent::Ext(keys::kUp);
      return std::nullopt;
    }
    if (descent_ % 4 == 0) return std::nullopt;  // this one falls
    if (g_->thrust_timer <= kBurstDue && g_->fall_speed > kHoldSpeed) return KeyEvent::Ext(keys::kUp);
    // Aim the lander's point at the middle of the cart, a little ahead of it.
    const float aim = g_->pad_x + (g_->pad_dir == 0.0f ? 24.0f : 16.0f);
    if (g_->lander_x < aim - 4.0f) return KeyEvent::Ext(keys::kRight);
    if (g_->lander_x > aim + 4.0f) return KeyEvent::Ext(keys::kLeft);
    return std::nullopt;
  }

  const game::GameState* g_ = nullptr;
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

// Writes what the replay holds as comments below its first line.
bool Describe(const std::string& path, long long frames, long long think, bool hover) {
  std::ifstream in(path, std::ios::binary);
  std::string header, rest;
  std::getline(in, header);
  rest.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  in.close();
  char about[400];
  if (hover) {
    std::snprintf(about, sizeof about,
                  "# %lld flight frames flown by lander_autopilot --hover (think %lld asks): every descent\n"
                  "# held at a quarter pixel a frame, never steered, down to a crash.\n",
                  frames, think);
  } else {
    std::snprintf(about, sizeof about,
                  "# %lld flight frames flown by lander_autopilot (think %lld asks): three descents of\n"
                  "# four steered onto the cart, every fourth one crashes; whole games, names and menus.\n",
                  frames, think);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << header << '\n' << about << rest;
  out.close();
  if (!out) std::fprintf(stderr, "lander_autopilot: %s cannot be written\n", path.c_str());
  return static_cast<bool>(out);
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
  // Named from where the pilot was started; the game runs in the data folder.
  std::error_code ec;
  if (const auto absolute = std::filesystem::absolute(out_path, ec); !ec) out_path = absolute.string();

  std::FILE* console = std::fopen("/dev/null", "w");
  Pilot pilot(frames, static_cast<int>(think), hover);
  app::SessionConfig config;
  config.keys = app::SessionConfig::Keys::kSource;
  config.source = &pilot;
  config.record = out_path;
  config.console = platform::Console{console ? console : stdout, false, true};
  int status = 0;
  {
    app::Session session(std::move(config));
    if (!session.Prepare(&status)) return status;
    if (::chdir(data.c_str()) != 0) {
      std::fprintf(stderr, "lander_autopilot: cannot enter %s: %s\n", data.c_str(), std::strerror(errno));
      return 1;
    }
    platform::HeadlessPresenter presenter;
    session.Start(presenter);
    pilot.Watch(session.state());
    status = session.Play([&pilot](game::GameState& g, platform::Machine& m) {
      Screen next = Screen::Title;
      for (;;) {
        pilot.Enter(next);
        next = game::RunScreen(next, g, m, &pilot);
      }
    });
    if (session.error_stopped()) {
      std::fprintf(stderr, "lander_autopilot: the game stopped: %s (is LOGO.DIZ in %s?)\n",
                   platform::ErrorMessage(*session.error_stopped()).c_str(), data.c_str());
      status = 1;
    }
    std::fprintf(stderr, "lander_autopilot: %llu asks, %lld descents\n",
                 static_cast<unsigned long long>(session.machine().asks()), pilot.descents());
  }
  if (console) std::fclose(console);
  if (status == 0 && !Describe(out_path, frames, think, hover)) return 1;
  return status;
}
