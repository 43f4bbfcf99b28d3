// A run that comes back: its kept keys at their asks, then the live keys.
#include "platform/input/replay_then_live.h"

#include <utility>

namespace platform {

std::uint64_t AsksBeforeEnd(const ReplayScript& script) {
  std::uint64_t asks = 0;
  for (const ReplayEvent& e : script.events) {
    if (e.kind == ReplayEvent::kEnd) return asks + e.gap;
    asks += e.Asks();
  }
  return asks;
}

ReplayThenLive::ReplayThenLive(ReplayScript kept, KeySource* live)
    : kept_(std::move(kept)), live_(live), kept_asks_(AsksBeforeEnd(kept_)) {}

void ReplayThenLive::OnAsk(Keyboard& keyboard, AskFor what) {
  if (!catching_up_) {
    if (live_) live_->OnAsk(keyboard, what);
    return;
  }
  // Only the kept keys count until the player is back where they left.
  keyboard.Discard();
  for (;;) {
    if (next_ >= kept_.events.size()) return GoLive(keyboard, what);
    const ReplayEvent& e = kept_.events[next_];
    if (waited_ < e.gap) {
      ++waited_;
      ++played_;
      return;
    }
    waited_ = 0;
    ++next_;
    switch (e.kind) {
      case ReplayEvent::kShot:
        continue;  // taken when the run was played; a picture uses no ask
      case ReplayEvent::kEnd:
        return GoLive(keyboard, what);
      case ReplayEvent::kKey:
        keyboard.Push(e.Key());
        ++played_;
        return;
    }
  }
}

void ReplayThenLive::GoLive(Keyboard& keyboard, AskFor what) {
  catching_up_ = false;
  // Keys typed while the game caught up were typed at a picture nobody saw.
  keyboard.Discard();
  if (when_live_) when_live_();
  if (live_) live_->OnAsk(keyboard, what);
}

}  // namespace platform
