// The page's keys: the browser's key names as the PC's keys, onto the one PC keyboard.
#include "platform/web/web_keys.h"

#include <string_view>

#include "platform/input/gamepad.h"

namespace platform::web {

namespace {

struct Row {
  std::string_view name;
  PcKey key;
};

// The keys the browser names by their meaning (`key`).
constexpr Row kByName[] = {
    {"Enter", PcKey::kEnter}, {"Escape", PcKey::kEsc}, {"Backspace", PcKey::kBackspace}, {"Tab", PcKey::kTab},
    {"PrintScreen", PcKey::kPrintScreen}, {"Pause", PcKey::kPause},
    {"Cancel", PcKey::kBreak},  // what the browser calls Ctrl+Break
    {"Home", PcKey::kHome}, {"ArrowUp", PcKey::kUp}, {"PageUp", PcKey::kPgUp}, {"ArrowLeft", PcKey::kLeft},
    {"ArrowRight", PcKey::kRight}, {"End", PcKey::kEnd}, {"ArrowDown", PcKey::kDown},
    {"PageDown", PcKey::kPgDn}, {"Insert", PcKey::kIns}, {"Delete", PcKey::kDel},
    {"F1", PcKey::kF1}, {"F2", PcKey::kF2}, {"F3", PcKey::kF3}, {"F4", PcKey::kF4}, {"F5", PcKey::kF5},
    {"F6", PcKey::kF6}, {"F7", PcKey::kF7}, {"F8", PcKey::kF8}, {"F9", PcKey::kF9}, {"F10", PcKey::kF10},
    {"F11", PcKey::kF11}, {"F12", PcKey::kF12},
    // The names do not tell the left modifier from the right; the rules do not either.
    {"Shift", PcKey::kLeftShift}, {"Control", PcKey::kLeftCtrl}, {"Alt", PcKey::kLeftAlt},
    {"AltGraph", PcKey::kRightAlt}, {"CapsLock", PcKey::kCapsLock}, {"NumLock", PcKey::kNumLock},
    {"ScrollLock", PcKey::kScrollLock},
    // The desktop's own keys, the browser's menu key, and the keys of an
    // input method or a dead key still composing.
    {"Meta", PcKey::kNone}, {"OS", PcKey::kNone}, {"Hyper", PcKey::kNone}, {"Super", PcKey::kNone},
    {"Fn", PcKey::kNone}, {"ContextMenu", PcKey::kNone}, {"Dead", PcKey::kNone}, {"Process", PcKey::kNone},
    {"Unidentified", PcKey::kNone},
};

// The keys the rules know by their place (`code`): the letters and the digit row.
constexpr Row kByCode[] = {
    {"KeyA", PcKey::kA}, {"KeyB", PcKey::kB}, {"KeyC", PcKey::kC}, {"KeyD", PcKey::kD}, {"KeyE", PcKey::kE},
    {"KeyF", PcKey::kF}, {"KeyG", PcKey::kG}, {"KeyH", PcKey::kH}, {"KeyI", PcKey::kI}, {"KeyJ", PcKey::kJ},
    {"KeyK", PcKey::kK}, {"KeyL", PcKey::kL}, {"KeyM", PcKey::kM}, {"KeyN", PcKey::kN}, {"KeyO", PcKey::kO},
    {"KeyP", PcKey::kP}, {"KeyQ", PcKey::kQ}, {"KeyR", PcKey::kR}, {"KeyS", PcKey::kS}, {"KeyT", PcKey::kT},
    {"KeyU", PcKey::kU}, {"KeyV", PcKey::kV}, {"KeyW", PcKey::kW}, {"KeyX", PcKey::kX}, {"KeyY", PcKey::kY},
    {"KeyZ", PcKey::kZ},
    {"Digit1", PcKey::kDigit1}, {"Digit2", PcKey::kDigit2}, {"Digit3", PcKey::kDigit3},
    {"Digit4", PcKey::kDigit4}, {"Digit5", PcKey::kDigit5}, {"Digit6", PcKey::kDigit6},
    {"Digit7", PcKey::kDigit7}, {"Digit8", PcKey::kDigit8}, {"Digit9", PcKey::kDigit9},
    {"Digit0", PcKey::kDigit0}, {"Minus", PcKey::kMinus}, {"Equal", PcKey::kEquals}, {"Space", PcKey::kSpace},
};

// The keypad, by its place before its meaning: the browser names its keys
// by what NumLock and Shift made of them (ArrowUp, or 8), and the PC's
// rules make their own of the key, the modifiers and NumLock (Ctrl with
// the keypad is Ctrl with the cursor key, NumLock on or off).
constexpr Row kByPadCode[] = {
    {"Numpad1", PcKey::kPad1}, {"Numpad2", PcKey::kPad2}, {"Numpad3", PcKey::kPad3}, {"Numpad4", PcKey::kPad4},
    {"Numpad5", PcKey::kPad5}, {"Numpad6", PcKey::kPad6}, {"Numpad7", PcKey::kPad7}, {"Numpad8", PcKey::kPad8},
    {"Numpad9", PcKey::kPad9}, {"Numpad0", PcKey::kPad0}, {"NumpadDecimal", PcKey::kPadPeriod},
    {"NumpadDivide", PcKey::kPadSlash}, {"NumpadMultiply", PcKey::kPadStar},
    {"NumpadSubtract", PcKey::kPadMinus}, {"NumpadAdd", PcKey::kPadPlus},
};

// The on-screen buttons.
constexpr Row kByButton[] = {
    {"Up", PcKey::kUp},   {"Left", PcKey::kLeft},           {"Right", PcKey::kRight}, {"Enter", PcKey::kEnter},
    {"Esc", PcKey::kEsc}, {"Backspace", PcKey::kBackspace}, {"Space", PcKey::kSpace},
};

// The standard gamepad's buttons and axes (the browser's Gamepad API) as the
// controller's: A, B, Back, Start, the d-pad; the left stick.
struct PadRow {
  int standard;
  int pad;
};
constexpr PadRow kPadButtons[] = {
    {0, kPadA}, {1, kPadB}, {8, kPadBack}, {9, kPadStart}, {12, kPadUp}, {13, kPadDown}, {14, kPadLeft},
    {15, kPadRight},
};
constexpr PadRow kPadAxes[] = {{0, kPadLeftX}, {1, kPadLeftY}};

template <std::size_t N>
int FindPad(const PadRow (&rows)[N], int standard) {
  for (const PadRow& row : rows)
    if (row.standard == standard) return row.pad;
  return -1;
}

template <std::size_t N>
const Row* Find(const Row (&rows)[N], std::string_view name) {
  for (const Row& row : rows)
    if (row.name == name) return &row;
  return nullptr;
}

}  // namespace

PcKey PcKeyOfDom(const DomKey& press) {
  if (press.key.empty()) return PcKey::kNone;
  if (const Row* row = Find(kByPadCode, press.code)) return row->key;
  if (const Row* row = Find(kByName, press.key)) return row->key;
  if (const Row* row = Find(kByCode, press.code)) return row->key;
  return PcKey::kOther;
}

KeyAction MapDomKey(const DomKey& p) {
  PcModifiers mods;
  mods.shift = p.shift;
  mods.ctrl = p.ctrl;
  mods.alt = p.alt;
  mods.alt_graph = p.alt_graph;
  mods.system = p.meta;
  const PcKey key = PcKeyOfDom(p);
  // A browser without NumLock (or that does not tell) still names a keypad
  // digit typed without Shift by its digit: NumLock is on for it.
  const bool pad_digit = key >= PcKey::kPad1 && key <= PcKey::kPadPeriod;
  const bool digit = (p.character >= U'0' && p.character <= U'9') || p.character == U'.' || p.character == U',';
  mods.num_lock = p.num_lock || (pad_digit && digit && !p.shift);
  const PcPress press{key, mods, p.character};
  // The browser brings the character with the press.
  return WithCharacter(MapPcKey(press, PcRequests{.pause = false, .mute = false}), p.character);
}

PcKey PcKeyOfButton(std::string_view name) {
  const Row* row = Find(kByButton, name);
  return row ? row->key : PcKey::kNone;
}

KeyAction MapButton(std::string_view name) {
  const PcKey key = PcKeyOfButton(name);
  const char32_t character = key == PcKey::kSpace ? U' ' : 0;
  return WithCharacter(MapPcKey(PcPress{key, {}, character}), character);
}

int PadButtonOfStandard(int index) { return FindPad(kPadButtons, index); }
int PadAxisOfStandard(int index) { return FindPad(kPadAxes, index); }

}  // namespace platform::web
