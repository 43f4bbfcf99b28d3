// The frontend's keys: libretro's key codes as the PC's keys, its joypad onto the shared gamepad table.
#include "platform/libretro/libretro_keys.h"

#include <libretro.h>

#include <array>

namespace platform::libretro {

namespace {

struct Row {
  retro_key keycode;
  PcKey key;
};

// libretro's key codes of the PC's keys. A code not here is a key the PC did
// not have (PcKey::kOther): what it types, if anything.
constexpr Row kRows[] = {
    {RETROK_a, PcKey::kA}, {RETROK_b, PcKey::kB}, {RETROK_c, PcKey::kC}, {RETROK_d, PcKey::kD},
    {RETROK_e, PcKey::kE}, {RETROK_f, PcKey::kF}, {RETROK_g, PcKey::kG}, {RETROK_h, PcKey::kH},
    {RETROK_i, PcKey::kI}, {RETROK_j, PcKey::kJ}, {RETROK_k, PcKey::kK}, {RETROK_l, PcKey::kL},
    {RETROK_m, PcKey::kM}, {RETROK_n, PcKey::kN}, {RETROK_o, PcKey::kO}, {RETROK_p, PcKey::kP},
    {RETROK_q, PcKey::kQ}, {RETROK_r, PcKey::kR}, {RETROK_s, PcKey::kS}, {RETROK_t, PcKey::kT},
    {RETROK_u, PcKey::kU}, {RETROK_v, PcKey::kV}, {RETROK_w, PcKey::kW}, {RETROK_x, PcKey::kX},
    {RETROK_y, PcKey::kY}, {RETROK_z, PcKey::kZ},
    {RETROK_1, PcKey::kDigit1}, {RETROK_2, PcKey::kDigit2}, {RETROK_3, PcKey::kDigit3}, {RETROK_4, PcKey::kDigit4},
    {RETROK_5, PcKey::kDigit5}, {RETROK_6, PcKey::kDigit6}, {RETROK_7, PcKey::kDigit7}, {RETROK_8, PcKey::kDigit8},
    {RETROK_9, PcKey::kDigit9}, {RETROK_0, PcKey::kDigit0}, {RETROK_MINUS, PcKey::kMinus},
    {RETROK_EQUALS, PcKey::kEquals},
    {RETROK_BACKQUOTE, PcKey::kGrave}, {RETROK_LEFTBRACKET, PcKey::kLeftBracket},
    {RETROK_RIGHTBRACKET, PcKey::kRightBracket}, {RETROK_BACKSLASH, PcKey::kBackslash},
    {RETROK_SEMICOLON, PcKey::kSemicolon}, {RETROK_QUOTE, PcKey::kApostrophe}, {RETROK_COMMA, PcKey::kComma},
    {RETROK_PERIOD, PcKey::kPeriod}, {RETROK_SLASH, PcKey::kSlash}, {RETROK_SPACE, PcKey::kSpace},
    {RETROK_OEM_102, PcKey::kExtraBackslash},
    {RETROK_RETURN, PcKey::kEnter}, {RETROK_ESCAPE, PcKey::kEsc}, {RETROK_BACKSPACE, PcKey::kBackspace},
    {RETROK_TAB, PcKey::kTab},
    {RETROK_F1, PcKey::kF1}, {RETROK_F2, PcKey::kF2}, {RETROK_F3, PcKey::kF3}, {RETROK_F4, PcKey::kF4},
    {RETROK_F5, PcKey::kF5}, {RETROK_F6, PcKey::kF6}, {RETROK_F7, PcKey::kF7}, {RETROK_F8, PcKey::kF8},
    {RETROK_F9, PcKey::kF9}, {RETROK_F10, PcKey::kF10}, {RETROK_F11, PcKey::kF11}, {RETROK_F12, PcKey::kF12},
    {RETROK_HOME, PcKey::kHome}, {RETROK_UP, PcKey::kUp}, {RETROK_PAGEUP, PcKey::kPgUp},
    {RETROK_LEFT, PcKey::kLeft}, {RETROK_RIGHT, PcKey::kRight}, {RETROK_END, PcKey::kEnd},
    {RETROK_DOWN, PcKey::kDown}, {RETROK_PAGEDOWN, PcKey::kPgDn}, {RETROK_INSERT, PcKey::kIns},
    {RETROK_DELETE, PcKey::kDel},
    {RETROK_KP1, PcKey::kPad1}, {RETROK_KP2, PcKey::kPad2}, {RETROK_KP3, PcKey::kPad3}, {RETROK_KP4, PcKey::kPad4},
    {RETROK_KP5, PcKey::kPad5}, {RETROK_KP6, PcKey::kPad6}, {RETROK_KP7, PcKey::kPad7}, {RETROK_KP8, PcKey::kPad8},
    {RETROK_KP9, PcKey::kPad9}, {RETROK_KP0, PcKey::kPad0}, {RETROK_KP_PERIOD, PcKey::kPadPeriod},
    {RETROK_KP_DIVIDE, PcKey::kPadSlash}, {RETROK_KP_MULTIPLY, PcKey::kPadStar},
    {RETROK_KP_MINUS, PcKey::kPadMinus}, {RETROK_KP_PLUS, PcKey::kPadPlus}, {RETROK_KP_ENTER, PcKey::kPadEnter},
    {RETROK_LSHIFT, PcKey::kLeftShift}, {RETROK_RSHIFT, PcKey::kRightShift}, {RETROK_LCTRL, PcKey::kLeftCtrl},
    {RETROK_RCTRL, PcKey::kRightCtrl}, {RETROK_LALT, PcKey::kLeftAlt}, {RETROK_RALT, PcKey::kRightAlt},
    {RETROK_CAPSLOCK, PcKey::kCapsLock}, {RETROK_NUMLOCK, PcKey::kNumLock}, {RETROK_SCROLLOCK, PcKey::kScrollLock},
    // The desktop's own keys, and the layout switch some systems report.
    {RETROK_LSUPER, PcKey::kNone}, {RETROK_RSUPER, PcKey::kNone}, {RETROK_LMETA, PcKey::kNone},
    {RETROK_RMETA, PcKey::kNone}, {RETROK_MODE, PcKey::kNone}, {RETROK_COMPOSE, PcKey::kNone},
    {RETROK_PRINT, PcKey::kPrintScreen}, {RETROK_PAUSE, PcKey::kPause}, {RETROK_BREAK, PcKey::kBreak},
    {RETROK_MENU, PcKey::kMenu},
};

constexpr std::array<PcKey, RETROK_LAST> kByKeycode = [] {
  std::array<PcKey, RETROK_LAST> table{};
  table.fill(PcKey::kOther);
  table[RETROK_UNKNOWN] = PcKey::kNone;
  for (const Row& row : kRows) table[row.keycode] = row.key;
  return table;
}();

struct PadRow {
  unsigned id;
  int button;
};
// By place on the pad: the bottom face button (libretro's B) confirms as
// Enter, the right one (libretro's A) backs out as Esc.
constexpr PadRow kPadRows[] = {
    {RETRO_DEVICE_ID_JOYPAD_B, kPadA},         {RETRO_DEVICE_ID_JOYPAD_A, kPadB},
    {RETRO_DEVICE_ID_JOYPAD_SELECT, kPadBack}, {RETRO_DEVICE_ID_JOYPAD_START, kPadStart},
    {RETRO_DEVICE_ID_JOYPAD_UP, kPadUp},       {RETRO_DEVICE_ID_JOYPAD_DOWN, kPadDown},
    {RETRO_DEVICE_ID_JOYPAD_LEFT, kPadLeft},   {RETRO_DEVICE_ID_JOYPAD_RIGHT, kPadRight},
};
static_assert(std::size(kPadRows) == std::size(kRetroJoypadIds), "a descriptor for each button with a key");

// The pad's number for the shared translator: one pad, port 0.
constexpr int kPort = 0;

}  // namespace

PcKey PcKeyOfRetroKey(unsigned keycode) { return keycode < kByKeycode.size() ? kByKeycode[keycode] : PcKey::kOther; }

int PadButtonOfRetroJoypad(unsigned id) {
  for (const PadRow& row : kPadRows)
    if (row.id == id) return row.button;
  return -1;
}

void LibretroInput::Key(bool down, unsigned keycode, char32_t character, std::uint16_t modifiers,
                        Clock::time_point now, KeyOutput& out) {
  if (!down) {
    held_.Release(keycode);
    return;
  }
  const PcKey key = PcKeyOfRetroKey(keycode);
  if (key == PcKey::kNone && character != 0) {
    // A character that comes on its own (an input method's text).
    Collect(TypedKey(character), out);
    return;
  }
  PcPress press;
  press.key = key;
  press.character = character;
  press.mods.shift = (modifiers & RETROKMOD_SHIFT) != 0;
  press.mods.ctrl = (modifiers & RETROKMOD_CTRL) != 0;
  press.mods.alt = (modifiers & RETROKMOD_ALT) != 0;
  press.mods.system = (modifiers & RETROKMOD_META) != 0;
  press.mods.num_lock = (modifiers & RETROKMOD_NUMLOCK) != 0;
  // The frontend brings the character with the press; a printable key it
  // brings none for types the key's own (unshifted US) character.
  if (character == 0 && keycode >= 32 && keycode < 127) press.character = keycode;
  KeyAction action = MapPcKey(press, PcRequests{false, false});
  action = WithCharacter(action, press.character);
  pad_.StopRepeat();
  held_.Press(keycode, action, now);
  Collect(action, out);
}

void LibretroInput::Pad(std::uint32_t held, int stick_x, int stick_y, Clock::time_point now,
                        std::vector<KeyEvent>& out, bool line_read) {
  const std::size_t before = out.size();
  // The buttons that changed, by their bits. (Two bools per button compared
  // for equality came out of Debian's GCC 12.2 at -O2 as "skip a button not
  // held before": a press gave its key a frame late and every frame it was
  // held; the pad test catches that.)
  const std::uint32_t changed = held ^ pad_held_;
  pad_held_ = held;
  for (const PadRow& row : kPadRows) {
    const std::uint32_t bit = std::uint32_t{1} << row.id;
    if (!(changed & bit)) continue;
    if (held & bit)
      pad_.ButtonDown(kPort, row.button, now, out, line_read);
    else
      pad_.ButtonUp(kPort, row.button);
  }
  pad_.Axis(kPort, kPadLeftX, stick_x, now, out, line_read);
  pad_.Axis(kPort, kPadLeftY, stick_y, now, out, line_read);
  // Only the last thing pressed repeats: a pad's key ends a held key's repeat.
  if (out.size() > before) held_.Stop();
}

void LibretroInput::Repeat(Clock::time_point now, std::vector<KeyEvent>& out) {
  held_.Repeat(now, out);
  pad_.Repeat(now, out);
}

void LibretroInput::LetGo() {
  held_.Stop();
  pad_.Removed(kPort);
  pad_.StopRepeat();
  pad_held_ = 0;
}

}  // namespace platform::libretro
