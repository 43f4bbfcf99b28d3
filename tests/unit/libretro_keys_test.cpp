// Tests of the libretro core's keys: libretro's key codes as the window's PC keys, the key texts they give, and the joypad as the window's controller.
#include "platform/libretro/libretro_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <libretro.h>

#include <string>
#include <vector>

#include "platform/sdl/sdl_keys.h"

namespace {

using platform::KeyEvent;
using platform::PcKey;
using platform::libretro::LibretroInput;

// The same key of the keyboard in both tables: the frontend's code and SDL's scan code.
struct SameKey {
  // Serves both as the printed value of a failing row and, cleaned of punctuation, as the end of
  // the test's name.
  const char* name;
  unsigned retro;
  SDL_Scancode sdl;
};

// The expected PcKey stands in no row: the scan code's mapping supplies it, so a row needs just
// two codes for one physical key. The keypad rows keep keys apart from their twins in the main
// block, such as Enter and Keypad Enter.
const SameKey kSameKeys[] = {
    {"A", RETROK_a, SDL_SCANCODE_A},           {"Z", RETROK_z, SDL_SCANCODE_Z},
    {"1", RETROK_1, SDL_SCANCODE_1},           {"0", RETROK_0, SDL_SCANCODE_0},
    {"Minus", RETROK_MINUS, SDL_SCANCODE_MINUS}, {"Equals", RETROK_EQUALS, SDL_SCANCODE_EQUALS},
    {"Grave", RETROK_BACKQUOTE, SDL_SCANCODE_GRAVE}, {"Apostrophe", RETROK_QUOTE, SDL_SCANCODE_APOSTROPHE},
    {"Extra backslash", RETROK_OEM_102, SDL_SCANCODE_NONUSBACKSLASH}, {"Space", RETROK_SPACE, SDL_SCANCODE_SPACE},
    {"Enter", RETROK_RETURN, SDL_SCANCODE_RETURN}, {"Esc", RETROK_ESCAPE, SDL_SCANCODE_ESCAPE},
    {"Backspace", RETROK_BACKSPACE, SDL_SCANCODE_BACKSPACE}, {"Tab", RETROK_TAB, SDL_SCANCODE_TAB},
    {"F1", RETROK_F1, SDL_SCANCODE_F1},        {"F12", RETROK_F12, SDL_SCANCODE_F12},
    {"Up", RETROK_UP, SDL_SCANCODE_UP},        {"Down", RETROK_DOWN, SDL_SCANCODE_DOWN},
    {"Left", RETROK_LEFT, SDL_SCANCODE_LEFT},  {"Right", RETROK_RIGHT, SDL_SCANCODE_RIGHT},
    {"Home", RETROK_HOME, SDL_SCANCODE_HOME},  {"End", RETROK_END, SDL_SCANCODE_END},
    {"PgUp", RETROK_PAGEUP, SDL_SCANCODE_PAGEUP}, {"PgDn", RETROK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN},
    {"Ins", RETROK_INSERT, SDL_SCANCODE_INSERT}, {"Del", RETROK_DELETE, SDL_SCANCODE_DELETE},
    {"Keypad 5", RETROK_KP5, SDL_SCANCODE_KP_5}, {"Keypad Enter", RETROK_KP_ENTER, SDL_SCANCODE_KP_ENTER},
    {"Keypad star", RETROK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY},
    {"Left Shift", RETROK_LSHIFT, SDL_SCANCODE_LSHIFT}, {"Right Ctrl", RETROK_RCTRL, SDL_SCANCODE_RCTRL},
    {"Left Alt", RETROK_LALT, SDL_SCANCODE_LALT}, {"CapsLock", RETROK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK},
    {"NumLock", RETROK_NUMLOCK, SDL_SCANCODE_NUMLOCKCLEAR}, {"Left Super", RETROK_LSUPER, SDL_SCANCODE_LGUI},
    {"Print Screen", RETROK_PRINT, SDL_SCANCODE_PRINTSCREEN}, {"Pause", RETROK_PAUSE, SDL_SCANCODE_PAUSE},
    {"Menu", RETROK_MENU, SDL_SCANCODE_APPLICATION}, {"F13, which the PC had not", RETROK_F13, SDL_SCANCODE_F13},
};

// GoogleTest finds PrintTo by the argument's type, so it has to stay in the namespace of SameKey;
// without it a failing row would be shown as raw bytes.
void PrintTo(const SameKey& k, std::ostream* os) { *os << k.name; }

class SameKeyTest : public ::testing::TestWithParam<SameKey> {};

TEST_P(SameKeyTest, IsTheWindowsPcKey) {
  EXPECT_EQ(platform::libretro::PcKeyOfRetroKey(GetParam().retro), platform::PcKeyOfScancode(GetParam().sdl));
}

INSTANTIATE_TEST_SUITE_P(Keys, SameKeyTest, ::testing::ValuesIn(kSameKeys), [](const auto& info) {
  std::string name;
  // A test name may hold letters, digits and underscores, so "Keypad 5" becomes "Keypad_5". Names
  // must still differ after that, or the suite fails to register. The cast is needed because
  // isalnum is undefined for a negative char.
  for (char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

TEST(LibretroKeys, CodesOutsideTheTableAreKeysThePcDidNotHave) {
  // No key at all is kept apart from a real key that the PC lacked: the first is kNone, the second
  // kOther.
  EXPECT_EQ(platform::libretro::PcKeyOfRetroKey(RETROK_UNKNOWN), PcKey::kNone);
  EXPECT_EQ(platform::libretro::PcKeyOfRetroKey(RETROK_EURO), PcKey::kOther);
  // A code beyond the end of libretro's list must get an answer too, so the mapping cannot take
  // every number as one it knows.
  EXPECT_EQ(platform::libretro::PcKeyOfRetroKey(RETROK_LAST + 100), PcKey::kOther);
}

// A press as the frontend brings it: the code, the character typed and the modifiers.
struct Press {
  const char* name;
  unsigned keycode;
  // A Unicode code point, or 0 where the frontend brings no character.
  char32_t character;
  std::uint16_t mods;
  // The whole output in order; empty where the press must give no key text.
  std::vector<KeyEvent> expected;
};

void PrintTo(const Press& p, std::ostream* os) { *os << p.name; }

// Takes an int so that codes above 127 can be written as plain numbers; the cast keeps 130 from
// turning negative on the way.
KeyEvent Ch(int c) { return KeyEvent::Char(static_cast<unsigned char>(c)); }
KeyEvent Ext(int scan) { return KeyEvent::Ext(static_cast<unsigned char>(scan)); }

// Characters beyond ASCII are expected as their code page 437 bytes: U+00E9 is 130 and U+00FC is
// 129. The typed character goes before the key's own letter, but Alt drops it: Alt+X brings 'x'
// and still gives the extended code 45.
const Press kPresses[] = {
    {"Up", RETROK_UP, 0, 0, {Ext(72)}},
    {"Left", RETROK_LEFT, 0, 0, {Ext(75)}},
    {"Right", RETROK_RIGHT, 0, 0, {Ext(77)}},
    {"Esc", RETROK_ESCAPE, 27, 0, {Ch(27)}},
    {"Enter", RETROK_RETURN, 13, 0, {Ch(13)}},
    {"y with its character", RETROK_y, 'y', 0, {Ch('y')}},
    {"Y with Shift", RETROK_y, 'Y', RETROKMOD_SHIFT, {Ch('Y')}},
    {"a frontend that brings no character types the key's own", RETROK_n, 0, 0, {Ch('n')}},
    {"e acute as the layout types it", RETROK_e, U'\u00e9', 0, {Ch(130)}},
    {"Ctrl+C", RETROK_c, 3, RETROKMOD_CTRL, {Ch(3)}},
    {"Alt+X", RETROK_x, 'x', RETROKMOD_ALT, {Ext(45)}},
    {"F11", RETROK_F11, 0, 0, {Ext(133)}},
    {"Keypad 8 without NumLock is Up", RETROK_KP8, 0, 0, {Ext(72)}},
    {"Keypad 8 with NumLock is 8", RETROK_KP8, '8', RETROKMOD_NUMLOCK, {Ch('8')}},
    {"Shift alone is no key", RETROK_LSHIFT, 0, RETROKMOD_SHIFT, {}},
    {"a text on its own", RETROK_UNKNOWN, U'\u00fc', 0, {Ch(129)}},
    {"Print Screen is the frontend's", RETROK_PRINT, 0, 0, {}},
};

class PressTest : public ::testing::TestWithParam<Press> {};

TEST_P(PressTest, GivesThePcsKeyText) {
  LibretroInput input;
  platform::KeyOutput out;
  input.Key(true, GetParam().keycode, GetParam().character, GetParam().mods, {}, out);
  // The release writes to the same output as the press, so the comparison also proves that letting
  // go adds no key text.
  input.Key(false, GetParam().keycode, 0, GetParam().mods, {}, out);
  EXPECT_EQ(out.keys, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Presses, PressTest, ::testing::ValuesIn(kPresses), [](const auto& info) {
  std::string name;
  for (char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

TEST(LibretroKeys, AHeldKeyRepeatsUntilLetGoOrAStateIsLoaded) {
  using namespace std::chrono;
  LibretroInput input;
  platform::KeyOutput out;
  const steady_clock::time_point start{};
  input.Key(true, RETROK_UP, 0, 0, start, out);
  std::vector<KeyEvent> repeats;
  // The test hands in the time itself, so nothing sleeps. Nothing at 400 ms and one key at 520 ms
  // put the first repeat between the two.
  input.Repeat(start + milliseconds(400), repeats);
  EXPECT_TRUE(repeats.empty());
  input.Repeat(start + milliseconds(520), repeats);
  EXPECT_EQ(repeats, std::vector<KeyEvent>{Ext(72)});
  input.LetGo();
  repeats.clear();
  // Two seconds would be long enough for a repeat if the key still counted as held; no release was
  // sent, so LetGo alone has to forget it.
  input.Repeat(start + seconds(2), repeats);
  EXPECT_TRUE(repeats.empty());
}

// The joypad by place is the window's controller: the d-pad the arrows,
// the bottom button (libretro's B) and Start Enter, the right one (libretro's
// A) and Select Esc; the others nothing.
TEST(LibretroPad, IsTheWindowsController) {
  // The index is libretro's joypad id, so the order matters: B, Y, Select, Start, Up, Down, Left,
  // Right, A, then seven more. Empty braces mean no key.
  const std::vector<std::optional<KeyEvent>> expected = {
      Ch(13), {}, Ch(27), Ch(13), Ext(72), Ext(80), Ext(75), Ext(77), Ch(27), {}, {}, {}, {}, {}, {}, {}};
  for (unsigned id = 0; id < expected.size(); ++id) {
    SCOPED_TRACE(id);
    const int button = platform::libretro::PadButtonOfRetroJoypad(id);
    // A negative button has no counterpart on the window's controller and counts as no key, the
    // same as a button that is mapped to nothing.
    EXPECT_EQ(button < 0 ? std::nullopt : platform::MapPadButton(button), expected[id]);
  }
}

TEST(LibretroPad, PressesAreEdgesAndTheStickIsTheArrows) {
  using namespace std::chrono;
  LibretroInput input;
  std::vector<KeyEvent> keys;
  const steady_clock::time_point start{};
  // The key comes in the frame the button goes down, and only then.
  input.Pad(1u << RETRO_DEVICE_ID_JOYPAD_B, 0, 0, start, keys);
  EXPECT_EQ(keys, std::vector<KeyEvent>{Ch(13)}) << "the press";
  // The list is not cleared between these calls, so a key from any of the three further frames
  // would show as an extra entry.
  for (int frame = 1; frame < 4; ++frame) input.Pad(1u << RETRO_DEVICE_ID_JOYPAD_B, 0, 0, start + frame * milliseconds(16), keys);
  EXPECT_EQ(keys, std::vector<KeyEvent>{Ch(13)}) << "a button held is one press";
  input.Pad(0, 0, 0, start + milliseconds(64), keys);
  input.Pad(1u << RETRO_DEVICE_ID_JOYPAD_START, 0, 0, start + milliseconds(80), keys);
  EXPECT_EQ(keys, (std::vector<KeyEvent>{Ch(13), Ch(13)})) << "let go, and Start pressed";
  keys.clear();
  // The stick is pushed nearly fully left with no button down, which also lets go of Start.
  input.Pad(0, -30000, 0, start + milliseconds(96), keys);
  EXPECT_EQ(keys, std::vector<KeyEvent>{Ext(75)});
  keys.clear();
  // This is 564 ms after the stick moved at 96 ms, late enough for a first repeat.
  input.Repeat(start + milliseconds(660), keys);
  EXPECT_EQ(keys, std::vector<KeyEvent>{Ext(75)}) << "a direction held repeats";
}

}  // namespace

namespace {

// Where the game reads a line, the joypad enters letters as the window's
// controller does: Down at a new place is Z, Down again steps back to Y.
TEST(LibretroPad, AtALineTheDpadEntersLetters) {
  using namespace std::chrono;
  LibretroInput input;
  std::vector<KeyEvent> keys;
  const steady_clock::time_point start{};
  const std::uint32_t down = 1u << RETRO_DEVICE_ID_JOYPAD_DOWN;
  input.Pad(down, 0, 0, start, keys, true);
  // Down must be let go between the two presses, since a button still held is no new press.
  input.Pad(0, 0, 0, start + milliseconds(16), keys, true);
  input.Pad(down, 0, 0, start + milliseconds(32), keys, true);
  // Stepping to another letter replaces the one already typed: Z, then a backspace (8) to remove
  // it, then Y.
  EXPECT_EQ(keys, (std::vector<KeyEvent>{Ch('Z'), Ch(8), Ch('Y')}));
  keys.clear();
  input.Pad(0, 0, 0, start + milliseconds(48), keys, false);
  input.Pad(down, 0, 0, start + milliseconds(64), keys, false);
  EXPECT_EQ(keys, std::vector<KeyEvent>{Ext(80)}) << "away from a line Down is the arrow";
}

}  // namespace
