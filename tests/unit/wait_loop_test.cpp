// The wait every port makes for the pacer, on a port of scripted events and a clock of its own: when it returns, how it blocks, and the hold.
#include "platform/host/wait_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Clock;
using platform::Keyboard;
using platform::KeyEvent;
using platform::PumpReport;
using platform::WaitFor;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// The times in the scripts and the expected ends count from here, not from the clock's zero.
const Clock::time_point kStart{std::chrono::seconds(100)};

// What happens to the port at a moment after the start.
struct Happening {
  // Poll hands out all kinds but kRepeatDue, which the loop must learn of through NextWake and
  // fetch through Repeat.
  enum Kind { kKey, kShot, kHoldOn, kHoldOff, kStop, kRepeatDue } kind;
  microseconds at;
};

// Time moves only inside Block, so a test takes no real time and its end can be compared exactly.
// Each happening is handed out once: taking it sets its time to -1, which Poll, Repeat, NextWake
// and Block all skip.
class ScriptedPort final : public platform::EventPort {
 public:
  // `display_frame`: the port's display has frames of its own this far
  // apart, from the start on, and a frame's wait ends in the one of its tick.
  explicit ScriptedPort(std::vector<Happening> script, Clock::duration resolution = {},
                        Clock::duration display_frame = {})
      : script_(std::move(script)), resolution_(resolution), display_frame_(display_frame) {}

  Clock::time_point Now() override { return now_; }
  void Poll(Keyboard& keyboard, PumpReport& report) override {
    for (Happening& h : script_) {
      // A happening due exactly now is taken, so a block that ends at its moment is followed by a
      // poll that finds it.
      if (h.at < microseconds::zero() || kStart + h.at > now_ || h.kind == Happening::kRepeatDue) continue;
      if (h.kind == Happening::kKey) report.keys_queued |= keyboard.Push(KeyEvent::Char('k'));
      if (h.kind == Happening::kShot) ++report.shots_asked;
      if (h.kind == Happening::kHoldOn) held_ = true;
      if (h.kind == Happening::kHoldOff) held_ = false;
      // 143 is 128 + 15, the status of a program ended by SIGTERM.
      if (h.kind == Happening::kStop) report.stop = 143;
      h.at = microseconds(-1);  // taken
    }
  }
  bool Held() const override { return held_; }
  void Repeat(Keyboard& keyboard, PumpReport& report, Clock::time_point now) override {
    for (Happening& h : script_) {
      if (h.kind != Happening::kRepeatDue || h.at < microseconds::zero() || kStart + h.at > now) continue;
      report.keys_queued |= keyboard.Push(KeyEvent::Char('r'));
      h.at = microseconds(-1);
    }
  }
  // The earliest repeat still to come, or nothing. It is the one kind of happening the port
  // announces beforehand; the others simply cut a block short.
  std::optional<Clock::time_point> NextWake() const override {
    std::optional<Clock::time_point> next;
    for (const Happening& h : script_)
      if (h.kind == Happening::kRepeatDue && h.at >= microseconds::zero())
        next = next ? std::min(*next, kStart + h.at) : kStart + h.at;
    return next;
  }
  void Block(Keyboard&, PumpReport& report, Clock::time_point now, Clock::time_point until, WaitFor why) override {
    // The clock stands still between blocks, so a different value would mean that the loop passed
    // on an outdated time.
    EXPECT_EQ(now, now_);
    blocks.push_back(why);
    // Until `until` or the next event, whichever comes first; a held port looks again each second.
    if (why == WaitFor::kHeld) until = now + std::chrono::seconds(1);
    // Repeats are left out on purpose of the wake-up: the loop has to shorten `until` to NextWake
    // itself, and one that did not would sleep past the repeat and fail the expected end.
    Clock::time_point wake = until;
    for (const Happening& h : script_)
      if (h.at >= microseconds::zero() && h.kind != Happening::kRepeatDue) wake = std::min(wake, kStart + h.at);
    if (why == WaitFor::kFrame && display_frame_ > Clock::duration::zero()) {
      // The first display frame from half a frame before the tick on.
      Clock::time_point frame = kStart;
      while (frame < now || frame < until - display_frame_ / 2) frame += display_frame_;
      // For a tick at 10 ms, frames 4 ms apart give 8, the first from 10 - 2 on. Frames 6 ms apart
      // would give 12, after the tick, so the block would end at 10 with no frame reported. A
      // happening before the frame also wins, and the loop must block again.
      if (frame <= wake) {
        now_ = frame;
        report.frame = PumpReport::DisplayFrame{frame, display_frame_};
        return;
      }
    }
    // A wake-up time already past leaves the clock where it is; it never runs backwards.
    now_ = std::max(now_, wake);
  }
  Clock::duration Resolution() const override { return resolution_; }

