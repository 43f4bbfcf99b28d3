// Frame pacing, pauses, fade passes and idle waits: the only place that waits.
#include "platform/pacer.h"

namespace platform {

namespace {
constexpr auto kPause = std::chrono::milliseconds(250);
// 66 passes of about 12 ms: the whole fade takes about 0.8 s.
constexpr auto kFadePass = std::chrono::microseconds(12121);
}  // namespace

Pacer::Pacer(Host& host, Keyboard& keyboard, const ScreenState& screen, int fps, bool realtime)
    : host_(host), keyboard_(keyboard), screen_(screen), fps_(fps), realtime_(realtime),
      period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps))) {}

void Pacer::ShowIfChanged() {
  if (!realtime_) return;
  if (screen_.changes != shown_changes_) {
    host_.Present(screen_);
    shown_changes_ = screen_.changes;
  }
}

void Pacer::WaitUntil(Clock::time_point deadline, bool wake_on_key) {
  host_.Pump(keyboard_, deadline, wake_on_key);
}

void Pacer::Pause() {
  if (!realtime_) return;
  ShowIfChanged();
  WaitUntil(host_.Now() + kPause, false);
}

void Pacer::FadePass() {
  if (!realtime_) return;
  ShowIfChanged();
  WaitUntil(host_.Now() + kFadePass, false);
}

void Pacer::FrameShown() {
  ++frames_;
  frame_since_idle_ = true;
  if (!realtime_) return;
  auto now = host_.Now();
  // After a stall (a pause, a key wait) the ticks start again from now
  // instead of rushing to catch up.
  if (next_tick_ < now - period_ || next_tick_ > now + 2 * period_) next_tick_ = now;
  WaitUntil(next_tick_, false);
  host_.Present(screen_);
  shown_changes_ = screen_.changes;
  next_tick_ += period_;
}

void Pacer::IdleAsk() {
  if (!realtime_) return;
  ShowIfChanged();
  if (frame_since_idle_) {
    frame_since_idle_ = false;
    return;
  }
  WaitUntil(host_.Now() + period_, true);
}

}  // namespace platform
