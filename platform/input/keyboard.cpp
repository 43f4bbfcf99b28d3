// The keyboard queue: bounded, in typing order, with one source, one observer and the pictures of each ask.
#include "platform/input/keyboard.h"

#include "platform/ends/stop_signals.h"

namespace platform {

// Keys past 256 waiting are dropped, as a full PC keyboard buffer did: a
// flood of keys (a stuck key, a pasted text, a hostile event source) costs
// no memory beyond the queue, and the keys already waiting keep their order.
bool Keyboard::Push(KeyEvent key) {
  if (waiting_ >= kCapacity) return false;
  ring_[(first_ + waiting_) % kCapacity] = std::move(key);
  ++waiting_;
  return true;
}

std::optional<KeyEvent> Keyboard::Take(AskFor what) {
  ThrowIfStopSignalled();
  // The player's pictures first: they were asked for before this ask began.
  while (pending_shots_ > 0) {
    --pending_shots_;
    if (!shots_) continue;
    if (auto file = shots_->PlayerShot(); file && observer_) observer_->OnShot(*file);
  }
  if (source_) source_->OnAsk(*this, what);
  std::optional<KeyEvent> taken;
  if (waiting_ > 0) {
    taken = std::move(ring_[first_]);
    first_ = (first_ + 1) % kCapacity;
    --waiting_;
  }
  ++asks_;
  if (observer_) observer_->OnAsk(taken);
  return taken;
}

void Keyboard::Discard() {
  first_ = 0;
  waiting_ = 0;
}

void Keyboard::Reset() {
  Discard();
  asks_ = 0;
  pending_shots_ = 0;
  editing_line_ = false;
}

void Keyboard::AskForShot() {
  if (pending_shots_ < kMaxPendingShots) ++pending_shots_;
}

void Keyboard::ReplayShot(const std::string& file) {
  if (shots_) shots_->ReplayShot(file);
}

}  // namespace platform