  std::vector<WaitFor> blocks;

 private:
  std::vector<Happening> script_;
  Clock::duration resolution_;
  Clock::duration display_frame_;
  Clock::time_point now_ = kStart;
  bool held_ = false;
};

TEST(WaitLoop, EndsAtTheDeadlineOrTheFirstKeyAndHoldsAsLongAsThePortIsHeld) {
  using H = Happening;
  const auto ms = [](int n) { return microseconds(milliseconds(n)); };
  struct Case {
    const char* name;
    std::vector<Happening> script;
    bool wake_on_key;
    int keys_before;  // already in the queue
    Clock::duration resolution;
    microseconds want_end;
    // Also true when a key from before the call ends the wait at once, though nothing new came in;
    // a timed wait with such a key reports false.
    bool want_queued;
    int want_shots;
    std::optional<int> want_stop;
    std::vector<WaitFor> want_blocks;
  };
  // The blocks follow from the script. Held from 1 ms to 2500 ms, the port blocks until 1, then,
  // looking again each second, until 1001, 2001 and 2500; the deadline of 10 ms is long gone, so
  // no further block follows. A key at 3 ms in a timed wait splits it into two blocks, until 3 and
  // until 10.
  const Case cases[] = {
      {"nothing happens: the deadline", {}, false, 0, {}, ms(10), false, 0, {}, {WaitFor::kTime}},
      {"a key in a timed wait does not end it", {{H::kKey, ms(3)}}, false, 0, {}, ms(10), true, 0, {},
       {WaitFor::kTime, WaitFor::kTime}},
      {"a key ends a wait for a key", {{H::kKey, ms(3)}}, true, 0, {}, ms(3), true, 0, {}, {WaitFor::kKey}},
      {"a key waiting already ends it at once", {}, true, 1, {}, ms(0), true, 0, {}, {}},
      {"a key waiting already does not end a timed wait", {}, false, 1, {}, ms(10), false, 0, {}, {WaitFor::kTime}},
      {"a picture asked for ends a wait for a key", {{H::kShot, ms(4)}}, true, 0, {}, ms(4), false, 1, {},
       {WaitFor::kKey}},
      {"a repeat falls due within the wait", {{H::kRepeatDue, ms(2)}}, true, 0, {}, ms(2), true, 0, {},
       {WaitFor::kKey}},
      {"a repeat in a timed wait wakes it, then it goes on", {{H::kRepeatDue, ms(2)}}, false, 0, {}, ms(10), true, 0,
       {}, {WaitFor::kTime, WaitFor::kTime}},
      {"held past the deadline, then the deadline is already gone",
       {{H::kHoldOn, ms(1)}, {H::kHoldOff, ms(2500)}}, false, 0, {}, ms(2500), false, 0, {},
       {WaitFor::kTime, WaitFor::kHeld, WaitFor::kHeld, WaitFor::kHeld}},
      {"a key while held waits for the hold's end", {{H::kHoldOn, ms(1)}, {H::kKey, ms(5)}, {H::kHoldOff, ms(20)}},
       true, 0, {}, ms(20), true, 0, {}, {WaitFor::kKey, WaitFor::kHeld, WaitFor::kHeld}},
      {"a stop ends a hold at once", {{H::kHoldOn, ms(0)}, {H::kStop, ms(700)}}, false, 0, {}, ms(700), false, 0, 143,
       {WaitFor::kHeld}},
      {"a stop ends a wait for a key", {{H::kStop, ms(6)}}, true, 0, {}, ms(6), false, 0, 143, {WaitFor::kKey}},
      {"a deadline nearer than the port's resolution is not waited for", {}, false, 0, milliseconds(20), ms(0), false,
       0, {}, {}},
      {"a repeat nearer than the resolution is still waited for", {{H::kRepeatDue, ms(0) + microseconds(300)}}, true,
       0, milliseconds(1), microseconds(300), true, 0, {}, {WaitFor::kKey}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new port for each case, since a port uses up its script and its clock does not go back.
    ScriptedPort port(c.script, c.resolution);
    Keyboard keyboard;
    for (int i = 0; i < c.keys_before; ++i) keyboard.Push(KeyEvent::Char('a'));
    const PumpReport report = platform::WaitForDeadlineOrKey(port, keyboard, kStart + milliseconds(10), c.wake_on_key);
    EXPECT_EQ(port.Now() - kStart, c.want_end);
    EXPECT_EQ(report.keys_queued, c.want_queued);
    EXPECT_EQ(report.shots_asked, c.want_shots);
    EXPECT_EQ(report.stop, c.want_stop);
    // The list fixes the number of blocks as well as their reasons, so a loop that woke more often
    // than needed would fail even when it ended on time.
    EXPECT_EQ(port.blocks, c.want_blocks);
  }
}

TEST(WaitLoop, AFramesWaitEndsAtItsTickOrInTheDisplaysFrameOfItAndNoKeyEndsIt) {
  using H = Happening;
  const auto ms = [](int n) { return microseconds(milliseconds(n)); };
  struct Case {
    const char* name;
    std::vector<Happening> script;
    Clock::duration resolution;
    Clock::duration display_frame;
    microseconds want_end;
    // Empty when the wait ended without a display frame, at the bare tick or with a hold.
    std::optional<microseconds> want_frame;  // when the display frame it ended in began
    bool want_queued;
    std::vector<WaitFor> want_blocks;
  };
  // Unlike the wait for a deadline, a frame's wait blocks even when the tick, 10 ms away, is
  // nearer than the resolution of 20 ms. In the held case the hold at 1 ms cuts off the block that
  // was heading for the frame at 8 ms, and after the hold the tick has passed, so no frame is
  // reported.
  const Case cases[] = {
      {"no display frames: the tick itself", {}, {}, {}, ms(10), {}, false, {WaitFor::kFrame}},
      {"the display frame the tick falls in, even a little before it", {}, {}, milliseconds(4), ms(8), ms(8), false,
       {WaitFor::kFrame}},
      {"a display frame right on the tick", {}, {}, milliseconds(5), ms(10), ms(10), false, {WaitFor::kFrame}},
      {"a key does not end it", {{H::kKey, ms(3)}}, {}, {}, ms(10), {}, true, {WaitFor::kFrame, WaitFor::kFrame}},
      {"a tick nearer than the port's resolution is still waited for", {}, milliseconds(20), {}, ms(10), {}, false,
       {WaitFor::kFrame}},
      {"a repeat first: a timed block until it, then the frame's", {{H::kRepeatDue, ms(2)}}, {}, milliseconds(4),
       ms(8), ms(8), true, {WaitFor::kTime, WaitFor::kFrame}},
      {"held past the tick: no frame, it ends with the hold", {{H::kHoldOn, ms(1)}, {H::kHoldOff, ms(1500)}}, {},
       milliseconds(4), ms(1500), {}, false, {WaitFor::kFrame, WaitFor::kHeld, WaitFor::kHeld}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPort port(c.script, c.resolution, c.display_frame);
    Keyboard keyboard;
    const PumpReport report = platform::WaitForFrame(port, keyboard, kStart + milliseconds(10));
    EXPECT_EQ(port.Now() - kStart, c.want_end);
    // Stops the case here on a mismatch, since the lines below read both optionals.
    ASSERT_EQ(report.frame.has_value(), c.want_frame.has_value());
    if (report.frame) {
      EXPECT_EQ(report.frame->began - kStart, *c.want_frame);
      EXPECT_EQ(report.frame->interval, c.display_frame);
    }
    // A key that arrives during the wait is still reported, although it does not end it.
    EXPECT_EQ(report.keys_queued, c.want_queued);
    EXPECT_EQ(port.blocks, c.want_blocks);
  }
}

}  // namespace
