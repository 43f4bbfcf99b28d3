// A run that comes back: a kept record played at full speed and then the live keys give the same game, picture for picture, as the run played in one go.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "flight/trace.h"
#include "platform/display/picture.h"
#include "platform/ends/errors.h"
#include "platform/host/headless_presenter.h"
#include "platform/input/replay.h"
#include "platform/input/replay_then_live.h"
#include "support/files.h"
#include "support/screens_check.h"

namespace {

using platform::Clock;

// The rest of a replay from a given ask on: the replay's own source, moved
// past its first asks, as the player's keys would come after a resume.
class ReplayFrom : public platform::KeySource {
 public:
  ReplayFrom(platform::ReplayScript script, std::uint64_t from) : source_(std::move(script)) {
    platform::Keyboard past;
    for (std::uint64_t i = 0; i < from; ++i) source_.OnAsk(past, platform::AskFor::kKey);
  }
  void OnAsk(platform::Keyboard& keyboard, platform::AskFor what) override { source_.OnAsk(keyboard, what); }

 private:
  platform::ReplaySource source_;
};

// A presenter whose clock moves a millisecond at every look and to the
// deadline of every wait, so that a real-time run never really waits. It
// keeps the hash of every picture it is shown, and the number of the ask
// each came before.
class ClockPresenter : public platform::Presenter {
 public:
  void Show(const platform::ScreenState& s) override { shown.push_back({platform::PictureHash(s), *asks}); }
  platform::PumpReport Pump(platform::Keyboard& keyboard, Clock::time_point deadline, bool) override {
    if (now < deadline) now = deadline;
    ++pumps;
    if (type_during_pumps) keyboard.Push(platform::KeyEvent::Char('n'));
    platform::PumpReport report;
    if (stop_at_pump && pumps >= *stop_at_pump) report.stop = 0;
    return report;
  }
  void Beep() override {}
  Clock::time_point Now() override { return now += step; }

  struct Shown {
    std::uint64_t hash;
    std::uint64_t before_ask;  // asks made when it went up
  };
  std::vector<Shown> shown;
  const std::uint64_t* asks = nullptr;
  Clock::time_point now{};
  Clock::duration step = std::chrono::milliseconds(1);
  int pumps = 0;
  std::optional<int> stop_at_pump;
  bool type_during_pumps = false;
};

// Everything a run shows at each ask: the picture and the random sequence's
// place; and the record of the asks, as --record writes it.
class AtEveryAsk : public platform::AskObserver {
 public:
  AtEveryAsk(const platform::Machine& m, std::FILE* record) : m_(m), recorder_(record, "record") {}
  void OnAsk(const std::optional<platform::KeyEvent>& taken) override {
    ++asks;
    recorder_.OnAsk(taken);
    pictures.push_back(platform::PictureHash(m_.screen()));
    randoms.push_back(m_.random().state());
    if (stop_after && recorder_.asks() >= *stop_after) throw platform::ProgramExit{0};
  }
  const platform::Recorder& recorder() const { return recorder_; }

  std::vector<std::uint64_t> pictures;
  std::vector<std::uint32_t> randoms;
  std::optional<std::uint64_t> stop_after;
  std::uint64_t asks = 0;

