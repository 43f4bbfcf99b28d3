// How the window's key presses become PC key texts: a pure mapping over plain numbers.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/host/presenter.h"
#include "platform/input/keyboard.h"
#include "platform/input/pc_keys.h"

namespace platform {

// Held keys and controller directions repeat by the PC's typematic.
using keys::kRepeatDelay;
using keys::kRepeatInterval;

// What one key press in the window means to the game.
struct KeyAction {
  enum Kind {
    kNothing,           // Shift, Ctrl, Alt alone, desktop shortcuts: no key at all
    kKey,               // `key` goes to the queue
    kAwaitText,         // a printable key: its character comes with the text input that follows
    kScreenshot,        // Print Screen: take a picture at the next ask
    kToggleFullscreen,  // Alt+Enter
    kPause,             // Pause: the game holds until the next key
    kToggleMute,        // Scroll Lock, or the keyboard's own mute key: the bell off or on
  };
  Kind kind = kNothing;
  KeyEvent key;
  // kAwaitText with the right Alt key held: on layouts where it is AltGr the
  // text input brings the character it makes; where it is a plain Alt the
  // text is the key's own letter, and the key means `key` (Alt+letter).
  bool alt_if_plain = false;
  int plain = 0;  // the key's own character (its keycode), for that test

  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// The key press with the window system's scan code, key code and modifier
// state (the numbers of SDL's scancode, keycode and keymod; no SDL type here).
KeyAction MapKeyDown(int scancode, int keycode, int mod);

// The characters of a text input (UTF-8), each as a one-character key text
// of its code page 437 code: ASCII as it is, and the accented letters and
// signs the PC had (e acute 130, pound 156, one half 171 ...) as their codes
// 128 to 255. Characters the PC did not have cannot be typed and are dropped.
std::vector<KeyEvent> MapTextInput(std::string_view utf8);

// The text input that followed a kAwaitText press: its characters, or the
// Alt key itself when the right Alt turned out to be a plain Alt.
std::vector<KeyEvent> ResolveText(const KeyAction& press, std::string_view utf8);

// The window's key events in the order they come, turned into the keys of
// the queue and the window's own requests, with the PC keyboard's repeat: the
// last key pressed repeats from its press, after half a second and then 30
// times a second, until it is let go. The system's own repeats are dropped.
class KeyTranslator {
 public:
  struct Output {
    std::vector<KeyEvent> keys;  // for the queue, in order
    bool screenshot = false;
    bool toggle_fullscreen = false;
    bool pause = false;
    bool toggle_mute = false;
  };

  void KeyDown(int scancode, int keycode, int mod, bool system_repeat, Clock::time_point now, Output& out);
  void KeyUp(int scancode);
  void TextInput(std::string_view utf8, Output& out);
  // A key held while the window lost the focus never sends its key-up.
  void FocusLost();
  // After the events that were waiting: a printable key whose text input
  // did not come with it is settled.
  void EndOfEvents(Output& out);
  // The repeats due at `now`; a game that did not look for a long while
  // gets one, not a burst.
  void Repeat(Clock::time_point now, Output& out);
  // When the held key repeats next, if one repeats.
  std::optional<Clock::time_point> NextRepeat() const;
  // A press on the controller takes over: only the last key pressed repeats.
  void StopRepeat() { held_.reset(); }

 private:
  struct Held {
    int scancode = 0;
    std::vector<KeyEvent> keys;  // what each repeat gives
    Clock::time_point next;
  };
  std::optional<Held> held_;
  std::optional<KeyAction> pending_;  // a printable key waiting for its text
  // Text input belongs to the key pressed just before it; after a key that
  // means something else (Alt+X, Ctrl+1) or a system repeat, its text is dropped.
  bool accept_text_ = true;
};

}  // namespace platform
