// A game controller as the PC keyboard's arrows, Enter and Esc: d-pad, left stick and buttons as the PC's keys.
#include "platform/input/gamepad.h"

#include <algorithm>

namespace platform {

namespace {

// Holds only while the four d-pad numbers stay consecutive, 11 to 14 with Up first and Right last.
bool IsDirection(int button) { return button >= kPadUp && button <= kPadRight; }

// Stick sources are numbered after the buttons: axis * 2, plus one for the
// positive way.
constexpr int kStickSource = 1000;
// Left is 1000, right 1001, up 1002, down 1003: each way has an id of its own, clear of the button
// numbers, so a release names exactly the press it ends.
int StickSource(int axis, int way) { return kStickSource + axis * 2 + (way > 0 ? 1 : 0); }

// Where the stick points along one axis, with the dead zone's two edges.
int StickWay(int current, int value) {
  if (value >= GamepadTranslator::kStickPress) return 1;
  if (value <= -GamepadTranslator::kStickPress) return -1;
  // Between the two edges the answer depends on the way already held: 13000 keeps a stick that was
  // pushed right at 1, but leaves a centred one at 0.
  if (current > 0 && value >= GamepadTranslator::kStickRelease) return 1;
  if (current < 0 && value <= -GamepadTranslator::kStickRelease) return -1;
  return 0;
}

// The controller's buttons as the PC's keys.
struct PadRow {
  int button;
  PcKey key;
};
constexpr PadRow kPadRows[] = {
    {kPadUp, PcKey::kUp},     {kPadDown, PcKey::kDown}, {kPadLeft, PcKey::kLeft}, {kPadRight, PcKey::kRight},
    {kPadA, PcKey::kEnter},   {kPadStart, PcKey::kEnter}, {kPadB, PcKey::kEsc},    {kPadBack, PcKey::kEsc},
};

// The left stick's ways as the PC's keys: screen directions, the stick's y
// grows downwards.
struct StickRow {
  int axis;
  int way;
  PcKey key;
};
constexpr StickRow kStickRows[] = {
    {kPadLeftX, -1, PcKey::kLeft},
    {kPadLeftX, 1, PcKey::kRight},
    {kPadLeftY, -1, PcKey::kUp},
    {kPadLeftY, 1, PcKey::kDown},
};

PcKey PcKeyOfStick(int axis, int way) {
  for (const StickRow& row : kStickRows)
    if (row.axis == axis && row.way == way) return row.key;
  return PcKey::kNone;
}

// The key text of a PC key pressed alone, for the controller's keys.
std::optional<KeyEvent> PlainKey(PcKey key) {
  const KeyAction action = MapPcKey(PcPress{key, {}, 0});
  // An action of another kind gives no key, so callers must test the result before queueing it.
  if (action.kind != KeyAction::kKey) return std::nullopt;
  return action.key;
}

PcKey PcKeyOfPadButton(int button) {
  for (const PadRow& row : kPadRows)
    if (row.button == button) return row.key;
  return PcKey::kNone;
}

}  // namespace

std::optional<KeyEvent> MapPadButton(int button) { return PlainKey(PcKeyOfPadButton(button)); }

// The key goes out at once; only its repeats are left to held_. A press that does not repeat still
// ends the repeat of whatever was held before.
void GamepadTranslator::Press(Source source, const KeyEvent& key, bool repeats, Clock::time_point now,
                              std::vector<KeyEvent>& out) {
  out.push_back(key);
  if (repeats)
    held_.Press(source, std::vector<KeyEvent>{key}, now);
  else
    held_.Stop();
}

void GamepadTranslator::Release(const Source& source) {
  held_.Release(source);
  // Only the source that began the stepping ends it. The letter stays, so the next Up or Down goes
  // on from it.
  if (stepping_ && stepping_->source == source) stepping_.reset();
}

void GamepadTranslator::ButtonUp(int pad, int button) { Release({pad, button}); }

void GamepadTranslator::Step(int way, std::vector<KeyEvent>& out) {
  if (!letter_) {
    letter_ = way > 0 ? 0 : 'Z' - 'A';
  } else {
    // Adding the count keeps the remainder from going negative: Down from A gives (0 - 1 + 37) %
    // 37 = 36, the space.
    letter_ = (*letter_ + way + kPadLetterCount) % kPadLetterCount;
    out.push_back(KeyEvent::Char(keys::kBackspace));
  }
  out.push_back(KeyEvent::Char(static_cast<unsigned char>(kPadLetters[*letter_])));
}

void GamepadTranslator::PressAtLine(Source source, PcKey key, Clock::time_point now, std::vector<KeyEvent>& out) {
  // Any mapped press at a line ends both kinds of repeat; only Up and Down start a new one below.
  held_.Stop();
  stepping_.reset();
  switch (key) {
    case PcKey::kUp:
    case PcKey::kDown: {
      const int way = key == PcKey::kUp ? 1 : -1;
      Step(way, out);
      stepping_ = Stepping{source, way, now + kRepeatDelay};
      return;
    }
    case PcKey::kRight:
      letter_.reset();
      return;
    case PcKey::kLeft:
      letter_.reset();
      // Sent even when no controller letter stands at the cursor, so pressing Left again goes on
      // erasing.
      out.push_back(KeyEvent::Char(keys::kBackspace));
      return;
    default:
      // Enter and Esc end or empty the line: the next letter is a new place.
      letter_.reset();
      if (const std::optional<KeyEvent> plain = PlainKey(key)) out.push_back(*plain);
      return;
  }
}

void GamepadTranslator::ButtonDown(int pad, int button, Clock::time_point now, std::vector<KeyEvent>& out,
                                   bool line_read) {
  const PcKey pc = PcKeyOfPadButton(button);
  if (line_read) {
    if (pc != PcKey::kNone) PressAtLine({pad, button}, pc, now, out);
    return;
  }
  // Outside a line read any button forgets the letter, even one without a key.
  letter_.reset();
  const std::optional<KeyEvent> key = PlainKey(pc);
  if (!key) return;
  Press({pad, button}, *key, IsDirection(button), now, out);
}

void GamepadTranslator::Axis(int pad, int axis, int value, Clock::time_point now, std::vector<KeyEvent>& out,
                             bool line_read) {
  if (axis != kPadLeftX && axis != kPadLeftY) return;
  // A stick not seen before starts at 0, centred. Axes are only 0 and 1 here, so pad * 2 + axis
  // never clashes between pads.
  int& way = stick_[pad * 2 + axis];
  const int next = StickWay(way, value);
  if (next == way) return;
  // A fast swing can go from one way straight to the other in one event, so the old way is let go
  // before the new one is pressed.
  if (way != 0) Release({pad, StickSource(axis, way)});
  way = next;
  if (next == 0) return;
  const PcKey pc = PcKeyOfStick(axis, next);
  if (line_read) {
    PressAtLine({pad, StickSource(axis, next)}, pc, now, out);
    return;
  }
  letter_.reset();
  const std::optional<KeyEvent> key = PlainKey(pc);
  if (key) Press({pad, StickSource(axis, next)}, *key, true, now, out);
}

void GamepadTranslator::Repeat(Clock::time_point now, std::vector<KeyEvent>& out) {
  held_.Repeat(now, out);
  if (!stepping_ || now < stepping_->next) return;
  Step(stepping_->way, out);
  stepping_->next += kLetterStep;
  // One step a call, however late: due at 500 ms and asked at 520, the next is at 650; asked at
  // 2000, 650 has passed, so it moves to 2150.
  if (stepping_->next <= now) stepping_->next = now + kLetterStep;
}

std::optional<GamepadTranslator::Clock::time_point> GamepadTranslator::NextRepeat() const {
  const std::optional<Clock::time_point> held = held_.Next();
  if (!stepping_) return held;
  // The earlier of the two moments, so a wait that ends there misses neither; empty when nothing
  // repeats.
  return held ? std::min(*held, stepping_->next) : stepping_->next;
}

void GamepadTranslator::Removed(int pad) {
  // Forgetting the stick's way lets a controller that comes back under this number start centred.
  // The typed letter is kept.
  stick_.erase(pad * 2 + kPadLeftX);
  stick_.erase(pad * 2 + kPadLeftY);
  held_.ReleaseIf([pad](const Source& source) { return source.pad == pad; });
  if (stepping_ && stepping_->source.pad == pad) stepping_.reset();
}

}  // namespace platform
