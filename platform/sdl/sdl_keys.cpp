// The window's keys: SDL's scan codes as the PC's keys, its modifiers and text input, onto the one PC keyboard.
#include "platform/sdl/sdl_keys.h"

#include <SDL.h>

#include <array>

namespace platform {

namespace {

// Key events travel from a scan code to a PC key, then with the modifiers to an action, and then
// to the output queue. A fixed table is expanded once into an array indexed by scan code, and the
// player's bindings are searched ahead of it. A press that types a character waits in `pending_`
// until its text input settles it, or `EndOfEvents` does when none came. `accept_text_` decides
// whether arriving text still counts, and `held_` is told what each press produced so that it can
// repeat it.
struct Row {
  SDL_Scancode scancode;
  PcKey key;
};

// SDL's scan codes of the PC's keys. A scan code not here is a key the PC
// did not have (PcKey::kOther): what its key code types, if anything.
constexpr Row kRows[] = {
    {SDL_SCANCODE_A, PcKey::kA}, {SDL_SCANCODE_B, PcKey::kB}, {SDL_SCANCODE_C, PcKey::kC},
    {SDL_SCANCODE_D, PcKey::kD}, {SDL_SCANCODE_E, PcKey::kE}, {SDL_SCANCODE_F, PcKey::kF},
    {SDL_SCANCODE_G, PcKey::kG}, {SDL_SCANCODE_H, PcKey::kH}, {SDL_SCANCODE_I, PcKey::kI},
    {SDL_SCANCODE_J, PcKey::kJ}, {SDL_SCANCODE_K, PcKey::kK}, {SDL_SCANCODE_L, PcKey::kL},
    {SDL_SCANCODE_M, PcKey::kM}, {SDL_SCANCODE_N, PcKey::kN}, {SDL_SCANCODE_O, PcKey::kO},
    {SDL_SCANCODE_P, PcKey::kP}, {SDL_SCANCODE_Q, PcKey::kQ}, {SDL_SCANCODE_R, PcKey::kR},
    {SDL_SCANCODE_S, PcKey::kS}, {SDL_SCANCODE_T, PcKey::kT}, {SDL_SCANCODE_U, PcKey::kU},
    {SDL_SCANCODE_V, PcKey::kV}, {SDL_SCANCODE_W, PcKey::kW}, {SDL_SCANCODE_X, PcKey::kX},
    {SDL_SCANCODE_Y, PcKey::kY}, {SDL_SCANCODE_Z, PcKey::kZ},
    {SDL_SCANCODE_1, PcKey::kDigit1}, {SDL_SCANCODE_2, PcKey::kDigit2}, {SDL_SCANCODE_3, PcKey::kDigit3},
    {SDL_SCANCODE_4, PcKey::kDigit4}, {SDL_SCANCODE_5, PcKey::kDigit5}, {SDL_SCANCODE_6, PcKey::kDigit6},
    {SDL_SCANCODE_7, PcKey::kDigit7}, {SDL_SCANCODE_8, PcKey::kDigit8}, {SDL_SCANCODE_9, PcKey::kDigit9},
    {SDL_SCANCODE_0, PcKey::kDigit0}, {SDL_SCANCODE_MINUS, PcKey::kMinus}, {SDL_SCANCODE_EQUALS, PcKey::kEquals},
    {SDL_SCANCODE_GRAVE, PcKey::kGrave}, {SDL_SCANCODE_LEFTBRACKET, PcKey::kLeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, PcKey::kRightBracket}, {SDL_SCANCODE_BACKSLASH, PcKey::kBackslash},
    {SDL_SCANCODE_NONUSHASH, PcKey::kBackslash}, {SDL_SCANCODE_SEMICOLON, PcKey::kSemicolon},
    {SDL_SCANCODE_APOSTROPHE, PcKey::kApostrophe}, {SDL_SCANCODE_COMMA, PcKey::kComma},
    {SDL_SCANCODE_PERIOD, PcKey::kPeriod}, {SDL_SCANCODE_SLASH, PcKey::kSlash}, {SDL_SCANCODE_SPACE, PcKey::kSpace},
    {SDL_SCANCODE_NONUSBACKSLASH, PcKey::kExtraBackslash},
    {SDL_SCANCODE_RETURN, PcKey::kEnter}, {SDL_SCANCODE_ESCAPE, PcKey::kEsc},
    {SDL_SCANCODE_BACKSPACE, PcKey::kBackspace}, {SDL_SCANCODE_TAB, PcKey::kTab},
    {SDL_SCANCODE_F1, PcKey::kF1}, {SDL_SCANCODE_F2, PcKey::kF2}, {SDL_SCANCODE_F3, PcKey::kF3},
    {SDL_SCANCODE_F4, PcKey::kF4}, {SDL_SCANCODE_F5, PcKey::kF5}, {SDL_SCANCODE_F6, PcKey::kF6},
    {SDL_SCANCODE_F7, PcKey::kF7}, {SDL_SCANCODE_F8, PcKey::kF8}, {SDL_SCANCODE_F9, PcKey::kF9},
    {SDL_SCANCODE_F10, PcKey::kF10}, {SDL_SCANCODE_F11, PcKey::kF11}, {SDL_SCANCODE_F12, PcKey::kF12},
    {SDL_SCANCODE_HOME, PcKey::kHome}, {SDL_SCANCODE_UP, PcKey::kUp}, {SDL_SCANCODE_PAGEUP, PcKey::kPgUp},
    {SDL_SCANCODE_LEFT, PcKey::kLeft}, {SDL_SCANCODE_RIGHT, PcKey::kRight}, {SDL_SCANCODE_END, PcKey::kEnd},
    {SDL_SCANCODE_DOWN, PcKey::kDown}, {SDL_SCANCODE_PAGEDOWN, PcKey::kPgDn},
    {SDL_SCANCODE_INSERT, PcKey::kIns}, {SDL_SCANCODE_DELETE, PcKey::kDel},
    {SDL_SCANCODE_KP_1, PcKey::kPad1}, {SDL_SCANCODE_KP_2, PcKey::kPad2}, {SDL_SCANCODE_KP_3, PcKey::kPad3},
    {SDL_SCANCODE_KP_4, PcKey::kPad4}, {SDL_SCANCODE_KP_5, PcKey::kPad5}, {SDL_SCANCODE_KP_6, PcKey::kPad6},
    {SDL_SCANCODE_KP_7, PcKey::kPad7}, {SDL_SCANCODE_KP_8, PcKey::kPad8}, {SDL_SCANCODE_KP_9, PcKey::kPad9},
    {SDL_SCANCODE_KP_0, PcKey::kPad0}, {SDL_SCANCODE_KP_PERIOD, PcKey::kPadPeriod},
    {SDL_SCANCODE_KP_DIVIDE, PcKey::kPadSlash}, {SDL_SCANCODE_KP_MULTIPLY, PcKey::kPadStar},
    {SDL_SCANCODE_KP_MINUS, PcKey::kPadMinus}, {SDL_SCANCODE_KP_PLUS, PcKey::kPadPlus},
    {SDL_SCANCODE_KP_ENTER, PcKey::kPadEnter},
    {SDL_SCANCODE_LSHIFT, PcKey::kLeftShift}, {SDL_SCANCODE_RSHIFT, PcKey::kRightShift},
    {SDL_SCANCODE_LCTRL, PcKey::kLeftCtrl}, {SDL_SCANCODE_RCTRL, PcKey::kRightCtrl},
    {SDL_SCANCODE_LALT, PcKey::kLeftAlt}, {SDL_SCANCODE_RALT, PcKey::kRightAlt},
    {SDL_SCANCODE_CAPSLOCK, PcKey::kCapsLock}, {SDL_SCANCODE_NUMLOCKCLEAR, PcKey::kNumLock},
    {SDL_SCANCODE_SCROLLLOCK, PcKey::kScrollLock},
    // The desktop's own keys, and the layout switch some systems report.
    {SDL_SCANCODE_LGUI, PcKey::kNone}, {SDL_SCANCODE_RGUI, PcKey::kNone}, {SDL_SCANCODE_MODE, PcKey::kNone},
    {SDL_SCANCODE_PRINTSCREEN, PcKey::kPrintScreen}, {SDL_SCANCODE_PAUSE, PcKey::kPause},
    {SDL_SCANCODE_CANCEL, PcKey::kBreak},  // what some systems call Ctrl+Break
    {SDL_SCANCODE_APPLICATION, PcKey::kMenu},
    {SDL_SCANCODE_MUTE, PcKey::kMute}, {SDL_SCANCODE_AUDIOMUTE, PcKey::kMute},
};

// Built at compile time, so a lookup is one array access. The fill comes first because a
// value-initialised entry would be the enum's zero value, not `kOther`. If two rows name the same
// scan code, the later one stands.
constexpr std::array<PcKey, SDL_NUM_SCANCODES> kByScancode = [] {
  std::array<PcKey, SDL_NUM_SCANCODES> table{};
  table.fill(PcKey::kOther);
  for (const Row& row : kRows) table[row.scancode] = row.key;
  return table;
}();

// A key code that is a character of the layout (not a key without one).
bool IsCharKeycode(int keycode) {
  // Enter (13), Esc (27), Backspace (8) and Tab (9) fall below 32, and Delete is 127. Keys without
  // a character, such as F1 or the arrows, carry SDL's mask bit.
  return keycode >= 32 && keycode != 127 && (keycode & SDLK_SCANCODE_MASK) == 0;
}

// The modifier bit a modifier key sets in the state of its own press.
int OwnModifier(int scancode) {
  // Zero for a key that is no modifier, so clearing its bits from a state changes nothing.
  switch (scancode) {
    case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
    case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
    case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
    case SDL_SCANCODE_LALT: return KMOD_LALT;
    case SDL_SCANCODE_RALT: return KMOD_RALT;
    case SDL_SCANCODE_LGUI: return KMOD_LGUI;
    case SDL_SCANCODE_RGUI: return KMOD_RGUI;
    default: return 0;
  }
}

// Left and right count alike for Shift, Ctrl and the system key, but the two Alts stay apart. With
// both Alts held only `alt` is set, so the left one wins.
PcModifiers Modifiers(int mod) {
  PcModifiers m;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.alt = (mod & KMOD_LALT) != 0;
  // The right Alt is AltGr on many layouts; for characters the text input
  // settles which one it is.
  m.right_alt = (mod & KMOD_RALT) != 0 && !m.alt;
  m.system = (mod & KMOD_GUI) != 0;
  m.num_lock = (mod & KMOD_NUM) != 0;
  return m;
}

}  // namespace

PcKey PcKeyOfScancode(int scancode) {
  // The number indexes the array directly, so anything outside it has to be turned away here.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return PcKey::kOther;
  return kByScancode[scancode];
}

KeyAction MapKeyDown(int scancode, int keycode, int mod) {
  // Passing the table's own key makes the comparison in the longer overload equal, so the modifier
  // state goes through whole.
  return MapKeyDown(scancode, keycode, mod, PcKeyOfScancode(scancode));
}

KeyAction MapKeyDown(int scancode, int keycode, int mod, PcKey key) {
  // A Ctrl key the player made Up is an Up press, not Ctrl+Up.
  if (key != PcKeyOfScancode(scancode)) mod &= ~OwnModifier(scancode);
  // With left Ctrl bound to Up, its press arrives with `KMOD_LCTRL` set; that bit is gone by now,
  // so `ctrl` is false unless the right Ctrl is held too. A key code that is no character goes in
  // as zero.
  const PcPress press{key, Modifiers(mod), IsCharKeycode(keycode) ? static_cast<char32_t>(keycode) : U'\0'};
  KeyAction action = MapPcKey(press);
  // The layout's key code stays with the action, so it is still at hand when the text input is
  // resolved later.
  if (action.kind == KeyAction::kTypes) action.plain = keycode;
  return action;
}

std::optional<int> ScancodeOfName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  // A `string_view` need not end in a zero, which SDL's C call requires, hence the copy.
  const SDL_Scancode scancode = SDL_GetScancodeFromName(std::string(name).c_str());
  if (scancode == SDL_SCANCODE_UNKNOWN) return std::nullopt;
  return static_cast<int>(scancode);
}

