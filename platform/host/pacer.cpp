// Frame pacing, pauses, fade passes and idle waits: the only place that waits.
#include "platform/host/pacer.h"

#include <cmath>

#include "platform/ends/errors.h"

namespace platform {

namespace {
// The game's pause between text lines was 70,000 turns of an empty loop; a
// quarter of a second keeps the menu and story lines coming at a reading pace.
constexpr auto kPause = std::chrono::milliseconds(250);
// A fade pass is a seventh of that loop plus 256 register updates: 66 passes
// of about 12 ms make the whole fade last about 0.8 s.
constexpr auto kFadePass = std::chrono::microseconds(12121);
// A wait for a key asks once a tick for its first two seconds, so the
// short waits of a replay recorded when every ask took a tick play as they
// were recorded; after that each ask blocks for kLongIdleTicks. A key typed
// still ends the block at once, and the window redraws itself inside it:
// only a recording sees the difference, as fewer asks for a long wait.
// Counted in ticks, so that another frame rate speeds or slows every wait alike.
constexpr std::uint64_t kQuickIdleAsks = 120;
constexpr int kLongIdleTicks = 15;
// While a run comes back at full speed, the window's events are looked at
// every 50 ms, checked for every 1024 asks (a few hundred microseconds).
constexpr std::uint64_t kCatchUpBreathAsks = 1024;
constexpr auto kCatchUpBreath = std::chrono::milliseconds(50);
constexpr auto kCatchUpTurn = std::chrono::milliseconds(1);
}  // namespace

Clock::duration TickPeriod(int fps) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / (fps > 0 ? fps : 60)));
}

Pacer::Pacer(Presenter& presenter, Keyboard& keyboard, const ScreenState& screen, int fps, bool realtime)
    : presenter_(presenter), keyboard_(keyboard), screen_(screen), fps_(fps > 0 ? fps : 60), realtime_(realtime),
      period_(TickPeriod(fps_)) {}

void Pacer::Reset() {
  next_tick_ = {};
  shown_changes_ = ~0ull;
  frames_ = 0;
  fade_beat_ = {};
  since_ = SinceEmptyAsk::kStarted;
  tick_ = FrameTick::kOpen;
  last_empty_ask_ = 0;
  waiting_asks_ = 0;
  catching_up_ = false;
  catch_up_asks_ = 0;
  last_breath_ = {};
}

void Pacer::ShowIfChanged() {
  if (!Live()) return;
  if (screen_.changes != shown_changes_) {
    presenter_.Show(screen_);
    shown_changes_ = screen_.changes;
  }
}

void Pacer::Act(const PumpReport& report) {
  for (int i = 0; i < report.shots_asked; ++i) keyboard_.AskForShot();
  if (report.stop) throw ProgramExit{*report.stop};
}

void Pacer::WaitUntil(Clock::time_point deadline, bool wake_on_key) {
  Act(presenter_.Pump(keyboard_, deadline, wake_on_key));
}

void Pacer::WaitForTick() {
  const auto due = Beat(next_tick_, period_);
  const PumpReport report = presenter_.PumpToFrame(keyboard_, due);
  // A display that takes its pictures at frames of its own (the page's
  // animation frames) told which frame this tick went up in. Where a whole
  // number of its frames make one tick (60 Hz, 120 Hz), the ticks lean a
  // quarter of the way towards the frames' beginnings, so that a tick never
  // stays on the edge between two frames, where their wobble would put one
  // picture two frames up and skip the next. Any other display (144 Hz)
  // takes the ticks where they fall: leaning there would pull the game off
  // its rate.
  if (report.frame && report.frame->interval > Clock::duration::zero()) {
    const double ratio = std::chrono::duration<double>(period_) / report.frame->interval;
    const double whole = std::round(ratio);
    const auto off = report.frame->began - due;
    if (whole >= 1 && std::fabs(ratio - whole) < 0.01 * whole && off > -period_ && off < period_)
      next_tick_ += off / 4;
  }
  Act(report);
}

void Pacer::Breathe() {
  if (!Live()) return;
  ShowIfChanged();
  WaitUntil(presenter_.Now() + std::chrono::milliseconds(10), false);
}

