// Tests of the ports' key tables as rows of the PC keyboard's rules: the browser's key names and the window's scan
// codes give the row's PC key texts, so the page and the window give the same for the same press.
#include "platform/web/web_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/input/gamepad.h"
#include "platform/sdl/sdl_keys.h"

namespace {

using platform::KeyEvent;
using platform::web::DomKey;
using platform::web::KeyAction;
using platform::web::MapDomKey;

KeyEvent Ext(int scan) { return KeyEvent::Ext(static_cast<unsigned char>(scan)); }
KeyEvent Ch(int c) { return KeyEvent::Char(static_cast<unsigned char>(c)); }
KeyEvent NoText() { return {KeyEvent::kNoText, {}}; }
KeyEvent Break() { return {KeyEvent::kBreak, {}}; }

// The modifiers of a press, for both sides.
enum Mods { kNone = 0, kShift = 1, kCtrl = 2, kAlt = 4, kRightAlt = 8, kNum = 16 };

// One press, as the browser reports it and as SDL reports it to the window.
struct Case {
  const char* name;
  const char* key;           // the browser's key name
  const char* code;          // the browser's place name
  int mods;
  int scancode;              // SDL's
  int keycode;
  const char* text;          // SDL's text input after the press ("" for none)
  std::vector<KeyEvent> expected;  // what both put in the queue
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    // The keys of the flight and of the prompts.
    {"Up", "ArrowUp", "ArrowUp", kNone, SDL_SCANCODE_UP, SDLK_UP, "", {Ext(72)}},
    {"Left", "ArrowLeft", "ArrowLeft", kNone, SDL_SCANCODE_LEFT, SDLK_LEFT, "", {Ext(75)}},
    {"Right", "ArrowRight", "ArrowRight", kNone, SDL_SCANCODE_RIGHT, SDLK_RIGHT, "", {Ext(77)}},
    {"Esc", "Escape", "Escape", kNone, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, "", {Ch(27)}},
    {"Enter", "Enter", "Enter", kNone, SDL_SCANCODE_RETURN, SDLK_RETURN, "", {Ch(13)}},
    {"KeypadEnter", "Enter", "NumpadEnter", kNone, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, "", {Ch(13)}},
    {"CtrlEnter", "Enter", "Enter", kCtrl, SDL_SCANCODE_RETURN, SDLK_RETURN, "", {Ch(10)}},
    {"Backspace", "Backspace", "Backspace", kNone, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, "", {Ch(8)}},
    {"CtrlBackspace", "Backspace", "Backspace", kCtrl, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, "", {Ch(127)}},
    {"Tab", "Tab", "Tab", kNone, SDL_SCANCODE_TAB, SDLK_TAB, "", {Ch(9)}},
    {"ShiftTab", "Tab", "Tab", kShift, SDL_SCANCODE_TAB, SDLK_TAB, "", {Ext(15)}},
    {"Space", " ", "Space", kNone, SDL_SCANCODE_SPACE, SDLK_SPACE, " ", {Ch(32)}},
    {"LetterY", "y", "KeyY", kNone, SDL_SCANCODE_Y, SDLK_y, "y", {Ch('y')}},
    {"ShiftA", "A", "KeyA", kShift, SDL_SCANCODE_A, SDLK_a, "A", {Ch('A')}},
    {"Digit", "7", "Digit7", kNone, SDL_SCANCODE_7, SDLK_7, "7", {Ch('7')}},
    {"Quote", "\"", "Quote", kShift, SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, "\"", {Ch('"')}},
    // Characters of code page 437 beyond ASCII, and one it does not have.
    {"EAcute", "\u00e9", "Digit2", kNone, SDL_SCANCODE_2, 0xe9, "\u00e9", {Ch(130)}},
    {"Pound", "\u00a3", "Digit3", kShift, SDL_SCANCODE_3, SDLK_3, "\u00a3", {Ch(156)}},
    {"Euro", "\u20ac", "KeyE", kNone, SDL_SCANCODE_E, SDLK_e, "\u20ac", {}},
    // Ctrl and Alt.
    {"CtrlC", "c", "KeyC", kCtrl, SDL_SCANCODE_C, SDLK_c, "", {Ch(3)}},
    {"CtrlZOnAzerty", "w", "KeyZ", kCtrl, SDL_SCANCODE_Z, SDLK_w, "", {Ch(23)}},
    {"AltX", "x", "KeyX", kAlt, SDL_SCANCODE_X, SDLK_x, "", {Ext(45)}},
    {"Alt1", "1", "Digit1", kAlt, SDL_SCANCODE_1, SDLK_1, "", {Ext(120)}},
    {"Ctrl2", "2", "Digit2", kCtrl, SDL_SCANCODE_2, SDLK_2, "", {Ext(3)}},
    {"Ctrl6", "6", "Digit6", kCtrl, SDL_SCANCODE_6, SDLK_6, "", {Ch(30)}},
    {"CtrlMinus", "-", "Minus", kCtrl, SDL_SCANCODE_MINUS, SDLK_MINUS, "", {Ch(31)}},
    {"Ctrl1", "1", "Digit1", kCtrl, SDL_SCANCODE_1, SDLK_1, "", {NoText()}},
    {"CtrlBracket", "[", "BracketLeft", kCtrl, SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, "", {Ch(27)}},
    {"AltEsc", "Escape", "Escape", kAlt, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, "", {NoText()}},
    // The cursor and function keys with their modifiers.
    {"Home", "Home", "Home", kNone, SDL_SCANCODE_HOME, SDLK_HOME, "", {Ext(71)}},
    {"CtrlHome", "Home", "Home", kCtrl, SDL_SCANCODE_HOME, SDLK_HOME, "", {Ext(119)}},
    {"CtrlUp", "ArrowUp", "ArrowUp", kCtrl, SDL_SCANCODE_UP, SDLK_UP, "", {NoText()}},
    {"AltLeft", "ArrowLeft", "ArrowLeft", kAlt, SDL_SCANCODE_LEFT, SDLK_LEFT, "", {NoText()}},
    {"PgDn", "PageDown", "PageDown", kNone, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, "", {Ext(81)}},
    {"Del", "Delete", "Delete", kNone, SDL_SCANCODE_DELETE, SDLK_DELETE, "", {Ext(83)}},
    {"F1", "F1", "F1", kNone, SDL_SCANCODE_F1, SDLK_F1, "", {Ext(59)}},
    {"ShiftF10", "F10", "F10", kShift, SDL_SCANCODE_F10, SDLK_F10, "", {Ext(93)}},
    {"CtrlF11", "F11", "F11", kCtrl, SDL_SCANCODE_F11, SDLK_F11, "", {Ext(137)}},
    {"AltF12", "F12", "F12", kAlt, SDL_SCANCODE_F12, SDLK_F12, "", {Ext(140)}},
    // The keypad, NumLock off: the browser names the cursor key.
    {"KeypadLeftNumLockOff", "ArrowLeft", "Numpad4", kNone, SDL_SCANCODE_KP_4, SDLK_KP_4, "", {Ext(75)}},
    // The right Alt, a plain Alt here, with Shift: the page says Alt, the
    // window's text brings Shift's character.
    {"RightAltShift1", "!", "Digit1", kRightAlt | kShift, SDL_SCANCODE_1, SDLK_1, "!", {Ext(120)}},
    {"RightAltShiftEquals", "+", "Equal", kRightAlt | kShift, SDL_SCANCODE_EQUALS, SDLK_EQUALS, "+", {Ext(131)}},
    {"RightAltShiftBracket", "{", "BracketLeft", kRightAlt | kShift, SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET,
     "{", {NoText()}},
    // Shift turns the keypad round; the browser names the cursor key, the
    // window's system gives no text.
    {"ShiftKeypad8NumLockOff", "ArrowUp", "Numpad8", kShift, SDL_SCANCODE_KP_8, SDLK_KP_8, "", {Ch('8')}},
    {"ShiftKeypadPointNumLockOff", "Delete", "NumpadDecimal", kShift, SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, "",
     {Ch('.')}},
    {"Keypad8NumLock", "8", "Numpad8", kNum, SDL_SCANCODE_KP_8, SDLK_KP_8, "8", {Ch('8')}},
    {"ShiftKeypad8NumLock", "ArrowUp", "Numpad8", kShift | kNum, SDL_SCANCODE_KP_8, SDLK_KP_8, "", {Ext(72)}},
    // Ctrl with the keypad is Ctrl with its cursor key, NumLock on or off.
    {"CtrlKeypad4NumLock", "4", "Numpad4", kCtrl | kNum, SDL_SCANCODE_KP_4, SDLK_KP_4, "", {Ext(115)}},
    {"CtrlKeypad9NumLock", "9", "Numpad9", kCtrl | kNum, SDL_SCANCODE_KP_9, SDLK_KP_9, "", {Ext(132)}},
    {"CtrlKeypad1", "End", "Numpad1", kCtrl, SDL_SCANCODE_KP_1, SDLK_KP_1, "", {Ext(117)}},
    // Alt with the space bar is a space.
    {"AltSpace", " ", "Space", kAlt, SDL_SCANCODE_SPACE, SDLK_SPACE, " ", {Ch(' ')}},
    {"RightAltSpace", " ", "Space", kRightAlt, SDL_SCANCODE_SPACE, SDLK_SPACE, " ", {Ch(' ')}},
    // Ctrl+Shift with the brackets and backslash: the page has Shift's character.
    {"CtrlShiftBracket", "{", "BracketLeft", kCtrl | kShift, SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, "",
     {Ch(27)}},
    {"CtrlShiftBackslash", "|", "Backslash", kCtrl | kShift, SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, "", {Ch(28)}},
    {"CtrlShiftCloseBracket", "}", "BracketRight", kCtrl | kShift, SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET,
     "", {Ch(29)}},
    // Ctrl+Break and the keys that are no keys.
    {"CtrlBreak", "Cancel", "Pause", kCtrl, SDL_SCANCODE_PAUSE, SDLK_PAUSE, "", {Break()}},
    {"Shift", "Shift", "ShiftLeft", kShift, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, "", {}},
    {"CapsLock", "CapsLock", "CapsLock", kNone, SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, "", {}},
};

// What the window puts in the queue for the press: the key, or the key
// the text input that follows it brings.
std::vector<KeyEvent> WindowKeys(const Case& c) {
  int mod = 0;
  if (c.mods & kShift) mod |= KMOD_LSHIFT;
  if (c.mods & kCtrl) mod |= KMOD_LCTRL;
  if (c.mods & kAlt) mod |= KMOD_LALT;
  if (c.mods & kRightAlt) mod |= KMOD_RALT;
  if (c.mods & kNum) mod |= KMOD_NUM;
  platform::KeyTranslator translator;
  platform::KeyTranslator::Output out;
  translator.KeyDown(c.scancode, c.keycode, mod, false, {}, out);
  if (*c.text) translator.TextInput(c.text, out);
  translator.EndOfEvents(out);
  return out.keys;
}

std::vector<KeyEvent> PageKeys(const Case& c) {
  DomKey press;
  press.key = c.key;
  press.code = c.code;
  // The character the key name is, when it is one (as the page works it out).
  std::size_t i = 0;
  const std::string key = c.key;
  char32_t cp = 0;
  int count = 0;
  while (i < key.size()) {
    const unsigned char b = static_cast<unsigned char>(key[i]);
    const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(key[i + k]) & 0x3F);
    i += len;
    ++count;
  }
  press.character = count == 1 ? cp : 0;
  press.shift = (c.mods & kShift) != 0;
  press.ctrl = (c.mods & kCtrl) != 0;
  press.alt = (c.mods & (kAlt | kRightAlt)) != 0;
  press.num_lock = (c.mods & kNum) != 0;
  const KeyAction action = MapDomKey(press);
  if (action.kind != KeyAction::kKey) return {};
  return {action.key};
}