 private:
  const platform::Machine& m_;
  platform::Recorder recorder_;
};

// The pictures a replay names are not what is compared here: none is written.
struct NoPictures : platform::ShotTaker {
  std::optional<std::string> PlayerShot() override { return std::nullopt; }
  void ReplayShot(const std::string&) override {}
};

struct Played {
  int status = -1;
  std::vector<std::uint64_t> pictures;
  std::vector<std::uint32_t> randoms;
  std::string record;  // as far as it went, with the end at the ask it stopped at
  std::string trace;
  std::vector<ClockPresenter::Shown> shown;
  int pumps = 0;
};

struct RunSetup {
  platform::KeySource* keys = nullptr;
  std::optional<std::uint64_t> stop_after;  // asks
  bool realtime = false;
  ClockPresenter* presenter = nullptr;
};

Played Play(const RunSetup& setup) {
  testing_support::MemoryFile console, record, trace;
  flight::TraceWriter tracer(trace.file());
  app::SessionConfig config;
  config.keys = app::SessionConfig::Keys::kSource;
  config.source = setup.keys;
  config.flight_observer = &tracer;
  config.console = {console.file(), true, true};
  config.realtime = setup.realtime;
  NoPictures no_pictures;
  config.shot_taker = &no_pictures;
  Played run;
  platform::HeadlessPresenter headless;
  app::Session session(config);
  int status = 0;
  EXPECT_TRUE(session.Prepare(&status));
  session.Start(setup.presenter ? static_cast<platform::Presenter&>(*setup.presenter) : headless);
  AtEveryAsk every(session.machine(), record.file());
  every.stop_after = setup.stop_after;
  session.machine().UseAskObserver(&every);
  if (setup.presenter) setup.presenter->asks = &every.asks;
  run.status = session.Play();
  run.pictures = every.pictures;
  run.randoms = every.randoms;
  run.record = record.Text() + std::to_string(every.recorder().gap()) + " end\n";
  run.trace = trace.Text();
  if (setup.presenter) {
    run.shown = setup.presenter->shown;
    run.pumps = setup.presenter->pumps;
  }
  return run;
}

platform::ReplayScript Session() {
  return platform::LoadReplay(std::string(LANDER_TEST_DATA) + "/session.replay");
}

// The moments a run is left at, in asks: the title, the menu's prompt with
// a letter typed, the story, early and late in the first descent, a crash,
// GAME OVER and the name, the menu again.
const std::uint64_t kMoments[] = {1, 60, 100, 150, 200, 420, 900, 1300, 1700};

class ComingBack : public screens_check::InDataFolder {};

TEST_F(ComingBack, AResumedRunIsTheRunPlayedInOneGo) {
  platform::ReplaySource whole_keys(Session());
  const Played whole = Play({&whole_keys, std::nullopt});
  ASSERT_EQ(whole.status, 0);
  for (std::uint64_t moment : kMoments) {
    ASSERT_LT(moment, whole.pictures.size()) << "the session is shorter than the moments";
    SCOPED_TRACE("left at ask " + std::to_string(moment));
    platform::ReplaySource first_keys(Session());
    const Played left = Play({&first_keys, moment});
    ASSERT_EQ(left.pictures.size(), moment);

    ReplayFrom rest(Session(), moment);
    platform::ReplayThenLive back(platform::ParseReplay(left.record, "kept"), &rest);
    EXPECT_EQ(back.KeptAsks(), moment);
    const Played resumed = Play({&back, std::nullopt});
    EXPECT_EQ(resumed.status, 0);
    EXPECT_FALSE(back.CatchingUp());
    EXPECT_EQ(back.AsksPlayed(), moment);
    // The same record (so --record beside a resume writes the whole run),
    // the same trace, and at every ask the same picture and random sequence.
    EXPECT_EQ(resumed.record, whole.record);
    EXPECT_EQ(resumed.trace, whole.trace);
    EXPECT_EQ(resumed.pictures, whole.pictures);
    EXPECT_EQ(resumed.randoms, whole.randoms);
  }
}

// Consecutive showings of one picture as one.
std::vector<std::uint64_t> Pictures(const std::vector<ClockPresenter::Shown>& shown, std::uint64_t from_ask) {
  std::vector<std::uint64_t> out;
  for (const auto& s : shown) {
    if (s.before_ask >= from_ask && (out.empty() || out.back() != s.hash)) out.push_back(s.hash);
  }
  return out;
}

// In the window: nothing is shown while the kept keys are played; the first
// picture, at the first live ask, is the one the run had at that ask (in a
// flight, the frame it showed last), and from there the same pictures follow
// as in the run played in one go.
TEST_F(ComingBack, TheFirstPictureIsTheOneTheRunLeft) {
  ClockPresenter whole_window;
  platform::ReplaySource whole_keys(Session());
  const Played whole = Play({&whole_keys, std::nullopt, true, &whole_window});
  ASSERT_EQ(whole.status, 0);
  for (std::uint64_t moment : kMoments) {
    SCOPED_TRACE("left at ask " + std::to_string(moment));
    platform::ReplaySource first_keys(Session());
    const Played left = Play({&first_keys, moment});

    ClockPresenter window;
    ReplayFrom rest(Session(), moment);
    platform::ReplayThenLive back(platform::ParseReplay(left.record, "kept"), &rest);
    int hooked = 0;
    back.WhenLive([&] { ++hooked; });
    const Played resumed = Play({&back, std::nullopt, true, &window});
    EXPECT_EQ(hooked, 1);
    ASSERT_FALSE(resumed.shown.empty());
    EXPECT_EQ(resumed.shown.front().before_ask, moment + 1) << "a picture went up while the run caught up";
    EXPECT_EQ(resumed.shown.front().hash, whole.pictures[moment]);
    std::vector<std::uint64_t> seen = Pictures(resumed.shown, 0);
    const std::vector<std::uint64_t> then = Pictures(whole.shown, moment + 1);
    // The run played in one go may have shown the hand-over's picture before that ask.
    if (!seen.empty() && !then.empty() && seen.front() != then.front()) seen.erase(seen.begin());
    EXPECT_EQ(seen, then);
    EXPECT_EQ(resumed.record, whole.record);
  }
}

// A long catch-up still answers the window: keys typed meanwhile are
// dropped, and closing the window ends the game at once with status 0.
TEST_F(ComingBack, TheWindowIsAnsweredWhileTheRunCatchesUp) {
  platform::ReplaySource whole_keys(Session());
  const Played whole = Play({&whole_keys, std::nullopt});
  const std::uint64_t moment = 1700;
  platform::ReplaySource first_keys(Session());
  const Played left = Play({&first_keys, moment});
  {
    ClockPresenter window;
    window.step = std::chrono::milliseconds(50);
    window.type_during_pumps = true;
    ReplayFrom rest(Session(), moment);
    platform::ReplayThenLive back(platform::ParseReplay(left.record, "kept"), &rest);
    const Played resumed = Play({&back, std::nullopt, true, &window});
    EXPECT_GT(resumed.pumps, 1);
    EXPECT_EQ(resumed.record, whole.record);
  }
  {
    ClockPresenter window;
    window.step = std::chrono::milliseconds(50);
    window.stop_at_pump = 1;
    platform::ReplayThenLive back(platform::ParseReplay(left.record, "kept"));
    const Played closed = Play({&back, std::nullopt, true, &window});
    EXPECT_EQ(closed.status, 0);
    EXPECT_TRUE(back.CatchingUp());
    EXPECT_LT(closed.pictures.size(), 2048u);
    EXPECT_TRUE(closed.shown.empty());
  }
}

}  // namespace