Clock::time_point Pacer::Beat(Clock::time_point& beat, Clock::duration step) {
  const auto now = presenter_.Now();
  // Within one step of lateness the beat keeps its phase and the next moment
  // comes sooner; after a longer stall it starts again instead of rushing a
  // burst of frames to catch up.
  if (beat < now - step || beat > now + 2 * step) beat = now;
  const auto at = beat;
  beat += step;
  return at;
}

void Pacer::Pause() {
  if (!Live()) return;
  if (since_ != SinceEmptyAsk::kFrame) since_ = SinceEmptyAsk::kTimedWait;
  tick_ = FrameTick::kOpen;
  const auto end = presenter_.Now() + kPause;
  ShowIfChanged();
  WaitUntil(end, false);
}

void Pacer::FadePass() {
  if (!Live()) return;
  if (since_ != SinceEmptyAsk::kFrame) since_ = SinceEmptyAsk::kTimedWait;
  tick_ = FrameTick::kOpen;
  // The pass's colours are on the monitor before its wait begins; the passes
  // keep a steady beat, so the time spent showing is part of each pass.
  Beat(fade_beat_, kFadePass);
  ShowIfChanged();
  WaitUntil(fade_beat_, false);
}

void Pacer::FrameShown() {
  ++frames_;
  since_ = SinceEmptyAsk::kFrame;
  if (!Live()) return;
  // Each picture goes up at a tick of the frame rate and stays for one tick.
  // The flight's ask waited for this tick already and the frame drawn since
  // goes up at once: a key read there is in this very picture.
  if (tick_ != FrameTick::kTickCome) WaitForTick();
  presenter_.Show(screen_);
  shown_changes_ = screen_.changes;
  tick_ = FrameTick::kShown;
}

void Pacer::AskComing() {
  if (!realtime_) return;
  catching_up_ = keyboard_.CatchingUp();
  if (catching_up_) return CatchUpBreath();
  if (tick_ != FrameTick::kShown) return;
  WaitForTick();
  tick_ = FrameTick::kTickCome;
}

void Pacer::Asked() {
  if (!catching_up_ || keyboard_.CatchingUp()) return;
  catching_up_ = false;
  // The kept keys are all played and this ask is the player's: the picture
  // they left goes up now, and from here the game keeps its own time again.
  // The next page copy waits for a tick of its own.
  tick_ = FrameTick::kOpen;
  presenter_.Show(screen_);
  shown_changes_ = screen_.changes;
}

void Pacer::CatchUpBreath() {
  // A long run takes seconds to catch up: now and then the window's events
  // are answered, so that closing it ends the game at once, and a port whose
  // display runs on the game's thread (the page) gets a moment of its own.
  // What was typed or asked for meanwhile was aimed at a picture nobody saw,
  // and is dropped.
  if (++catch_up_asks_ % kCatchUpBreathAsks != 0) return;
  const auto now = presenter_.Now();
  if (now - last_breath_ < kCatchUpBreath) return;
  last_breath_ = now;
  const PumpReport report = presenter_.Pump(keyboard_, now + kCatchUpTurn, false);
  if (report.stop) throw ProgramExit{*report.stop};
}

void Pacer::IdleAsk() {
  if (!Live()) return;
  // The flight asks once per frame and must never wait there; a loop that
  // asks again and again for "any key" sleeps from its second empty ask on.
  // A pause or a fade between two asks is a loop that keeps its own time:
  // it never waits here either. An ask that found a key in between ends a wait.
  const std::uint64_t ask = keyboard_.asks();
  const bool after_frame = since_ == SinceEmptyAsk::kFrame;
  const bool waiting_for_key = since_ == SinceEmptyAsk::kOnlyAsked && ask == last_empty_ask_ + 1;
  since_ = SinceEmptyAsk::kOnlyAsked;
  last_empty_ask_ = ask;
  waiting_asks_ = waiting_for_key ? waiting_asks_ + 1 : 1;
  // The flight's own ask comes right after its frame went up and its tick
  // came; what it has drawn since is on the hidden page, so showing again
  // would only repeat the same picture between ticks.
  if (!after_frame) ShowIfChanged();
  if (!waiting_for_key) return;
  tick_ = FrameTick::kOpen;
  WaitUntil(presenter_.Now() + (waiting_asks_ > kQuickIdleAsks ? kLongIdleTicks * period_ : period_), true);
}

}  // namespace platform
