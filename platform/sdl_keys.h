// How the window's key presses become PC key texts: a pure mapping over plain numbers.
#pragma once

#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace platform {

// What one key press in the window means to the game.
struct KeyAction {
  enum Kind {
    kNothing,           // Shift, Ctrl, Alt alone, desktop shortcuts: no key at all
    kKey,               // `key` goes to the queue
    kAwaitText,         // a printable key: its character comes with the text input that follows
    kScreenshot,        // Print Screen: take a picture at the next ask
    kToggleFullscreen,  // Alt+Enter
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

// The characters of a text input (UTF-8): every character 1 to 255 as a
// one-character key text of that code; others cannot be typed and are dropped.
std::vector<KeyEvent> MapTextInput(std::string_view utf8);

// The text input that followed a kAwaitText press: its characters, or the
// Alt key itself when the right Alt turned out to be a plain Alt.
std::vector<KeyEvent> ResolveText(const KeyAction& press, std::string_view utf8);

}  // namespace platform
