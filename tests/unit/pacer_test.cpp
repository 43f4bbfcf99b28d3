// Tests of the pacer on a fake clock: frame ticks, pause and fade lengths, idle waits, key latency.
#include "platform/host/pacer.h"
#include "platform/input/pc_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "platform/input/keyboard.h"
#include "platform/display/screen_state.h"

namespace {

using platform::Clock;
using platform::KeyEvent;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// A host whose clock moves only when the pacer waits in Pump, when a present
// costs time, or when the test says the game is busy. Keys reach the
// "window" at chosen moments and go to the queue when Pump sees them.
class FakeHost : public platform::Presenter {
 public:
  FakeHost() : now(std::chrono::seconds(1000)) {}

  void Show(const platform::ScreenState& s) override {
    presents.push_back(now);
    shown_changes.push_back(s.changes);
    now += present_cost;
  }
  platform::PumpReport Pump(platform::Keyboard& keyboard, Clock::time_point deadline, bool wake_on_key) override {
    ++pumps;
    Deliver(keyboard);
    if (wake_on_key && keyboard.Waiting() > 0) return {true, 0, {}, {}};
    while (now < deadline) {
      if (!arrivals.empty() && arrivals.front().at <= deadline) {
        Advance(std::max(now, arrivals.front().at));
        Deliver(keyboard);
        if (wake_on_key) return {true, 0, {}, {}};
      } else {
        Advance(deadline);
      }
    }
    return {};
  }
  void Beep() override {}
  Clock::time_point Now() override { return now; }

  // The game itself takes this long (drawing, physics).
  void Busy(Clock::duration d) { now += d; }
  void KeyAt(Clock::time_point at, KeyEvent key) { arrivals.push_back({at, std::move(key)}); }

  struct Arrival {
    Clock::time_point at;
    KeyEvent key;
  };
  Clock::time_point now;
  Clock::duration present_cost{};
  Clock::duration waited{};  // all the time spent in Pump
  std::deque<Arrival> arrivals;
  std::vector<Clock::time_point> presents;
  std::vector<std::uint64_t> shown_changes;
  int pumps = 0;

 private:
  void Advance(Clock::time_point t) {
    waited += t - now;
    now = t;
  }
  void Deliver(platform::Keyboard& keyboard) {
    while (!arrivals.empty() && arrivals.front().at <= now) {
      keyboard.Push(arrivals.front().key);
      arrivals.pop_front();
    }
  }
};

// One presenter, keyboard, screen and pacer. The fake window's keys are
// looked at at the start of every ask too, so a key that has arrived by then
// is taken at once.
struct Rig {
  // Brings the keys that have arrived at the start of an ask.
  struct WindowKeys : platform::KeySource {
    FakeHost& host;
    explicit WindowKeys(FakeHost& h) : host(h) {}
    void OnAsk(platform::Keyboard& keyboard, platform::AskFor) override { host.Pump(keyboard, host.Now(), false); }
  };
  explicit Rig(int fps = 60, bool realtime = true) : pacer(host, keyboard, screen, fps, realtime) {
    keyboard.SetSource(&window_keys);
  }
  // One ask as PollKey makes it: an empty one lets the pacer idle.
  std::optional<KeyEvent> Ask() {
    auto key = keyboard.Take();
    if (!key) pacer.IdleAsk();
    return key;
  }
  Clock::duration Period() const { return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / pacer.fps())); }

  FakeHost host;
  WindowKeys window_keys{host};
  platform::Keyboard keyboard;
  platform::ScreenState screen;
  platform::Pacer pacer;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct FrameCase {
  const char* name;
  int fps;
  double max_work_ms;     // each frame's drawing takes 0 to this long
  double present_cost_ms;
};
const FrameCase kFrameCases[] = {
    {"light frames at 60", 60, 4, 0.5},
    {"heavy frames at 60", 60, 15, 1.5},
    {"frames at 30", 30, 30, 2},
    {"frames at 144", 144, 5, 0.5},
};

