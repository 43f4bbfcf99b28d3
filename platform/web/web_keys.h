// How the page's key presses become PC key texts: a pure mapping of the browser's key names, and the PC's typematic.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/presenter.h"
#include "platform/input/keyboard.h"

namespace platform::web {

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
};

// What one key press in the page means to the game.
struct KeyAction {
  enum Kind {
    kNothing,           // Shift, Ctrl, Alt alone, the desktop's own keys, characters the PC did not have
    kKey,               // `key` goes to the queue
    kScreenshot,        // Print Screen: take a picture at the next ask
    kToggleFullscreen,  // Alt+Enter
  };
  Kind kind = kNothing;
  KeyEvent key;
  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// The PC key the press gives, as the desktop window gives it for the same
// press: characters as their code page 437 codes, the cursor and function
// keys as code 0 and their scan codes (with Ctrl, Alt and Shift as the PC
// had them), Ctrl with a letter as codes 1 to 26, Alt with a letter as its
// letter key's scan code.
KeyAction MapDomKey(const DomKey& press);

// The PC keyboard's typematic, as the desktop window has it: the last key
// pressed repeats after half a second, then 30 times a second, until it is
// let go. The browser's own repeats are dropped, so the rate does not depend
// on the player's system settings.
class Typematic {
 public:
  void Press(std::string code, KeyEvent key, Clock::time_point now);
  void Release(std::string_view code);
  // The page lost the keyboard: a held key never sends its release.
  void Stop() { held_.reset(); }
  // The repeats due at `now`: at most one, however long the game did not look.
  std::optional<KeyEvent> Due(Clock::time_point now);
  std::optional<Clock::time_point> Next() const;

 private:
  struct Held {
    std::string code;
    KeyEvent key;
    Clock::time_point next;
  };
  std::optional<Held> held_;
};

}  // namespace platform::web
