// The keyboard queue: bounded, in typing order, with one hook and one observer per ask.
#include "platform/keyboard.h"

namespace platform {

// Keys past 256 waiting are dropped, as a full PC keyboard buffer did: a
// flood of keys (a stuck key, a pasted text, a hostile event source) costs
// no memory beyond the queue, and the keys already waiting keep their order.
bool Keyboard::Push(KeyEvent key) {
  if (queue_.size() >= kCapacity) return false;
  queue_.push_back(std::move(key));
  return true;
}

std::optional<KeyEvent> Keyboard::Take() {
  if (before_ask) before_ask();
  if (feeder_) feeder_->OnAsk(*this);
  std::optional<KeyEvent> taken;
  if (!queue_.empty()) {
    taken = std::move(queue_.front());
    queue_.pop_front();
  }
  ++asks_;
  if (observer_) observer_->OnAsk(taken);
  return taken;
}

void Keyboard::Discard() { queue_.clear(); }

}  // namespace platform
