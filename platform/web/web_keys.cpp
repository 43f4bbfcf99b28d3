// The page's key presses as the PC keyboard gave them: characters, extended keys and breaks.
#include "platform/web/web_keys.h"

#include <algorithm>
#include <iterator>

#include "platform/display/cp437.h"
#include "platform/input/pc_keys.h"

namespace platform::web {

namespace {

namespace k = platform::keys;

// Where the PC put the function keys with a modifier: F1 to F10 with Shift,
// Ctrl and Alt from 84, 94 and 104; F11 and F12 from 135, 137 and 139.
constexpr int kCtrlF1 = 94, kAltF1 = 104;
constexpr int kShiftF11 = 135, kCtrlF11 = 137, kAltF11 = 139;
// Alt with the digit row 1 to 0, "-" and "=".
constexpr int kAltDigit1 = 120;
// Ctrl+2 gives code 0 and 3; Ctrl+6 and Ctrl+- give codes 30 and 31.
constexpr int kCtrl2 = 3, kCtrl6 = 30, kCtrlMinus = 31;
// Shift+Tab and Ctrl+Print Screen.
constexpr int kShiftTab = 15, kCtrlPrintScreen = 114;

KeyAction Nothing() { return {}; }
KeyAction Key(KeyEvent key) { return {KeyAction::kKey, std::move(key)}; }
KeyAction Ext(int scan) { return Key(KeyEvent::Ext(static_cast<unsigned char>(scan))); }
KeyAction Char(int code) { return Key(KeyEvent::Char(static_cast<unsigned char>(code))); }
KeyAction NoText() { return Key(KeyEvent{KeyEvent::kNoText, {}}); }
KeyAction Break() { return Key(KeyEvent{KeyEvent::kBreak, {}}); }

// The cursor keys: their plain scan codes and the ones the PC gave with Ctrl (0: no text).
struct NavKey {
  const char* name;
  std::uint8_t plain;
  std::uint8_t with_ctrl;
};
constexpr NavKey kNavKeys[] = {
    {"Home", k::kHome, k::kCtrlHome},   {"ArrowUp", k::kUp, 0},         {"PageUp", k::kPgUp, k::kCtrlPgUp},
    {"ArrowLeft", k::kLeft, k::kCtrlLeft}, {"ArrowRight", k::kRight, k::kCtrlRight}, {"End", k::kEnd, k::kCtrlEnd},
    {"ArrowDown", k::kDown, 0},         {"PageDown", k::kPgDn, k::kCtrlPgDn}, {"Insert", k::kIns, 0},
    {"Delete", k::kDel, 0},
};

// The PC's function keys with the modifiers in the order its keyboard
// routine looked at them: Alt, then Ctrl, then Shift.
KeyAction FunctionKey(int index, const DomKey& p) {
  if (index < 10) {
    if (p.alt) return Ext(kAltF1 + index);
    if (p.ctrl) return Ext(kCtrlF1 + index);
    if (p.shift) return Ext(k::kShiftF1 + index);
    return Ext(k::kF1 + index);
  }
  const int j = index - 10;
  if (p.alt) return Ext(kAltF11 + j);
  if (p.ctrl) return Ext(kCtrlF11 + j);
  if (p.shift) return Ext(kShiftF11 + j);
  return Ext(k::kF11 + j);
}

// "F1" to "F12": 0 to 11; anything else -1.
int FunctionIndex(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return -1;
  int n = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 12 ? n - 1 : -1;
}

// "KeyA" to "KeyZ": 0 to 25; anything else -1.
int LetterIndex(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') return code[3] - 'A';
  return -1;
}

// The digit row with "-" and "=": 0 to 11; anything else -1.
int DigitRowIndex(std::string_view code) {
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
    return code[5] == '0' ? 9 : code[5] - '1';
  if (code == "Minus") return 10;
  if (code == "Equal") return 11;
  return -1;
}

// A key that types its character: as its code page 437 code, or nothing
// when the PC did not have it.
KeyAction Typed(char32_t character) {
  if (const auto code = Cp437FromUnicode(character)) return Char(*code);
  return Nothing();
}

}  // namespace

KeyAction MapDomKey(const DomKey& p) {
  const std::string_view key = p.key;
  // Shift, Ctrl and Alt alone are no keys; neither are the lock keys, nor
  // the keys of an input method or a dead key still composing.
  static constexpr std::string_view kNoKeys[] = {"Shift", "Control", "Alt", "AltGraph", "Meta", "OS",
                                                 "CapsLock", "NumLock", "ScrollLock", "Dead", "Process",
                                                 "Unidentified", "Fn", "Hyper", "Super", "ContextMenu"};
  if (key.empty() || std::find(std::begin(kNoKeys), std::end(kNoKeys), key) != std::end(kNoKeys)) return Nothing();
  // Keys pressed with the desktop's own key belong to the desktop.
  if (p.meta) return Nothing();
  // With AltGr the key types whatever the layout puts there.
  if (p.alt_graph && p.character) return Typed(p.character);
  const bool ctrl = p.ctrl;
  const bool alt = p.alt;

  if (key == "Enter") {
    if (alt) return {KeyAction::kToggleFullscreen, {}};
    return Char(ctrl ? k::kLineFeed : k::kEnter);
  }
  if (key == "Escape") return alt ? NoText() : Char(k::kEsc);
  if (key == "Backspace") {
    if (alt) return NoText();
    return Char(ctrl ? 127 : k::kBackspace);
  }
  if (key == "Tab") {
    if (alt || ctrl) return NoText();
    return p.shift ? Ext(kShiftTab) : Char(k::kTab);
  }
  if (key == "PrintScreen") {
    if (ctrl) return Ext(kCtrlPrintScreen);
    if (alt) return NoText();  // SysRq
    return {KeyAction::kScreenshot, {}};
  }
  if (key == "Pause") return ctrl ? Break() : NoText();
  if (key == "Cancel") return Break();  // what the browser calls Ctrl+Break
  // The keypad's cursor keys come here by their meaning too: with NumLock on
  // the browser reports the digit, with it off (or Shift held) the cursor key.
  for (const NavKey& nav : kNavKeys) {
    if (key != nav.name) continue;
    if (alt) return NoText();
    const int scan = ctrl ? nav.with_ctrl : nav.plain;
    return scan ? Ext(scan) : NoText();
  }
  if (const int f = FunctionIndex(key); f >= 0) return FunctionKey(f, p);

  if (const int letter = LetterIndex(p.code); letter >= 0) {
    if (alt) return Ext(k::kLetterScan[letter]);
    if (ctrl) {
      // The layout's letter gives the control code; a key without a Latin
      // letter falls back to its place.
      const char32_t c = p.character;
      if (c >= 'a' && c <= 'z') return Char(static_cast<int>(c - 'a' + 1));
      if (c >= 'A' && c <= 'Z') return Char(static_cast<int>(c - 'A' + 1));
      return Char(letter + 1);
    }
    return p.character ? Typed(p.character) : NoText();
  }
  if (const int row = DigitRowIndex(p.code); row >= 0 && (alt || ctrl)) {
    if (alt) return Ext(kAltDigit1 + row);
    if (row == 1) return Ext(kCtrl2);
    if (row == 5) return Char(kCtrl6);
    if (row == 10) return Char(kCtrlMinus);
    return NoText();
  }
  if (p.character) {
    if (alt) return NoText();
    if (ctrl) {
      switch (p.character) {
        case '[': return Char(k::kEsc);
        case '\\': return Char(28);
        case ']': return Char(29);
        case ' ': return Char(' ');
        default: return NoText();
      }
    }
    return Typed(p.character);
  }
  return NoText();
}

void Typematic::Press(std::string code, KeyEvent key, Clock::time_point now) {
  held_ = Held{std::move(code), std::move(key), now + k::kRepeatDelay};
}

void Typematic::Release(std::string_view code) {
  if (held_ && held_->code == code) held_.reset();
}

std::optional<KeyEvent> Typematic::Due(Clock::time_point now) {
  if (!held_ || now < held_->next) return std::nullopt;
  held_->next = keys::RepeatAfter(held_->next, now);
  return held_->key;
}

std::optional<Clock::time_point> Typematic::Next() const {
  if (!held_) return std::nullopt;
  return held_->next;
}

}  // namespace platform::web