class FramePacing : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FramePacing, EveryPictureGoesUpAtATickAndStaysForOne) {
  const FrameCase& c = GetParam();
  Rig rig(c.fps);
  rig.host.present_cost = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(c.present_cost_ms));
  std::mt19937 random(7);
  std::uniform_real_distribution<double> work(0, c.max_work_ms);
  for (int frame = 0; frame < 600; ++frame) {
    rig.host.Busy(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(work(random))));
    rig.pacer.FrameShown();
    rig.Ask();
  }
  const auto& p = rig.host.presents;
  ASSERT_EQ(p.size(), 600u) << "one picture per frame, none between";
  const double nominal = 1000.0 / c.fps;
  double sum = 0;
  int off = 0;
  for (std::size_t i = 1; i < p.size(); ++i) {
    const double interval = Ms(p[i] - p[i - 1]);
    sum += interval;
    if (std::fabs(interval - nominal) > 0.001) ++off;
  }
  EXPECT_NEAR(sum / double(p.size() - 1), nominal, nominal * 0.001);
  EXPECT_EQ(off, 0) << "frames that did not stay exactly one tick";
  EXPECT_EQ(rig.pacer.frames(), 600u);
}

INSTANTIATE_TEST_SUITE_P(Rates, FramePacing, ::testing::ValuesIn(kFrameCases), [](const auto& info) {
  std::string name;
  for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

TEST(FramePacing, ALateFrameKeepsTheBeatAndAStallStartsItAgain) {
  Rig rig(60);
  const Clock::duration period = rig.Period();
  for (int i = 0; i < 10; ++i) rig.pacer.FrameShown();
  const Clock::time_point grid = rig.host.presents.back();

  // A frame 3 ms too long goes up late; the next one is back on the beat.
  rig.host.Busy(period + milliseconds(3));
  rig.pacer.FrameShown();
  EXPECT_EQ(rig.host.presents.back(), grid + period + milliseconds(3));
  rig.pacer.FrameShown();
  EXPECT_EQ(rig.host.presents.back(), grid + 2 * period);

  // A long stall (a key wait, a pause): the picture goes up at once and the
  // ticks go on from there, with no burst of short frames to catch up.
  rig.host.Busy(milliseconds(400));
  const Clock::time_point resumed = rig.host.Now();
  rig.pacer.FrameShown();
  EXPECT_EQ(rig.host.presents.back(), resumed);
  for (int i = 1; i <= 5; ++i) {
    rig.pacer.FrameShown();
    EXPECT_EQ(rig.host.presents.back(), resumed + i * period) << "frame " << i << " after the stall";
  }
}

TEST(Pause, ShowsThePictureThenTakesAQuarterSecondAndKeepsTheKeysTyped) {
  Rig rig;
  ++rig.screen.changes;  // a line of text was just written
  const Clock::time_point start = rig.host.Now();
  rig.host.KeyAt(start + milliseconds(50), KeyEvent::Char('a'));
  rig.host.KeyAt(start + milliseconds(60), KeyEvent::Ext(platform::keys::kUp));
  rig.host.KeyAt(start + milliseconds(70), KeyEvent::Char(27));
  rig.pacer.Pause();
  ASSERT_EQ(rig.host.presents.size(), 1u);
  EXPECT_EQ(rig.host.presents[0], start) << "the line is on the monitor before the pause";
  EXPECT_EQ(rig.host.Now() - start, milliseconds(250)) << "keys do not cut it short";
  // The three keys come out of the next three asks, in order.
  EXPECT_EQ(rig.Ask(), KeyEvent::Char('a'));
  EXPECT_EQ(rig.Ask(), KeyEvent::Ext(platform::keys::kUp));
  EXPECT_EQ(rig.Ask(), KeyEvent::Char(27));
  EXPECT_EQ(rig.Ask(), std::nullopt);

  // A second pause with nothing new shows nothing again.
  rig.pacer.Pause();
  EXPECT_EQ(rig.host.presents.size(), 1u);
}

TEST(FadePass, SixtySixPassesShowEachStepAndTakeAboutEightTenthsOfASecond) {
  Rig rig;
  rig.host.present_cost = milliseconds(2);  // showing takes time, but not extra time
  const Clock::time_point start = rig.host.Now();
  for (int pass = 0; pass < 66; ++pass) {
    ++rig.screen.changes;  // the pass's 256 register writes
    rig.pacer.FadePass();
  }
  const auto& p = rig.host.presents;
  ASSERT_EQ(p.size(), 66u) << "every pass's colours are shown";
  for (std::size_t i = 0; i < p.size(); ++i)
    EXPECT_EQ(rig.host.shown_changes[i], i + 1) << "pass " << i << " shows its own colours";
  for (std::size_t i = 1; i < p.size(); ++i) EXPECT_NEAR(Ms(p[i] - p[i - 1]), 12.121, 0.001);
  EXPECT_NEAR(Ms(rig.host.Now() - start), 800, 1);
}

TEST(Pacer, WithoutRealTimeNothingWaitsOrShows) {
  Rig rig(60, false);
  const Clock::time_point start = rig.host.Now();
  ++rig.screen.changes;
  rig.pacer.Pause();
  rig.pacer.FadePass();
  rig.pacer.ShowIfChanged();
  for (int i = 0; i < 100; ++i) {
    rig.pacer.FrameShown();
    rig.pacer.IdleAsk();
    rig.pacer.IdleAsk();
  }
  EXPECT_EQ(rig.host.Now(), start);
  EXPECT_EQ(rig.host.waited, Clock::duration::zero());
  EXPECT_TRUE(rig.host.presents.empty());
  EXPECT_EQ(rig.pacer.frames(), 100u);
}

TEST(IdleAsk, OnlyTheSecondEmptyAskInARowWaitsAndAKeyEndsTheWait) {
  Rig rig;
  const Clock::duration period = rig.Period();
  ++rig.screen.changes;  // the screen that now waits for a key

  // The first empty ask shows the picture and returns at once.
  EXPECT_EQ(rig.Ask(), std::nullopt);
  EXPECT_EQ(rig.host.waited, Clock::duration::zero());
  EXPECT_EQ(rig.host.presents.size(), 1u);
  // The second in a row sleeps until the next tick, without showing again.
  EXPECT_EQ(rig.Ask(), std::nullopt);
  EXPECT_EQ(rig.host.waited, period);
  EXPECT_EQ(rig.Ask(), std::nullopt);
  EXPECT_EQ(rig.host.waited, 2 * period);
  EXPECT_EQ(rig.host.presents.size(), 1u);

  // A key typed during the wait ends it at once and is the next ask's.
  const Clock::time_point before = rig.host.Now();
  rig.host.KeyAt(before + milliseconds(5), KeyEvent::Char('y'));
  EXPECT_EQ(rig.Ask(), std::nullopt);
  EXPECT_EQ(rig.host.Now(), before + milliseconds(5));
  EXPECT_EQ(rig.Ask(), KeyEvent::Char('y'));

  // After an ask that took a key, the next empty ask is a first one again.
  const Clock::duration waited = rig.host.waited;
  EXPECT_EQ(rig.Ask(), std::nullopt);
  EXPECT_EQ(rig.host.waited, waited);
}

TEST(IdleAsk, ALongWaitAsksOnceATickForTwoSecondsThenFourTimesASecondAndAKeyStillEndsItAtOnce) {
  struct Case {
    int fps;
  };
  for (const Case c : {Case{60}, Case{240}}) {
    Rig rig(c.fps);
    const Clock::duration period = rig.Period();
    const Clock::time_point start = rig.host.Now();
    // The first two seconds: one ask a tick, as a replay of a short wait expects.
    for (int ask = 1; ask <= 120; ++ask) EXPECT_EQ(rig.Ask(), std::nullopt);
    EXPECT_EQ(rig.host.Now() - start, 119 * period) << c.fps << " fps";
    // Then fifteen ticks an ask: ten seconds at 60 fps take 32 more asks.
    const Clock::time_point later = rig.host.Now();
    for (int ask = 1; ask <= 32; ++ask) EXPECT_EQ(rig.Ask(), std::nullopt);
    EXPECT_EQ(rig.host.Now() - later, 32 * 15 * period) << c.fps << " fps";

    // A key typed in the middle of a long block is the next ask's at once.
    const Clock::time_point before = rig.host.Now();
    rig.host.KeyAt(before + milliseconds(30), KeyEvent::Char('k'));
    EXPECT_EQ(rig.Ask(), std::nullopt);
    EXPECT_EQ(rig.host.Now(), before + milliseconds(30)) << c.fps << " fps";
    EXPECT_EQ(rig.Ask(), KeyEvent::Char('k'));

    // The next wait starts quick again.
    EXPECT_EQ(rig.Ask(), std::nullopt);
    const Clock::time_point again = rig.host.Now();
    EXPECT_EQ(rig.Ask(), std::nullopt);
    EXPECT_EQ(rig.host.Now() - again, period) << c.fps << " fps";
  }
}

TEST(IdleAsk, AsksBetweenPausesOrFadePassesNeverWait) {
  // A loop that asks for a key between its own timed steps keeps their pace.
  Rig rig;
  const Clock::time_point start = rig.host.Now();
  for (int step = 0; step < 10; ++step) {
    EXPECT_EQ(rig.Ask(), std::nullopt);
    rig.pacer.Pause();
  }
  EXPECT_EQ(rig.host.Now() - start, 10 * milliseconds(250));
  const Clock::time_point fade = rig.host.Now();
  for (int pass = 0; pass < 66; ++pass) {
    ++rig.screen.changes;
    rig.pacer.FadePass();
    EXPECT_EQ(rig.Ask(), std::nullopt);
  }
  EXPECT_NEAR(Ms(rig.host.Now() - fade), 800, 1);
}

TEST(IdleAsk, TheFlightsOneAskPerFrameNeverWaitsNorShowsBetweenTicks) {
  Rig rig;
  const Clock::duration period = rig.Period();
  for (int frame = 0; frame < 100; ++frame) {
    rig.pacer.FrameShown();
    ++rig.screen.changes;  // the frame clears and draws the hidden page
    EXPECT_EQ(rig.Ask(), std::nullopt);
    ++rig.screen.changes;
  }
  EXPECT_EQ(rig.host.presents.size(), 100u);
  EXPECT_EQ(rig.host.waited, 99 * period) << "only the frames' own ticks were waited for";
}

TEST(KeyLatency, AKeyIsTakenByTheFrameItArrivedInOrTheNext) {
  Rig rig;
  const Clock::duration period = rig.Period();
  std::mt19937 random(11);
  std::uniform_int_distribution<long> within(0, std::chrono::duration_cast<microseconds>(period).count() - 1);
  std::uniform_int_distribution<long> work(0, 12000);
  // Keys at random moments, one every few frames, while the flight runs.
  const Clock::time_point start = rig.host.Now();
  std::vector<Clock::time_point> at;
  for (int k = 0; k < 60; ++k) at.push_back(start + (3 * k + 1) * period + microseconds(within(random)));
  for (std::size_t k = 0; k < at.size(); ++k) rig.host.KeyAt(at[k], KeyEvent::Char(static_cast<unsigned char>('A' + k % 26)));

  // Frame k: the game draws, CopyPage shows the picture at the tick, then
  // the frame's PollKey.
  std::vector<Clock::time_point> frame_start;
  std::vector<std::pair<std::size_t, int>> taken;  // key number, frame
  std::size_t next_key = 0;
  for (int frame = 0; frame < 200; ++frame) {
    frame_start.push_back(rig.host.Now());
    rig.host.Busy(microseconds(work(random)));
    rig.pacer.FrameShown();
    if (auto key = rig.Ask()) {
      ASSERT_EQ(*key, KeyEvent::Char(static_cast<unsigned char>('A' + next_key % 26))) << "keys stay in order";
      taken.push_back({next_key++, frame});
    }
  }
  ASSERT_EQ(taken.size(), at.size()) << "every key is taken";
  for (const auto& [k, frame] : taken) {
    // The frame during which the key arrived: the last that started before it.
    int arrived = 0;
    while (arrived + 1 < int(frame_start.size()) && frame_start[arrived + 1] <= at[k]) ++arrived;
    EXPECT_LE(frame, arrived + 1) << "key " << k << " arrived in frame " << arrived;
    EXPECT_GE(frame, arrived);
  }
}

}  // namespace
