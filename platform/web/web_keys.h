// How the page's key presses become PC key texts: the browser's key names as the PC's keys, onto the one PC keyboard.
#pragma once

#include <string>
#include <string_view>

#include "platform/input/pc_keyboard.h"

namespace platform::web {

using platform::KeyAction;

// A key press as the browser reports it: the key's meaning on the player's
// layout (`key`: "a", "A", "é", "ArrowUp", "Enter" ...), the key's place on
// the keyboard (`code`: "KeyA", "Digit1", "Numpad4" ...) and the modifiers.
struct DomKey {
  std::string key;
  std::string code;
  char32_t character = 0;  // the character `key` is, when it is one character
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool alt_graph = false;  // AltGr held: the key's character is what it types
  bool num_lock = false;   // NumLock on, where the browser says so
};

// The PC's key of a press: by its place for the keypad, the letters, the
// digit row and the space bar, by its meaning for the other keys the
// browser names; any other key is what it types.
PcKey PcKeyOfDom(const DomKey& press);

// The PC key the press gives, as the desktop window gives it for the same
// press. The page answers Print Screen and Alt+Enter; it has no hold on
// Pause and no bell to switch with Scroll Lock.
KeyAction MapDomKey(const DomKey& press);

// The page's on-screen buttons by their names (a button's data-pc-key: the
// replay format's key names, and Space for a tap on the picture): the PC key
// each is; PcKey::kNone for a name that is none of them.
PcKey PcKeyOfButton(std::string_view name);
// The key a button gives: its PC key pressed alone.
KeyAction MapButton(std::string_view name);

// The page's gamepads in the browser's standard layout: a button's number
// there as the controller's number of platform/input/gamepad.h (-1 for a
// button the game gives no meaning), and the same for the axes.
int PadButtonOfStandard(int index);
int PadAxisOfStandard(int index);

// The page's held key, told apart by its `code` (a button's by its name).
using Typematic = platform::Typematic<std::string>;

}  // namespace platform::web
