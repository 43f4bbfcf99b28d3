// The window's key presses as the PC keyboard gave them: characters, extended keys and breaks.
#include "platform/sdl/sdl_keys.h"

#include <SDL.h>

#include "platform/display/cp437.h"
#include "platform/input/pc_keys.h"

namespace platform {

namespace {

namespace k = platform::keys;

// Alt with a letter gives its key's scan code, from the one key table.
using k::kLetterScan;

KeyAction Nothing() { return {}; }
KeyAction Key(KeyEvent key) { return {KeyAction::kKey, std::move(key)}; }
KeyAction Ext(int scan) { return Key(KeyEvent::Ext(static_cast<unsigned char>(scan))); }
KeyAction Char(int code) { return Key(KeyEvent::Char(static_cast<unsigned char>(code))); }
KeyAction NoText() { return Key(KeyEvent{KeyEvent::kNoText, {}}); }
KeyAction Special(KeyAction::Kind kind) { return {kind, {}}; }

// A printable key: its character comes with the text input. With the right
// Alt held, `alt_key` is what it means if that Alt turns out to be a plain one.
KeyAction AwaitText(int keycode, bool right_alt, KeyAction alt_key) {
  KeyAction a{KeyAction::kAwaitText, {}};
  a.plain = keycode;
  if (right_alt) {
    a.alt_if_plain = true;
    a.key = alt_key.key;
  }
  return a;
}

bool IsCharKeycode(int keycode) {
  return keycode >= 32 && keycode != 127 && (keycode & SDLK_SCANCODE_MASK) == 0;
}

// The cursor keys: Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del.
enum Nav { kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel, kCentre };

KeyAction NavKey(Nav nav, bool ctrl, bool alt) {
  // Plain scan codes, and the ones the PC gave with Ctrl (0: no text).
  static constexpr unsigned char kPlain[] = {k::kHome, k::kUp,  k::kPgUp, k::kLeft, k::kRight, k::kEnd,
                                             k::kDown, k::kPgDn, k::kIns, k::kDel,  0};
  static constexpr unsigned char kCtrl[] = {k::kCtrlHome, 0, k::kCtrlPgUp, k::kCtrlLeft, k::kCtrlRight, k::kCtrlEnd,
                                            0,            k::kCtrlPgDn, 0, 0, 0};
  if (alt) return NoText();
  const unsigned char scan = ctrl ? kCtrl[nav] : kPlain[nav];
  return scan ? Ext(scan) : NoText();
}

// The codes the PC gave for keys with modifiers that have no name of their own.
constexpr char kCtrlBackspace = 127;
constexpr char kCtrlBackslash = 28, kCtrlCloseBracket = 29, kCtrl6 = 30, kCtrlMinus = 31;
constexpr unsigned char kShiftTab = 15, kCtrl2 = 3, kCtrlPrintScreen = 114, kAltDigit1 = 120;

// The PC's function keys with the modifiers in the order its keyboard
// routine looked at them: Alt, then Ctrl, then Shift. With each modifier
// F1 to F10 have a run of ten codes, F11 and F12 a pair.
constexpr unsigned char kShiftF1 = 84, kCtrlF1 = 94, kAltF1 = 104;
constexpr unsigned char kShiftF11 = 135, kCtrlF11 = 137, kAltF11 = 139;

KeyAction FunctionKey(int index, bool shift, bool ctrl, bool alt) {
  if (index < 10) {
    const unsigned char first = alt ? kAltF1 : ctrl ? kCtrlF1 : shift ? kShiftF1 : k::kF1;
    return Ext(first + index);
  }
  const unsigned char first = alt ? kAltF11 : ctrl ? kCtrlF11 : shift ? kShiftF11 : k::kF11;
  return Ext(first + index - 10);
}

// Decodes one UTF-8 character at `i`; malformed bytes come back as -1.
long NextCodePoint(std::string_view s, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra = 0;
  long cp = 0;
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    return -1;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

}  // namespace

KeyAction MapKeyDown(int scancode, int keycode, int mod) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool left_alt = (mod & KMOD_LALT) != 0;
  // The right Alt is AltGr on many layouts; for characters the text input
  // settles which one it is (see AwaitText).
  const bool right_alt = (mod & KMOD_RALT) != 0 && !left_alt;
  const bool alt = left_alt || right_alt;
  const bool numlock = (mod & KMOD_NUM) != 0;

  switch (scancode) {
    // Shift, Ctrl and Alt alone are no keys; neither are the lock keys.
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI: case SDL_SCANCODE_MODE:
    case SDL_SCANCODE_CAPSLOCK: case SDL_SCANCODE_NUMLOCKCLEAR:
      return Nothing();
    // Scroll Lock gave the PC's programs no key either: the window takes it
    // for the bell, so no key the game reads is lost to it.
    case SDL_SCANCODE_SCROLLLOCK:
      return Special(KeyAction::kToggleMute);
    // Desktops often take Print Screen for themselves; the menu key, which
    // the PC never had, saves the picture too, so no key the game reads is
    // lost to it.
    case SDL_SCANCODE_APPLICATION:
      return Special(KeyAction::kScreenshot);
    default:
      break;
  }
  // Keys pressed with the desktop's own key belong to the desktop.
  if (mod & KMOD_GUI) return Nothing();

  switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      if (alt) return Special(KeyAction::kToggleFullscreen);
      return Char(ctrl ? k::kLineFeed : k::kEnter);
    case SDL_SCANCODE_ESCAPE:
      return alt ? NoText() : Char(k::kEsc);
    case SDL_SCANCODE_BACKSPACE:
      if (alt) return NoText();
      return Char(ctrl ? kCtrlBackspace : k::kBackspace);
    case SDL_SCANCODE_TAB:
      if (alt || ctrl) return NoText();
      return shift ? Ext(kShiftTab) : Char(k::kTab);
    case SDL_SCANCODE_PRINTSCREEN:
      if (ctrl) return Ext(kCtrlPrintScreen);
      if (alt) return NoText();  // SysRq
      return Special(KeyAction::kScreenshot);
    case SDL_SCANCODE_PAUSE:
      // As on the PC: Ctrl+Pause is Break, Pause alone holds the game.
      return ctrl ? Key(KeyEvent{KeyEvent::kBreak, {}}) : Special(KeyAction::kPause);
    case SDL_SCANCODE_MUTE:
    case SDL_SCANCODE_AUDIOMUTE:
      return Special(KeyAction::kToggleMute);
    case SDL_SCANCODE_CANCEL:  // what some systems call Ctrl+Break
      return Key(KeyEvent{KeyEvent::kBreak, {}});

    case SDL_SCANCODE_HOME: return NavKey(kHome, ctrl, alt);
    case SDL_SCANCODE_UP: return NavKey(kUp, ctrl, alt);
    case SDL_SCANCODE_PAGEUP: return NavKey(kPgUp, ctrl, alt);
    case SDL_SCANCODE_LEFT: return NavKey(kLeft, ctrl, alt);
    case SDL_SCANCODE_RIGHT: return NavKey(kRight, ctrl, alt);
    case SDL_SCANCODE_END: return NavKey(kEnd, ctrl, alt);
    case SDL_SCANCODE_DOWN: return NavKey(kDown, ctrl, alt);
    case SDL_SCANCODE_PAGEDOWN: return NavKey(kPgDn, ctrl, alt);
    case SDL_SCANCODE_INSERT: return NavKey(kIns, ctrl, alt);
    case SDL_SCANCODE_DELETE: return NavKey(kDel, ctrl, alt);

    case SDL_SCANCODE_KP_DIVIDE: case SDL_SCANCODE_KP_MULTIPLY:
    case SDL_SCANCODE_KP_MINUS: case SDL_SCANCODE_KP_PLUS:
      if (ctrl || alt) return NoText();
      return AwaitText(keycode, false, {});
    default:
      break;
  }

  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return FunctionKey(scancode - SDL_SCANCODE_F1, shift, ctrl, alt);

  // The keypad: digits with NumLock on (Shift turns it round, as on the PC),
  // otherwise the same cursor keys as the separate block.
  if ((scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) || scancode == SDL_SCANCODE_KP_PERIOD) {
    static constexpr Nav kPad[] = {kEnd, kDown, kPgDn, kLeft, kCentre, kRight, kHome, kUp, kPgUp, kIns, kDel};
    const Nav nav = kPad[scancode - SDL_SCANCODE_KP_1];
    if (!ctrl && !alt && numlock != shift) return AwaitText(keycode, false, {});
    return NavKey(nav, ctrl, alt);
  }

  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    const int letter = scancode - SDL_SCANCODE_A;
    const KeyAction alt_key = Ext(kLetterScan[letter]);
    if (left_alt) return alt_key;
    if (right_alt) return AwaitText(keycode, true, alt_key);
    if (ctrl) {
      // The layout's letter gives the control code; a key without a Latin
      // letter falls back to its position.
      const int code = keycode >= 'a' && keycode <= 'z' ? keycode - 'a' + 1 : letter + 1;
      return Char(code);
    }
    return AwaitText(keycode, false, {});
  }

  // The digit row with "-" and "=": Alt gives 120 to 131, and Ctrl only makes
  // the three control codes the PC had there (Ctrl+2 is the code-0 key 3).
  int row = -1;
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) row = scancode - SDL_SCANCODE_1;
  if (scancode == SDL_SCANCODE_MINUS) row = 10;
  if (scancode == SDL_SCANCODE_EQUALS) row = 11;
  if (row >= 0) {
    const KeyAction alt_key = Ext(kAltDigit1 + row);
    if (left_alt) return alt_key;
    if (right_alt) return AwaitText(keycode, true, alt_key);
    if (ctrl) {
      if (row == 1) return Ext(kCtrl2);
      if (row == 5) return Char(kCtrl6);
      if (row == 10) return Char(kCtrlMinus);
      return NoText();
    }
    return AwaitText(keycode, false, {});
  }

  if (IsCharKeycode(keycode)) {
    if (left_alt) return NoText();
    if (right_alt) return AwaitText(keycode, true, NoText());
    if (ctrl) {
      switch (keycode) {
        case '[': return Char(k::kEsc);
        case '\\': return Char(kCtrlBackslash);
        case ']': return Char(kCtrlCloseBracket);
        case ' ': return Char(' ');
        default: return NoText();
      }
    }
    return AwaitText(keycode, false, {});
  }
  return NoText();
}