class PageKeysTest : public ::testing::TestWithParam<Case> {};

TEST_P(PageKeysTest, GiveTheKeysOfTheWindow) {
  const Case& c = GetParam();
  EXPECT_EQ(PageKeys(c), c.expected) << "the page";
  EXPECT_EQ(WindowKeys(c), c.expected) << "the window";
  EXPECT_EQ(PageKeys(c), WindowKeys(c));
}

INSTANTIATE_TEST_SUITE_P(Presses, PageKeysTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The page's own requests, which are no keys of the game.
TEST(PageKeys, PrintScreenAndAltEnterAreRequests) {
  EXPECT_EQ(MapDomKey({"PrintScreen", "PrintScreen"}).kind, KeyAction::kScreenshot);
  DomKey alt_enter{"Enter", "Enter"};
  alt_enter.alt = true;
  EXPECT_EQ(MapDomKey(alt_enter).kind, KeyAction::kToggleFullscreen);
  DomKey meta_r{"r", "KeyR", U'r'};
  meta_r.meta = true;
  EXPECT_EQ(MapDomKey(meta_r).kind, KeyAction::kNothing);
}

// AltGr types what the layout puts on the key, as a text input would.
TEST(PageKeys, AltGraphTypesTheLayoutsCharacter) {
  DomKey at{"@", "KeyQ", U'@'};
  at.ctrl = at.alt = at.alt_graph = true;
  EXPECT_EQ(MapDomKey(at).key, KeyEvent::Char('@'));
}

// The PC's typematic: half a second, then 30 a second; only the last key held.
TEST(PageKeys, TypematicRepeatsTheLastKeyHeld) {
  using std::chrono::milliseconds;
  platform::web::Typematic typematic;
  const platform::Clock::time_point t0{};
  const auto due = [&](milliseconds at) {
    std::vector<KeyEvent> out;
    typematic.Repeat(t0 + at, out);
    return out;
  };
  typematic.Press("ArrowLeft", std::vector<KeyEvent>{KeyEvent::Ext(75)}, t0);
  EXPECT_TRUE(due(milliseconds(499)).empty());
  EXPECT_EQ(due(milliseconds(500)), std::vector<KeyEvent>{KeyEvent::Ext(75)});
  EXPECT_TRUE(due(milliseconds(510)).empty());
  EXPECT_FALSE(due(milliseconds(534)).empty());
  // A game that did not look for a second gets one repeat, not thirty.
  EXPECT_EQ(due(milliseconds(1600)).size(), 1u);
  EXPECT_TRUE(due(milliseconds(1610)).empty());
  typematic.Release("ArrowRight");
  EXPECT_TRUE(typematic.Next());
  typematic.Release("ArrowLeft");
  EXPECT_FALSE(typematic.Next());
}

// The on-screen buttons are rows of the same table: each gives what the
// keyboard's key of that name gives, so a touch session records as a typed one.
TEST(PageButtons, EachIsTheKeyboardsKeyOfItsName) {
  struct Row {
    const char* button;
    DomKey keyboard;
    KeyEvent expected;
  };
  const Row rows[] = {
      {"Up", {"ArrowUp", "ArrowUp"}, Ext(72)},          {"Left", {"ArrowLeft", "ArrowLeft"}, Ext(75)},
      {"Right", {"ArrowRight", "ArrowRight"}, Ext(77)}, {"Enter", {"Enter", "Enter"}, Ch(13)},
      {"Esc", {"Escape", "Escape"}, Ch(27)},            {"Backspace", {"Backspace", "Backspace"}, Ch(8)},
      {"Space", {" ", "Space", U' '}, Ch(' ')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.button);
    const KeyAction button = platform::web::MapButton(row.button);
    ASSERT_EQ(button.kind, KeyAction::kKey);
    EXPECT_EQ(button.key, row.expected);
    EXPECT_EQ(button, MapDomKey(row.keyboard));
  }
  // Names that are no button's: nothing reaches the game.
  for (const char* name : {"", "up", "Down", "ArrowUp", "Esc "})
    EXPECT_EQ(platform::web::MapButton(name).kind, KeyAction::kNothing) << name;
}

// The page's gamepad in the browser's standard layout gives what the window's
// controller gives: the d-pad the arrows, A and Start Enter, B and Back Esc;
// its other buttons and the right stick nothing.
TEST(PagePad, TheStandardLayoutIsTheWindowsController) {
  const std::vector<std::optional<KeyEvent>> expected = {
      Ch(13), Ch(27), {}, {}, {}, {}, {}, {}, Ch(27), Ch(13), {}, {}, Ext(72), Ext(80), Ext(75), Ext(77), {}};
  for (int index = 0; index < static_cast<int>(expected.size()); ++index) {
    SCOPED_TRACE(index);
    const int button = platform::web::PadButtonOfStandard(index);
    EXPECT_EQ(button < 0 ? std::nullopt : platform::MapPadButton(button), expected[index]);
  }
  EXPECT_EQ(platform::web::PadButtonOfStandard(-1), -1);
  EXPECT_EQ(platform::web::PadButtonOfStandard(99), -1);
  EXPECT_EQ(platform::web::PadAxisOfStandard(0), platform::kPadLeftX);
  EXPECT_EQ(platform::web::PadAxisOfStandard(1), platform::kPadLeftY);
  EXPECT_EQ(platform::web::PadAxisOfStandard(2), -1);
  EXPECT_EQ(platform::web::PadAxisOfStandard(3), -1);
}

}  // namespace
