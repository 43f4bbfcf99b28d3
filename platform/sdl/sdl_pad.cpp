// A game controller as the PC keyboard's arrows, Enter and Esc: d-pad, left stick and buttons.
#include "platform/sdl/sdl_pad.h"

#include <SDL.h>

#include "platform/input/pc_keys.h"
#include "platform/sdl/sdl_keys.h"

namespace platform {

// Controller buttons and the left stick become key events, with one repeating key shared by all
// pads. Presses from both go through `Press`, which queues the key and makes it the repeating one
// or stops the repeat; `Release` ends it only for the source that started it. `stick_` remembers
// each axis's direction, so a stream of positions yields a press only when the direction changes.
// `Repeat` has to be called with the time for held directions to go on.
static_assert(kPadA == SDL_CONTROLLER_BUTTON_A && kPadB == SDL_CONTROLLER_BUTTON_B &&
              kPadBack == SDL_CONTROLLER_BUTTON_BACK && kPadStart == SDL_CONTROLLER_BUTTON_START);
// `IsDirection` tests a range, so it relies on these four numbers staying consecutive.
static_assert(kPadUp == SDL_CONTROLLER_BUTTON_DPAD_UP && kPadDown == SDL_CONTROLLER_BUTTON_DPAD_DOWN &&
              kPadLeft == SDL_CONTROLLER_BUTTON_DPAD_LEFT && kPadRight == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
// The axes are 0 and 1, which keeps `pad * 2 + axis` unique in `stick_`: pad 3 uses 6 and 7.
static_assert(kPadLeftX == SDL_CONTROLLER_AXIS_LEFTX && kPadLeftY == SDL_CONTROLLER_AXIS_LEFTY);

namespace {

bool IsDirection(int button) { return button >= kPadUp && button <= kPadRight; }

// Stick sources are numbered after the buttons: axis * 2, plus one for the
// positive way.
constexpr int kStickSource = 1000;
// Left is 1000, right 1001, up 1002 and down 1003, so a stick and a d-pad button pointing the same
// way remain different sources.
int StickSource(int axis, int way) { return kStickSource + axis * 2 + (way > 0 ? 1 : 0); }

// Where the stick points along one axis, with the dead zone's two edges.
int StickWay(int current, int value) {
  if (value >= GamepadTranslator::kStickPress) return 1;
  if (value <= -GamepadTranslator::kStickPress) return -1;
  // Between the two edges the old direction holds, so a stick trembling near the press edge does
  // not press again and again.
  if (current > 0 && value >= GamepadTranslator::kStickRelease) return 1;
  if (current < 0 && value <= -GamepadTranslator::kStickRelease) return -1;
  return 0;
}

}  // namespace

// Two buttons each give Enter and Esc. Buttons without a key give nothing, and `ButtonDown` then
// leaves a running repeat alone.
std::optional<KeyEvent> MapPadButton(int button) {
  switch (button) {
    case kPadUp: return KeyEvent::Ext(keys::kUp);
    case kPadDown: return KeyEvent::Ext(keys::kDown);
    case kPadLeft: return KeyEvent::Ext(keys::kLeft);
    case kPadRight: return KeyEvent::Ext(keys::kRight);
    case kPadA:
    case kPadStart: return KeyEvent::Char(keys::kEnter);
    case kPadB:
    case kPadBack: return KeyEvent::Char(keys::kEsc);
    default: return std::nullopt;
  }
}

void GamepadTranslator::Press(Source source, const KeyEvent& key, bool repeats, Clock::time_point now,
                              std::vector<KeyEvent>& out) {
  // The key goes out at once; the newest press owns the repeat. Pressing A while left is held
  // stops left for good, until it is pressed anew.
  out.push_back(key);
  if (repeats)
    held_ = Held{source, key, now + kRepeatDelay};
  else
    held_.reset();
}

void GamepadTranslator::Release(Source source) {
  // Letting go of left after pressing up leaves up repeating, because the sources differ.
  if (held_ && held_->source == source) held_.reset();
}

void GamepadTranslator::ButtonDown(int pad, int button, Clock::time_point now, std::vector<KeyEvent>& out) {
  const std::optional<KeyEvent> key = MapPadButton(button);
  if (!key) return;
  Press({pad, button}, *key, IsDirection(button), now, out);
}

void GamepadTranslator::ButtonUp(int pad, int button) { Release({pad, button}); }

void GamepadTranslator::Axis(int pad, int axis, int value, Clock::time_point now, std::vector<KeyEvent>& out) {
  if (axis != kPadLeftX && axis != kPadLeftY) return;
  // An axis not seen before starts at 0, the centre.
  int& way = stick_[pad * 2 + axis];
  const int next = StickWay(way, value);
  if (next == way) return;
  // Must run before `way` changes, since the old direction names the source to release. A stick
  // thrown from left to right releases 1000, then presses 1001.
  if (way != 0) Release({pad, StickSource(axis, way)});
  way = next;
  if (next == 0) return;
  // Screen directions: the stick's y grows downwards.
  const unsigned char scan =
      axis == kPadLeftX ? (next < 0 ? keys::kLeft : keys::kRight) : (next < 0 ? keys::kUp : keys::kDown);
  Press({pad, StickSource(axis, next)}, KeyEvent::Ext(scan), true, now, out);
}

void GamepadTranslator::Removed(int pad) {
  // The directions are forgotten so that a pad given the same number later starts centred. Its
  // repeat ends here because no release may follow.
  stick_.erase(pad * 2 + kPadLeftX);
  stick_.erase(pad * 2 + kPadLeftY);
  if (held_ && held_->source.pad == pad) held_.reset();
}

void GamepadTranslator::Repeat(Clock::time_point now, std::vector<KeyEvent>& out) {
  // At most one key goes out per call, however late it comes.
  if (!held_ || now < held_->next) return;
  out.push_back(held_->key);
  held_->next = keys::RepeatAfter(held_->next, now);
}

std::optional<Clock::time_point> GamepadTranslator::NextRepeat() const {
  // Nothing when no direction is held, so there is no time to wait for.
  if (!held_) return std::nullopt;
  return held_->next;
}

}  // namespace platform
