// How the window's key presses become PC key texts: SDL's scan codes as the PC's keys, onto the one PC keyboard.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/presenter.h"
#include "platform/input/keyboard.h"
#include "platform/input/pc_keyboard.h"

namespace platform {

// The PC's key at the window system's scan code (SDL's number; no SDL type here).
PcKey PcKeyOfScancode(int scancode);

// The key press with the window system's scan code, key code and modifier
// state (the numbers of SDL's scancode, keycode and keymod). A key that
// types its character (kTypes) gets it from the text input that follows.
KeyAction MapKeyDown(int scancode, int keycode, int mod);
// The same for a press the player's bindings make the PC key `key`. A
// modifier key bound to a PC key is no modifier to its own press.
KeyAction MapKeyDown(int scancode, int keycode, int mod, PcKey key);

// One more row of the table: a key of the player's keyboard (its scan
// code) as a key of the PC, on top of the rows above.
struct KeyBinding {
  int scancode = 0;
  PcKey key = PcKey::kNone;
  friend bool operator==(const KeyBinding&, const KeyBinding&) = default;
};
// The scan code of the key SDL names `name` ("W", "Space", "F12", "Left
// Shift", "Keypad 8"; in any case); nothing for a name SDL does not know.
std::optional<int> ScancodeOfName(std::string_view name);
// The name SDL gives the key at `scancode`.
std::string NameOfScancode(int scancode);

// The window's key events in the order they come, turned into the keys of
// the queue and the window's own requests, with the PC keyboard's repeat: the
// last key pressed repeats from its press, after half a second and then 30
// times a second, until it is let go. The system's own repeats are dropped.
class KeyTranslator {
 public:
  using Output = KeyOutput;

  // `bindings` rows come before the table's own; a later row for the same
  // key wins over an earlier one. `line_read` below: the game reads a line
  // (platform::BindingActs says which bindings act then).
  explicit KeyTranslator(std::vector<KeyBinding> bindings = {}) : bindings_(std::move(bindings)) {}
  // The PC key at `scancode`, with the bindings that act.
  PcKey KeyOf(int scancode, bool line_read = false) const;
  // What the press means, with the bindings. A modifier key held as a bound
  // key is only its binding: it modifies no other key, and a key that types
  // gives its own character, not the one the system made with that modifier.
  KeyAction Map(int scancode, int keycode, int mod, bool line_read = false) const;

  void KeyDown(int scancode, int keycode, int mod, bool system_repeat, Clock::time_point now, Output& out,
               bool line_read = false);
  void KeyUp(int scancode);
  void TextInput(std::string_view utf8, Output& out);
  // A key held while the window lost the focus never sends its key-up.
  void FocusLost();
  // After the events that were waiting: a printable key whose text input
  // did not come with it is settled.
  void EndOfEvents(Output& out);
  // The repeats due at `now`; a game that did not look for a long while
  // gets one, not a burst.
  void Repeat(Clock::time_point now, Output& out) { held_.Repeat(now, out.keys); }
  // When the held key repeats next, if one repeats.
  std::optional<Clock::time_point> NextRepeat() const { return held_.Next(); }
  // A press on the controller takes over: only the last key pressed repeats.
  void StopRepeat() { held_.Stop(); }

 private:
  std::vector<KeyBinding> bindings_;
  int bound_modifiers_ = 0;           // the modifier bits of modifier keys held as bound keys
  int own_modifiers_ = 0;             // and of those held as themselves
  Typematic<int> held_;               // by scan code
  std::optional<KeyAction> pending_;  // a printable key waiting for its text
  // Text input belongs to the key pressed just before it; after a key that
  // means something else (Alt+X, Ctrl+1) or a system repeat, its text is dropped.
  bool accept_text_ = true;
};

}  // namespace platform
