// The PC keyboard's rules: every press as the PC's keyboard routine gave it, characters, extended keys and breaks.
#include "platform/input/pc_keyboard.h"

#include "platform/display/cp437.h"
#include "platform/values/texts_and_numbers.h"

namespace platform {

namespace {

namespace k = platform::keys;

// The codes the PC gave for keys with modifiers that have no name of their own.
constexpr char kCtrlBackspace = 127;
constexpr char kCtrlBackslash = 28, kCtrlCloseBracket = 29, kCtrl6 = 30, kCtrlMinus = 31;
constexpr unsigned char kShiftTab = 15, kCtrl2 = 3, kCtrlPrintScreen = 114, kAltDigit1 = 120;

// The PC's function keys with the modifiers in the order its keyboard
// routine looked at them: Alt, then Ctrl, then Shift. With each modifier
// F1 to F10 have a run of ten codes, F11 and F12 a pair.
constexpr unsigned char kCtrlF1 = 94, kAltF1 = 104;
constexpr unsigned char kShiftF11 = 135, kCtrlF11 = 137, kAltF11 = 139;

KeyAction Nothing() { return {}; }
KeyAction Key(KeyEvent key) { return {KeyAction::kKey, std::move(key)}; }
KeyAction Ext(int scan) { return Key(KeyEvent::Ext(static_cast<unsigned char>(scan))); }
KeyAction Char(int code) { return Key(KeyEvent::Char(static_cast<unsigned char>(code))); }
KeyAction NoText() { return Key(KeyEvent{KeyEvent::kNoText, {}}); }
KeyAction Break() { return Key(KeyEvent{KeyEvent::kBreak, {}}); }
KeyAction Request(KeyAction::Kind kind) { return {kind, {}}; }

// A key that types its character. With the right Alt held, `alt_key` is
// what it means if that Alt turns out to be a plain one, and `shifted` the
// key's character with Shift that such an Alt lets through.
KeyAction Types(bool right_alt = false, const KeyAction& alt_key = {}, int shifted = 0) {
  KeyAction a{KeyAction::kTypes, {}};
  if (right_alt) {
    a.alt_if_plain = true;
    a.key = alt_key.key;
    a.shifted = shifted;
  }
  return a;
}

// The PC's own characters with Shift on the keys that are no letters, by
// their place: the digit row with "-" and "=", then the signs.
constexpr char kShiftedDigitRow[] = "!@#$%^&*()_+";
int ShiftedSign(PcKey key) {
  switch (key) {
    case PcKey::kGrave: return '~';
    case PcKey::kLeftBracket: return '{';
    case PcKey::kRightBracket: return '}';
    case PcKey::kBackslash: case PcKey::kExtraBackslash: return '|';
    case PcKey::kSemicolon: return ':';
    case PcKey::kApostrophe: return '"';
    case PcKey::kComma: return '<';
    case PcKey::kPeriod: return '>';
    case PcKey::kSlash: return '?';
    default: return 0;
  }
}

int Index(PcKey key, PcKey first) { return static_cast<int>(key) - static_cast<int>(first); }
bool In(PcKey key, PcKey first, PcKey last) { return key >= first && key <= last; }

// The cursor block, Home to Del: the plain scan codes, and the ones the PC
// gave with Ctrl (0: no text).
constexpr unsigned char kNavPlain[] = {k::kHome, k::kUp, k::kPgUp, k::kLeft, k::kRight,
                                       k::kEnd,  k::kDown, k::kPgDn, k::kIns, k::kDel};
constexpr unsigned char kNavCtrl[] = {k::kCtrlHome, 0, k::kCtrlPgUp, k::kCtrlLeft, k::kCtrlRight,
                                      k::kCtrlEnd,  0, k::kCtrlPgDn, 0,            0};

// `nav` is the place in the cursor block, or -1 for the keypad's 5, which is none.
KeyAction NavKey(int nav, bool ctrl, bool alt) {
  if (alt || nav < 0) return NoText();
  const unsigned char scan = ctrl ? kNavCtrl[nav] : kNavPlain[nav];
  return scan ? Ext(scan) : NoText();
}

// The keypad's digits 1 to 9, 0 and its point, as the cursor block's keys.
constexpr int kPadNav[] = {5, 6, 7, 3, -1, 4, 0, 1, 2, 8, 9};

KeyAction FunctionKey(int index, bool shift, bool ctrl, bool alt) {
  if (index < 10) {
    const unsigned char first = alt ? kAltF1 : ctrl ? kCtrlF1 : shift ? k::kShiftF1 : k::kF1;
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
  for (int n = 0; n < extra; ++n) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

}  // namespace

KeyAction MapPcKey(const PcPress& press, PcRequests requests) {
  const PcKey key = press.key;
  const PcModifiers& m = press.mods;
  const bool shift = m.shift, ctrl = m.ctrl;
  // For keys without a character the right Alt is an Alt either way.
  const bool alt = m.alt || m.right_alt;
  const char32_t c = press.character;

  switch (key) {
    // Shift, Ctrl and Alt alone are no keys; neither are the lock keys.
    case PcKey::kNone: case PcKey::kLeftShift: case PcKey::kRightShift: case PcKey::kLeftCtrl:
    case PcKey::kRightCtrl: case PcKey::kLeftAlt: case PcKey::kRightAlt: case PcKey::kCapsLock:
    case PcKey::kNumLock:
      return Nothing();
    // Scroll Lock gave the PC's programs no key either: the window takes it
    // for the bell, so no key the game reads is lost to it.
    case PcKey::kScrollLock:
      return requests.mute ? Request(KeyAction::kToggleMute) : Nothing();
    // Desktops often take Print Screen for themselves; the menu key, which
    // the PC never had, saves the picture too, so no key the game reads is
    // lost to it.
    case PcKey::kMenu:
      return Request(KeyAction::kScreenshot);
    // A key the player chose for fullscreen is that alone, whatever is held.
    case PcKey::kFullscreen:
      return Request(KeyAction::kToggleFullscreen);
    default:
      break;
  }
  // Keys pressed with the desktop's own key belong to the desktop.
  if (m.system) return Nothing();
  // With AltGr the key types whatever the layout puts there.
  if (m.alt_graph && c) return Types();

  switch (key) {
    case PcKey::kEnter:
    case PcKey::kPadEnter:
      if (alt) return Request(KeyAction::kToggleFullscreen);
      return Char(ctrl ? k::kLineFeed : k::kEnter);
    case PcKey::kEsc:
      return alt ? NoText() : Char(k::kEsc);
    case PcKey::kBackspace:
      if (alt) return NoText();
      return Char(ctrl ? kCtrlBackspace : k::kBackspace);
    case PcKey::kTab:
      if (alt || ctrl) return NoText();
      return shift ? Ext(kShiftTab) : Char(k::kTab);
    case PcKey::kPrintScreen:
      if (ctrl) return Ext(kCtrlPrintScreen);
      if (alt) return NoText();  // SysRq
      return Request(KeyAction::kScreenshot);
    case PcKey::kPause:
      // As on the PC: Ctrl+Pause is Break, Pause alone holds the game.
      if (ctrl) return Break();
      return requests.pause ? Request(KeyAction::kPause) : NoText();
    case PcKey::kMute:
      return requests.mute ? Request(KeyAction::kToggleMute) : NoText();
    case PcKey::kBreak:
      return Break();
    case PcKey::kPadSlash: case PcKey::kPadStar: case PcKey::kPadMinus: case PcKey::kPadPlus:
      if (ctrl || alt) return NoText();
      return Types();
    default:
      break;
  }

  if (In(key, PcKey::kHome, PcKey::kDel)) return NavKey(Index(key, PcKey::kHome), ctrl, alt);
  if (In(key, PcKey::kF1, PcKey::kF12)) return FunctionKey(Index(key, PcKey::kF1), shift, ctrl, alt);

  // The keypad: digits with NumLock on (Shift turns it round, as on the PC),
  // otherwise the same cursor keys as the separate block. A digit types
  // itself, whatever text the system makes of it (none for Shift with
  // NumLock off); the point is the layout's, but where Shift turned it
  // round the system gives it no text either.
  if (In(key, PcKey::kPad1, PcKey::kPadPeriod)) {
    const int pad = Index(key, PcKey::kPad1);
    if (!ctrl && !alt && m.num_lock != shift) {
      if (key != PcKey::kPadPeriod) return Char(pad == 9 ? '0' : '1' + pad);
      return m.num_lock ? Types() : Char('.');
    }
    return NavKey(kPadNav[pad], ctrl, alt);
  }

  if (In(key, PcKey::kA, PcKey::kZ)) {
    const int letter = Index(key, PcKey::kA);
    const KeyAction alt_key = Ext(k::kLetterScan[letter]);
    if (m.alt) return alt_key;
    if (m.right_alt) return Types(true, alt_key);
    if (ctrl) {
      // The layout's letter gives the control code; a key without a Latin
      // letter falls back to its place.
      if (c >= 'a' && c <= 'z') return Char(static_cast<int>(c - 'a' + 1));
      if (c >= 'A' && c <= 'Z') return Char(static_cast<int>(c - 'A' + 1));
      return Char(letter + 1);
    }
    return Types();
  }

  // The digit row with "-" and "=": Alt gives 120 to 131, and Ctrl only makes
  // the three control codes the PC had there (Ctrl+2 is the code-0 key 3).
  if (In(key, PcKey::kDigit1, PcKey::kEquals)) {
    const int row = Index(key, PcKey::kDigit1);
    const KeyAction alt_key = Ext(kAltDigit1 + row);
    if (m.alt) return alt_key;
    if (m.right_alt) return Types(true, alt_key, shift ? kShiftedDigitRow[row] : 0);
    if (ctrl) {
      if (row == 1) return Ext(kCtrl2);
      if (row == 5) return Char(kCtrl6);
      if (row == 10) return Char(kCtrlMinus);
      return NoText();
    }
    return Types();
  }

  // The space bar is a space with Ctrl and with Alt too.
  if (key == PcKey::kSpace) {
    if (ctrl || m.alt) return Char(' ');
    if (m.right_alt) return Types(true, Char(' '));
    return Types();
  }

  // Every other key: what the layout puts on it, if anything. With Ctrl the
  // bracket and backslash keys give their control codes with Shift as well
  // (a port may bring the character Shift made of them).
  if (!c) return NoText();
  if (m.alt) return NoText();
  if (m.right_alt) return Types(true, NoText(), shift ? ShiftedSign(key) : 0);
  if (ctrl) {
    switch (c) {
      case '[': case '{': return Char(k::kEsc);
      case '\\': case '|': return Char(kCtrlBackslash);
      case ']': case '}': return Char(kCtrlCloseBracket);
      case ' ': return Char(' ');
      default: return NoText();
    }
  }
  return Types();
}

KeyAction TypedKey(char32_t character) {
  // The screen's characters are code page 437: an accented letter or a
  // sign the PC had is typed as its code there, so it shows as itself.
  if (const auto code = Cp437FromUnicode(character)) return Char(*code);
  return Nothing();
}

KeyAction WithCharacter(const KeyAction& action, char32_t character) {
  if (action.kind != KeyAction::kTypes) return action;
  return character ? TypedKey(character) : NoText();
}

std::vector<KeyEvent> MapTextInput(std::string_view utf8) {
  std::vector<KeyEvent> keys;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const long cp = NextCodePoint(utf8, i);
    if (cp < 1) continue;
    const KeyAction typed = TypedKey(static_cast<char32_t>(cp));
    if (typed.kind == KeyAction::kKey) keys.push_back(typed.key);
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
    const bool shifted = press.shifted != 0 && cp == press.shifted;
    if (single && (cp == plain || cp == upper || shifted)) return {press.key};
  }
  return MapTextInput(utf8);
}

void Collect(const KeyAction& action, KeyOutput& out) {
  switch (action.kind) {
    case KeyAction::kKey: out.keys.push_back(action.key); return;
    case KeyAction::kScreenshot: out.screenshot = true; return;
    case KeyAction::kToggleFullscreen: out.toggle_fullscreen = true; return;
    case KeyAction::kPause: out.pause = true; return;
    case KeyAction::kToggleMute: out.toggle_mute = true; return;
    case KeyAction::kNothing:
    case KeyAction::kTypes: return;
  }
}

std::optional<PcKey> BindableKey(std::string_view name) {
  for (const PcKeyName& k : kBindableKeys)
    if (SameLetters(k.name, name)) return k.key;
  return std::nullopt;
}

bool TypesItself(PcKey key) {
  return In(key, PcKey::kA, PcKey::kZ) || In(key, PcKey::kDigit1, PcKey::kDigit0) ||
         In(key, PcKey::kPad1, PcKey::kPad0) || key == PcKey::kSpace;
}

bool BindingActs(PcKey own, PcKey bound, bool line_read) {
  if (!line_read) return true;
  if (TypesItself(own)) return false;
  for (const PcKeyName& k : kWindowKeys)
    if (k.key == bound) return true;
  return false;
}

std::string BindableKeyNames() {
  std::string names;
  for (const PcKeyName& k : kBindableKeys) names += (names.empty() ? "" : ", ") + std::string(k.name);
  return names;
}

}  // namespace platform