std::string NameOfScancode(int scancode) {
  // An empty string for a number out of range, the same as SDL gives for a key it has no name for.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return {};
  return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
}

PcKey KeyTranslator::KeyOf(int scancode, bool line_read) const {
  const PcKey own = PcKeyOfScancode(scancode);
  for (auto row = bindings_.rbegin(); row != bindings_.rend(); ++row)
    if (row->scancode == scancode) return BindingActs(own, row->key, line_read) ? row->key : own;
  return own;
}

KeyAction KeyTranslator::Map(int scancode, int keycode, int mod, bool line_read) const {
  // The system may give a modifier held as a bound key as either side's:
  // its kind is left out, unless a key of that kind held as itself has it.
  int bound = 0;
  for (const int kind : {KMOD_SHIFT, KMOD_CTRL, KMOD_ALT, KMOD_GUI})
    if ((bound_modifiers_ & kind) != 0 && (own_modifiers_ & kind) == 0) bound |= kind;
  const int own_mod = mod & ~bound;
  KeyAction action = MapKeyDown(scancode, keycode, own_mod, KeyOf(scancode, line_read));
  // The system's text counts the bound modifier (a capital for a bound
  // Shift, none for a bound Ctrl): the key types its own character instead.
  // A letter takes its case from the Shift and Caps Lock still in force; a
  // sign with a Shift still held keeps the system's text, which is right.
  const bool letter = keycode >= 'a' && keycode <= 'z';
  if ((mod & bound) != 0 && action.kind == KeyAction::kTypes && !action.alt_if_plain &&
      IsCharKeycode(keycode) && (letter || (own_mod & KMOD_SHIFT) == 0)) {
    const bool capital = letter && (((own_mod & KMOD_SHIFT) != 0) != ((own_mod & KMOD_CAPS) != 0));
    action = WithCharacter(action, static_cast<char32_t>(capital ? keycode - 'a' + 'A' : keycode));
  }
  return action;
}

