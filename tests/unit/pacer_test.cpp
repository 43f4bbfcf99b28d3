// Tests of the pacer on a fake clock: frame ticks, pause and fade lengths, idle waits, key latency.
#include "platform/host/pacer.h"
#include "platform/input/pc_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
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
  // With a display of its own (display_frame set), a frame's wait ends in
  // the display frame in which the tick falls, as the page's animation
  // frames do: the first frame that begins no more than half a frame
  // before the tick. The display's frames wobble by up to `wobble`.
  platform::PumpReport PumpToFrame(platform::Keyboard& keyboard, Clock::time_point due) override {
    ++frame_waits;
    if (display_frame == Clock::duration::zero()) return Presenter::PumpToFrame(keyboard, due);
    ++pumps;
    long j = std::max(last_display_frame + 1, long((now - display_origin) / display_frame));
    while (DisplayFrame(j) < now || DisplayFrame(j) < due - display_frame / 2) ++j;
    last_display_frame = j;
    Advance(DisplayFrame(j));
    Deliver(keyboard);
    platform::PumpReport report;
    report.frame = {DisplayFrame(j), display_frame};
    return report;
  }
  void Beep() override {}
  Clock::time_point Now() override { return now; }
  Clock::time_point DisplayFrame(long j) const {
    // A wobble that looks random and is the same for the same frame.
    const long w = long((static_cast<unsigned long>(j) * 2654435761ul) % 2001ul) - 1000;
    return display_origin + j * display_frame + wobble * w / 1000;
  }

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
  int frame_waits = 0;  // waits for a frame's tick
  Clock::duration display_frame{};
  Clock::time_point display_origin{};
  Clock::duration wobble{};
  long last_display_frame = -1;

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
  // A look at the queue with nothing before it, so the page copy waits for
  // its own tick; an empty one lets the pacer idle.
  std::optional<KeyEvent> Ask() {
    auto key = keyboard.Take();
    if (!key) pacer.IdleAsk();
    return key;
  }
  // The ask as the machine makes it: the pacer first (the flight's wait for
  // its tick), then the look at the queue, and an empty one idles.
  std::optional<KeyEvent> MachineAsk() {
    pacer.AskComing();
    return Ask();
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

// The flight frame as the game makes it: the page copy shows the last
// pass's drawing, the hidden page is cleared, the key is read, the frame is
// drawn. Returns the moments each frame read its key and the key it read.
struct FlightRun {
  std::vector<Clock::time_point> read_at;
  std::vector<std::optional<KeyEvent>> keys;
  std::vector<Clock::duration> waited_at_read;
};
FlightRun Fly(Rig& rig, int frames, const std::function<Clock::duration()>& drawing) {
  FlightRun run;
  for (int frame = 0; frame < frames; ++frame) {
    rig.pacer.FrameShown();
    ++rig.screen.changes;  // ClearScreen
    run.keys.push_back(rig.MachineAsk());
    run.read_at.push_back(rig.host.Now());
    run.waited_at_read.push_back(rig.host.waited);
    rig.host.Busy(drawing());
    ++rig.screen.changes;  // the frame drawn on the hidden page
  }
  rig.pacer.FrameShown();  // the last frame's picture
  return run;
}

TEST(KeyLatency, AKeyQueuedBeforeAFramesReadIsInTheVeryNextPictureWithNoWaitBetweenDrawingAndShow) {
  Rig rig;
  rig.host.present_cost = microseconds(300);
  const Clock::duration period = rig.Period();
  std::mt19937 random(5);
  std::uniform_int_distribution<long> within(0, std::chrono::duration_cast<microseconds>(period).count() - 1);
  std::uniform_int_distribution<long> work(0, 400);
  const Clock::time_point start = rig.host.Now();
  std::vector<Clock::time_point> at;
  for (int k = 0; k < 60; ++k) at.push_back(start + (3 * k + 2) * period + microseconds(within(random)));
  for (std::size_t k = 0; k < at.size(); ++k)
    rig.host.KeyAt(at[k], KeyEvent::Char(static_cast<unsigned char>('A' + k % 26)));

  std::vector<Clock::duration> drawn;
  const FlightRun run = Fly(rig, 200, [&] {
    drawn.push_back(microseconds(work(random)));
    return drawn.back();
  });
  const auto& p = rig.host.presents;
  ASSERT_EQ(p.size(), 201u) << "one picture per page copy";
  std::size_t next_key = 0;
  for (std::size_t f = 0; f < run.keys.size(); ++f) {
    // Frame f's picture (the page drawn after its read) is the next shown:
    // it goes up the moment the drawing is done, with no wait in between.
    EXPECT_EQ(p[f + 1], run.read_at[f] + drawn[f]) << "frame " << f;
    const Clock::duration waited_before_show = f + 1 < run.keys.size() ? run.waited_at_read[f + 1] : rig.host.waited;
    if (f + 1 < run.keys.size()) {
      EXPECT_GT(waited_before_show, run.waited_at_read[f]) << "the next frame waits, at its read";
    }
    if (!run.keys[f]) continue;
    ASSERT_EQ(*run.keys[f], KeyEvent::Char(static_cast<unsigned char>('A' + next_key % 26))) << "keys stay in order";
    // The key had come before this read and after the one before: the very
    // first read after it took it, and the very next picture shows it.
    EXPECT_LE(at[next_key], run.read_at[f]) << "key " << next_key;
    if (f > 0) {
      EXPECT_GT(at[next_key], run.read_at[f - 1]) << "key " << next_key << " waited a frame too long";
    }
    EXPECT_LE(p[f + 1] - at[next_key], period + drawn[f]) << "key " << next_key;
    ++next_key;
  }
  EXPECT_EQ(next_key, at.size()) << "every key is taken";
  // The reads are the ticks: one period apart, exactly.
  for (std::size_t f = 1; f < run.read_at.size(); ++f) EXPECT_EQ(run.read_at[f] - run.read_at[f - 1], period) << f;
}

TEST(FramePacing, WithTheWaitAtTheReadPicturesStayEvenlySpacedAndEveryOtherPacedStepKeepsItsSpeed) {
  for (const int fps : {60, 30, 144}) {
    Rig rig(fps);
    const Clock::duration period = rig.Period();
    rig.host.present_cost = microseconds(500);
    std::mt19937 random(3);
    std::uniform_int_distribution<long> work(0, 200);
    Fly(rig, 300, [&] { return microseconds(work(random)); });
    const auto& p = rig.host.presents;
    ASSERT_EQ(p.size(), 301u);
    // The first picture goes up at once; from then on each stays a tick,
    // give or take the drawing's own jitter, and no frame is lost or doubled.
    for (std::size_t i = 2; i < p.size(); ++i)
      EXPECT_LE(std::fabs(Ms(p[i] - p[i - 1]) - Ms(period)), 0.2 + 1e-9) << fps << " fps, frame " << i;
    EXPECT_NEAR(Ms(p.back() - p[1]) / 299, Ms(period), 0.001) << fps << " fps";
    EXPECT_EQ(rig.pacer.frames(), 301u);

    // A touchdown: the frame's read took its tick, then thirty page copies
    // of the message with no ask between them: the first goes up at once,
    // each of the others a tick after the one before.
    ++rig.screen.changes;
    ASSERT_EQ(rig.MachineAsk(), std::nullopt);
    const Clock::time_point read = rig.host.Now();
    const std::size_t before = p.size();
    for (int pass = 0; pass < 30; ++pass) {
      rig.pacer.FrameShown();
      ++rig.screen.changes;
    }
    ASSERT_EQ(p.size(), before + 30);
    EXPECT_EQ(p[before], read) << fps << " fps";
    for (std::size_t i = before + 1; i < p.size(); ++i)
      EXPECT_EQ(p[i] - p[i - 1], period) << fps << " fps, pass " << i - before;
    // Then the wait for a key: its first ask waits for the next tick, and
    // the asks after it one tick each, as before.
    const Clock::time_point waiting = rig.host.Now();
    for (int ask = 0; ask < 10; ++ask) ASSERT_EQ(rig.MachineAsk(), std::nullopt);
    EXPECT_LE(rig.host.Now() - waiting, 10 * period) << fps << " fps";
    EXPECT_GE(rig.host.Now() - waiting, 9 * period) << fps << " fps";

    // A fade and a pause after a flight frame keep their lengths.
    Fly(rig, 1, [] { return Clock::duration::zero(); });
    ASSERT_EQ(rig.MachineAsk(), std::nullopt);
    const Clock::time_point fade = rig.host.Now();
    for (int pass = 0; pass < 66; ++pass) {
      ++rig.screen.changes;
      rig.pacer.FadePass();
    }
    EXPECT_NEAR(Ms(rig.host.Now() - fade), 800, 3) << fps << " fps";
    const Clock::time_point pause = rig.host.Now();
    rig.pacer.Pause();
    EXPECT_EQ(rig.host.Now() - pause, milliseconds(250)) << fps << " fps";
  }
}

TEST(Pacer, WithoutRealTimeTheAskBeforeTheKeyNeverWaits) {
  Rig rig(60, false);
  const Clock::time_point start = rig.host.Now();
  Fly(rig, 100, [] { return Clock::duration::zero(); });
  EXPECT_EQ(rig.host.Now(), start);
  EXPECT_EQ(rig.host.frame_waits, 0);
  EXPECT_TRUE(rig.host.presents.empty());
}

struct DisplayCase {
  const char* name;
  double display_hz;
  long frames_per_picture;  // display frames between two pictures once in step; 0: it varies
};
const DisplayCase kDisplayCases[] = {
    {"at 60 Hz", 60, 1},
    {"at 59.94 Hz", 59.94, 1},
    {"at 120 Hz", 120, 2},
    {"at 144 Hz", 144, 0},
};

class DisplayFrames : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayFrames, EachPictureGoesUpInTheDisplayFrameOfItsTickAtTheGamesOwnRate) {
  const DisplayCase& c = GetParam();
  Rig rig(60);
  rig.host.display_frame =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / c.display_hz));
  // At first the ticks fall on the edge between two display frames, the
  // worst place: the frames' wobble alone decides which one a tick takes.
  rig.host.display_origin = rig.host.Now() + rig.host.display_frame / 2;
  rig.host.wobble = microseconds(700);
  std::mt19937 random(9);
  std::uniform_int_distribution<long> work(0, 300);
  std::vector<long> display_frame_of;  // the display frame each read woke in
  std::vector<Clock::time_point> shown;
  const int frames = 1200;
  const FlightRun run = Fly(rig, frames, [&] {
    display_frame_of.push_back(rig.host.last_display_frame);
    return microseconds(work(random));
  });
  ASSERT_EQ(rig.host.presents.size(), std::size_t(frames) + 1);
  // The first page copy, with no read before it, waits itself; every other
  // frame waits once, at its read.
  ASSERT_EQ(rig.host.frame_waits, frames + 1);
  // Never two pictures in one display frame, none skipped once in step, and
  // every picture put up in the display frame its read woke in.
  for (std::size_t i = 1; i < display_frame_of.size(); ++i) {
    const long step = display_frame_of[i] - display_frame_of[i - 1];
    ASSERT_GE(step, 1) << c.name << ", frame " << i;
    if (c.frames_per_picture && i > 120) {
      EXPECT_EQ(step, c.frames_per_picture) << c.name << ", frame " << i;
    }
    EXPECT_LT(rig.host.presents[i + 1], rig.host.DisplayFrame(display_frame_of[i] + 1)) << c.name << ", frame " << i;
  }
  // The game's own rate, whatever the display's: 60 pictures a second
  // (where the display runs at nearly that, its own).
  const double mean = Ms(run.read_at.back() - run.read_at.front()) / (frames - 1);
  const double expected = c.display_hz < 61 ? 1000 / c.display_hz : 1000.0 / 60;
  EXPECT_NEAR(mean, expected, 0.01) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayFrames, ::testing::ValuesIn(kDisplayCases), [](const auto& info) {
  std::string name;
  for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

}  // namespace