std::vector<KeyEvent> MapTextInput(std::string_view utf8) {
  std::vector<KeyEvent> keys;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const long cp = NextCodePoint(utf8, i);
    if (cp < 1) continue;
    // The screen's characters are code page 437: an accented letter or a
    // sign the PC had is typed as its code there, so it shows as itself.
    if (const auto code = Cp437FromUnicode(static_cast<char32_t>(cp))) keys.push_back(KeyEvent::Char(*code));
  }
  return keys;
}

std::vector<KeyEvent> ResolveText(const KeyAction& press, std::string_view utf8) {
  if (press.alt_if_plain) {
    std::size_t i = 0;
    const long cp = utf8.empty() ? -1 : NextCodePoint(utf8, i);
    const bool single = i == utf8.size();
    const long plain = press.plain;
    const long upper = plain >= 'a' && plain <= 'z' ? plain - 'a' + 'A' : plain;
    if (single && (cp == plain || cp == upper)) return {press.key};
  }
  return MapTextInput(utf8);
}

void KeyTranslator::KeyDown(int scancode, int keycode, int mod, bool system_repeat, Clock::time_point now,
                            Output& out) {
  if (system_repeat) {
    accept_text_ = false;
    return;
  }
  EndOfEvents(out);
  const KeyAction action = MapKeyDown(scancode, keycode, mod);
  switch (action.kind) {
    case KeyAction::kNothing:
      return;
    case KeyAction::kKey:
      accept_text_ = false;
      out.keys.push_back(action.key);
      // The break is handled once, as the PC's break routine did.
      if (action.key.kind == KeyEvent::kBreak)
        held_.reset();
      else
        held_ = Held{scancode, {action.key}, now + kRepeatDelay};
      return;
    case KeyAction::kAwaitText:
      accept_text_ = true;
      pending_ = action;
      held_ = Held{scancode, {}, now + kRepeatDelay};
      return;
    case KeyAction::kScreenshot:
      accept_text_ = false;
      held_.reset();
      out.screenshot = true;
      return;
    case KeyAction::kToggleFullscreen:
      accept_text_ = false;
      held_.reset();
      out.toggle_fullscreen = true;
      return;
    case KeyAction::kPause:
      accept_text_ = false;
      held_.reset();
      out.pause = true;
      return;
    case KeyAction::kToggleMute:
      accept_text_ = false;
      held_.reset();
      out.toggle_mute = true;
      return;
  }
}

void KeyTranslator::KeyUp(int scancode) {
  if (held_ && held_->scancode == scancode) held_.reset();
  accept_text_ = true;
}

void KeyTranslator::TextInput(std::string_view utf8, Output& out) {
  if (!accept_text_) return;
  std::vector<KeyEvent> keys = pending_ ? ResolveText(*pending_, utf8) : MapTextInput(utf8);
  if (pending_ && held_ && held_->keys.empty()) held_->keys = keys;
  pending_.reset();
  out.keys.insert(out.keys.end(), keys.begin(), keys.end());
}

void KeyTranslator::FocusLost() {
  held_.reset();
  pending_.reset();
  accept_text_ = true;
}

void KeyTranslator::EndOfEvents(Output& out) {
  if (!pending_) return;
  const KeyAction press = *pending_;
  pending_.reset();
  // Without its text a printable key typed nothing, unless the right Alt
  // made it an Alt key.
  if (!press.alt_if_plain) return;
  if (held_ && held_->keys.empty()) held_->keys = {press.key};
  out.keys.push_back(press.key);
}

void KeyTranslator::Repeat(Clock::time_point now, Output& out) {
  if (!held_ || now < held_->next) return;
  out.keys.insert(out.keys.end(), held_->keys.begin(), held_->keys.end());
  held_->next = keys::RepeatAfter(held_->next, now);
}

std::optional<Clock::time_point> KeyTranslator::NextRepeat() const {
  if (!held_ || held_->keys.empty()) return std::nullopt;
  return held_->next;
}

}  // namespace platform