void KeyTranslator::KeyDown(int scancode, int keycode, int mod, bool system_repeat, Clock::time_point now,
                            Output& out, bool line_read) {
  if (system_repeat) {
    accept_text_ = false;
    return;
  }
  EndOfEvents(out);
  if (KeyOf(scancode, line_read) != PcKeyOfScancode(scancode))
    bound_modifiers_ |= OwnModifier(scancode);
  else
    own_modifiers_ |= OwnModifier(scancode);
  const KeyAction action = Map(scancode, keycode, mod, line_read);
  if (action.kind == KeyAction::kNothing) return;
  accept_text_ = action.kind == KeyAction::kTypes;
  if (action.kind == KeyAction::kTypes) pending_ = action;
  held_.Press(scancode, action, now);
  Collect(action, out);
}

void KeyTranslator::KeyUp(int scancode) {
  held_.Release(scancode);
  bound_modifiers_ &= ~OwnModifier(scancode);
  own_modifiers_ &= ~OwnModifier(scancode);
  accept_text_ = true;
}

void KeyTranslator::TextInput(std::string_view utf8, Output& out) {
  if (!accept_text_) return;
  // Text with a waiting press is resolved against that press; text without one is mapped by itself
  // and gives `held_` nothing to repeat. Since the press is then cleared, a second text event
  // takes the other way.
  const std::vector<KeyEvent> keys = pending_ ? ResolveText(*pending_, utf8) : MapTextInput(utf8);
  if (pending_) held_.Types(keys);
  pending_.reset();
  out.keys.insert(out.keys.end(), keys.begin(), keys.end());
}

void KeyTranslator::FocusLost() {
  held_.Stop();
  bound_modifiers_ = 0;
  own_modifiers_ = 0;
  pending_.reset();
  accept_text_ = true;
}

void KeyTranslator::EndOfEvents(Output& out) {
  if (!pending_) return;
  // Copied out before the reset, because the press is still read below.
  const KeyAction press = *pending_;
  pending_.reset();
  // Without its text a printable key typed nothing, unless the right Alt
  // made it an Alt key.
  if (!press.alt_if_plain) return;
  // The repeat has to learn the key as well, or holding it would have nothing settled to send
  // again.
  held_.Types({press.key});
  out.keys.push_back(press.key);
}

}  // namespace platform
