// Tests of the one PC keyboard: its rules as a table of presses, typed characters, and the typematic of held keys.
#include "platform/input/pc_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/cp437.h"

namespace {

using platform::KeyAction;
using platform::KeyEvent;
using platform::MapPcKey;
using platform::PcKey;
using platform::PcModifiers;
using platform::PcPress;
using platform::PcRequests;
using Keys = std::vector<KeyEvent>;

KeyAction Key(KeyEvent k) { return {KeyAction::kKey, std::move(k)}; }
KeyAction Ch(int c) { return Key(KeyEvent::Char(static_cast<unsigned char>(c))); }
KeyAction Ext(int scan) { return Key(KeyEvent::Ext(static_cast<unsigned char>(scan))); }
KeyAction NoText() { return Key(KeyEvent{KeyEvent::kNoText, {}}); }
KeyAction Break() { return Key(KeyEvent{KeyEvent::kBreak, {}}); }
KeyAction Of(KeyAction::Kind k) { return {k, {}}; }
KeyAction Types() { return Of(KeyAction::kTypes); }
// A key that types its character unless the right Alt is a plain Alt: then it is `alt_key`.
KeyAction TypesOrAlt(KeyAction alt_key) {
  KeyAction a{KeyAction::kTypes, alt_key.key};
  a.alt_if_plain = true;
  return a;
}

PcModifiers Mods(const char* spec) {
  PcModifiers m;
  for (const std::string s = spec; char c : s) {
    m.shift |= c == 's';
    m.ctrl |= c == 'c';
    m.alt |= c == 'a';
    m.right_alt |= c == 'r';
    m.alt_graph |= c == 'g';
    m.system |= c == 'w';
    m.num_lock |= c == 'n';
  }
  return m;
}

struct Rule {
  const char* name;
  PcKey key;
  const char* mods;  // s shift, c ctrl, a alt, r right Alt, g AltGr, w the desktop's key, n NumLock
  char32_t character;
  KeyAction expected;
};

void PrintTo(const Rule& r, std::ostream* os) { *os << r.name; }

// The rules every port shares, port by port the same; the ports' own tests
// check that their key codes come here as these keys.
const Rule kRules[] = {
    {"modifiers and locks alone are no keys", PcKey::kLeftShift, "s", 0, Of(KeyAction::kNothing)},
    {"right Ctrl alone", PcKey::kRightCtrl, "c", 0, Of(KeyAction::kNothing)},
    {"NumLock alone", PcKey::kNumLock, "n", 0, Of(KeyAction::kNothing)},
    {"a key that is no key", PcKey::kNone, "", U'x', Of(KeyAction::kNothing)},
    {"a desktop shortcut", PcKey::kE, "w", U'e', Of(KeyAction::kNothing)},
    {"Scroll Lock is the window's even with the desktop's key", PcKey::kScrollLock, "w", 0,
     Of(KeyAction::kToggleMute)},
    {"the menu key takes a picture", PcKey::kMenu, "", 0, Of(KeyAction::kScreenshot)},
    {"the mute key", PcKey::kMute, "", 0, Of(KeyAction::kToggleMute)},
    {"Pause holds", PcKey::kPause, "", 0, Of(KeyAction::kPause)},
    {"Ctrl+Pause is Break", PcKey::kPause, "c", 0, Break()},
    {"Break as a key of its own", PcKey::kBreak, "", 0, Break()},
    {"Print Screen", PcKey::kPrintScreen, "", 0, Of(KeyAction::kScreenshot)},
    {"Ctrl+Print Screen", PcKey::kPrintScreen, "c", 0, Ext(114)},
    {"Alt+Print Screen is SysRq", PcKey::kPrintScreen, "a", 0, NoText()},
    {"Alt+Enter", PcKey::kEnter, "a", 0, Of(KeyAction::kToggleFullscreen)},
    {"right Alt+keypad Enter", PcKey::kPadEnter, "r", 0, Of(KeyAction::kToggleFullscreen)},
    {"Ctrl+Enter", PcKey::kEnter, "c", 0, Ch(10)},
    {"Esc", PcKey::kEsc, "s", 0, Ch(27)},
    {"Ctrl+Backspace", PcKey::kBackspace, "c", 0, Ch(127)},
    {"Shift+Tab", PcKey::kTab, "s", 0, Ext(15)},
    {"Ctrl+Tab", PcKey::kTab, "c", 0, NoText()},
    {"Up", PcKey::kUp, "", 0, Ext(72)},
    {"Ctrl+PgUp", PcKey::kPgUp, "c", 0, Ext(132)},
    {"Ctrl+Del has no text", PcKey::kDel, "c", 0, NoText()},
    {"right Alt+Home has no text", PcKey::kHome, "r", 0, NoText()},
    {"Alt over Ctrl over Shift on F3", PcKey::kF3, "sca", 0, Ext(106)},
    {"Ctrl+Shift+F11", PcKey::kF11, "sc", 0, Ext(137)},
    {"Shift+F12", PcKey::kF12, "s", 0, Ext(136)},
    {"keypad 7 with NumLock types", PcKey::kPad7, "n", U'7', Ch('7')},
    {"keypad 7 without NumLock is Home", PcKey::kPad7, "", U'7', Ext(71)},
    {"Shift turns NumLock round", PcKey::kPad7, "sn", U'7', Ext(71)},
    {"Ctrl+keypad 9 is Ctrl+PgUp", PcKey::kPad9, "cn", U'9', Ext(132)},
    {"keypad 5 without NumLock", PcKey::kPad5, "", 0, NoText()},
    {"keypad . without NumLock is Del", PcKey::kPadPeriod, "", 0, Ext(83)},
    {"keypad + types", PcKey::kPadPlus, "", U'+', Types()},
    {"Ctrl+keypad *", PcKey::kPadStar, "c", U'*', NoText()},
    {"right Alt+keypad - has no text", PcKey::kPadMinus, "r", U'-', NoText()},
    {"a letter types", PcKey::kQ, "s", U'Q', Types()},
    {"Alt+letter by its place", PcKey::kQ, "a", U'a', Ext(16)},
    {"right Alt+letter waits to see", PcKey::kQ, "r", U'q', TypesOrAlt(Ext(16))},
    {"Ctrl+letter by the layout's letter", PcKey::kQ, "c", U'a', Ch(1)},
    {"Ctrl+Shift+letter by the layout's capital", PcKey::kQ, "sc", U'A', Ch(1)},
    {"Ctrl+letter without a Latin letter by its place", PcKey::kQ, "c", U'\u0439', Ch(17)},
    {"Ctrl+letter with no character", PcKey::kZ, "c", 0, Ch(26)},
    {"Alt+=", PcKey::kEquals, "a", U'=', Ext(131)},
    {"right Alt+9 waits to see", PcKey::kDigit9, "r", U'9', TypesOrAlt(Ext(128))},
    {"Ctrl+6", PcKey::kDigit6, "c", U'6', Ch(30)},
    {"Ctrl+9 has no text", PcKey::kDigit9, "c", U'9', NoText()},
    {"a digit types", PcKey::kDigit9, "", U'9', Types()},
    {"Ctrl+]", PcKey::kRightBracket, "c", U']', Ch(29)},
    {"Ctrl+\\ on the extra key", PcKey::kExtraBackslash, "c", U'\\', Ch(28)},
    {"Ctrl+space", PcKey::kSpace, "c", U' ', Ch(' ')},
    {"Ctrl+; has no text", PcKey::kSemicolon, "c", U';', NoText()},
    {"Alt+, has no text", PcKey::kComma, "a", U',', NoText()},
    {"right Alt+, waits to see", PcKey::kComma, "r", U',', TypesOrAlt(NoText())},
    {"a key the PC did not have types what the layout puts there", PcKey::kOther, "", U'<', Types()},
    {"a key the PC did not have, without a character", PcKey::kOther, "", 0, NoText()},
    {"a punctuation key without a character", PcKey::kApostrophe, "c", 0, NoText()},
    {"AltGr types the layout's character, Ctrl and Alt or not", PcKey::kQ, "cag", U'@', Types()},
    {"AltGr without a character is Alt", PcKey::kF1, "ag", 0, Ext(104)},
};

class Rules : public ::testing::TestWithParam<Rule> {};

TEST_P(Rules, GiveWhatThePcGave) {
  const Rule& r = GetParam();
  EXPECT_EQ(MapPcKey(PcPress{r.key, Mods(r.mods), r.character}), r.expected) << r.name;
}

INSTANTIATE_TEST_SUITE_P(Presses, Rules, ::testing::ValuesIn(kRules), [](const auto& info) {
  return "rule_" + std::to_string(info.index);
});

// The rules below are each one of the PC keyboard's that a port once got
// wrong: a table of presses each, with the text that followed the press
// where the port gets the character after it.
struct Settled {
  const char* name;
  PcKey key;
  const char* mods;
  char32_t character;  // what the port knows with the press (the key's own character)
  const char* text;    // the text that followed it, UTF-8; nullptr: none is looked at
  Keys expected;
};

Keys Settle(const Settled& c) {
  const KeyAction action = MapPcKey(PcPress{c.key, Mods(c.mods), c.character});
  if (action.kind == KeyAction::kKey) return {action.key};
  if (action.kind != KeyAction::kTypes || !c.text) return {};
  KeyAction press = action;
  press.plain = static_cast<int>(c.character);
  return platform::ResolveText(press, c.text);
}

void ExpectSettled(const Settled* begin, const Settled* end) {
  for (const Settled* c = begin; c != end; ++c) EXPECT_EQ(Settle(*c), c->expected) << c->name;
}

const KeyEvent kNoTextKey{KeyEvent::kNoText, {}};

// A right Alt that is a plain Alt (a US layout) lets the key's Shift
// character through: with Shift it is still Alt and a digit, "-" or "=".
TEST(Rules, TheRightAltIsAnAltWithShiftToo) {
  const Settled cases[] = {
      {"right Alt+Shift+1 as !", PcKey::kDigit1, "rs", U'1', "!", {KeyEvent::Ext(120)}},
      {"right Alt+Shift+2 as @", PcKey::kDigit2, "rs", U'2', "@", {KeyEvent::Ext(121)}},
      {"right Alt+Shift+- as _", PcKey::kMinus, "rs", U'-', "_", {KeyEvent::Ext(130)}},
      {"right Alt+Shift+= as +", PcKey::kEquals, "rs", U'=', "+", {KeyEvent::Ext(131)}},
      {"right Alt+Shift+[ as { has no text", PcKey::kLeftBracket, "rs", U'[', "{", {kNoTextKey}},
      {"right Alt+Shift+letter as its capital", PcKey::kQ, "rs", U'q', "Q", {KeyEvent::Ext(16)}},
      {"left Alt+Shift+1", PcKey::kDigit1, "as", U'1', nullptr, {KeyEvent::Ext(120)}},
      {"left Alt+Shift+[", PcKey::kLeftBracket, "as", U'[', nullptr, {kNoTextKey}},
      // Where it is AltGr its own character comes instead.
      {"AltGr+Shift+1 as inverted !", PcKey::kDigit1, "rs", U'1', "\xC2\xA1", {KeyEvent::Char(173)}},
      {"AltGr+7 as {", PcKey::kDigit7, "r", U'7', "{", {KeyEvent::Char('{')}},
      {"AltGr+Shift+[ without Shift's sign", PcKey::kLeftBracket, "r", U'[', "{", {KeyEvent::Char('{')}},
  };
  ExpectSettled(std::begin(cases), std::end(cases));
}

// Shift turns the keypad round: without NumLock it types the digit, though
// the system gives the key no text.
TEST(Rules, ShiftWithTheKeypadWithoutNumLockTypesTheDigit) {
  const Settled cases[] = {
      {"Shift+keypad 8", PcKey::kPad8, "s", 0, nullptr, {KeyEvent::Char('8')}},
      {"Shift+keypad 0", PcKey::kPad0, "s", 0, nullptr, {KeyEvent::Char('0')}},
      {"Shift+keypad 5", PcKey::kPad5, "s", 0, nullptr, {KeyEvent::Char('5')}},
      {"Shift+keypad .", PcKey::kPadPeriod, "s", 0, nullptr, {KeyEvent::Char('.')}},
      {"keypad 8 with NumLock", PcKey::kPad8, "n", 0, nullptr, {KeyEvent::Char('8')}},
      {"keypad . with NumLock is the layout's", PcKey::kPadPeriod, "n", U',', ",", {KeyEvent::Char(',')}},
      {"Shift+keypad 8 with NumLock is Up", PcKey::kPad8, "sn", 0, nullptr, {KeyEvent::Ext(72)}},
      {"keypad 8 without NumLock is Up", PcKey::kPad8, "", 0, nullptr, {KeyEvent::Ext(72)}},
  };
  ExpectSettled(std::begin(cases), std::end(cases));
}

// Ctrl with the keypad is Ctrl with its cursor key, NumLock on or off.
TEST(Rules, CtrlWithTheKeypadIsTheCursorBlocksCtrlKeyEitherWay) {
  const Settled cases[] = {
      {"Ctrl+keypad 4", PcKey::kPad4, "c", 0, nullptr, {KeyEvent::Ext(115)}},
      {"Ctrl+keypad 4 with NumLock", PcKey::kPad4, "cn", U'4', nullptr, {KeyEvent::Ext(115)}},
      {"Ctrl+keypad 6 with NumLock", PcKey::kPad6, "cn", U'6', nullptr, {KeyEvent::Ext(116)}},
      {"Ctrl+keypad 1 with NumLock", PcKey::kPad1, "cn", U'1', nullptr, {KeyEvent::Ext(117)}},
      {"Ctrl+keypad 3 with NumLock", PcKey::kPad3, "cn", U'3', nullptr, {KeyEvent::Ext(118)}},
      {"Ctrl+keypad 7 with NumLock", PcKey::kPad7, "cn", U'7', nullptr, {KeyEvent::Ext(119)}},
      {"Ctrl+keypad 8 with NumLock has no text", PcKey::kPad8, "cn", U'8', nullptr, {kNoTextKey}},
  };
  ExpectSettled(std::begin(cases), std::end(cases));
}

TEST(Rules, AltWithTheSpaceBarIsASpace) {
  const Settled cases[] = {
      {"Alt+space", PcKey::kSpace, "a", U' ', nullptr, {KeyEvent::Char(' ')}},
      {"Ctrl+Alt+space", PcKey::kSpace, "ca", U' ', nullptr, {KeyEvent::Char(' ')}},
      {"Shift+Alt+space", PcKey::kSpace, "sa", U' ', nullptr, {KeyEvent::Char(' ')}},
      {"right Alt+space as a plain Alt", PcKey::kSpace, "r", U' ', " ", {KeyEvent::Char(' ')}},
      {"AltGr+space as a no-break space", PcKey::kSpace, "r", U' ', "\xC2\xA0", {KeyEvent::Char(255)}},
  };
  ExpectSettled(std::begin(cases), std::end(cases));
}

// The page has the character Shift made; the window the key's own.
TEST(Rules, CtrlShiftWithTheBracketsAndBackslashGivesTheirControlCodes) {
  const Settled cases[] = {
      {"Ctrl+Shift+[ as {", PcKey::kLeftBracket, "cs", U'{', nullptr, {KeyEvent::Char(27)}},
      {"Ctrl+Shift+[ as [", PcKey::kLeftBracket, "cs", U'[', nullptr, {KeyEvent::Char(27)}},
      {"Ctrl+Shift+\\ as |", PcKey::kBackslash, "cs", U'|', nullptr, {KeyEvent::Char(28)}},
      {"Ctrl+Shift+\\ as \\", PcKey::kBackslash, "cs", U'\\', nullptr, {KeyEvent::Char(28)}},
      {"Ctrl+Shift+] as }", PcKey::kRightBracket, "cs", U'}', nullptr, {KeyEvent::Char(29)}},
      {"Ctrl+Shift+; as : has no text", PcKey::kSemicolon, "cs", U':', nullptr, {kNoTextKey}},
  };
  ExpectSettled(std::begin(cases), std::end(cases));
}

// Where the game reads a line the keys that type a name are their own; the
// window's keys stay the window's on every other key.
TEST(Rules, BindingsActWhereTheGameReadsOneKeyAndTheWindowsKeysOnTheRest) {
  struct Case {
    PcKey own, bound;
    bool one_key, line;
  };
  const Case cases[] = {
      {PcKey::kW, PcKey::kUp, true, false},
      {PcKey::kSpace, PcKey::kUp, true, false},
      {PcKey::kDigit1, PcKey::kF1, true, false},
      {PcKey::kPad8, PcKey::kUp, true, false},
      {PcKey::kP, PcKey::kPrintScreen, true, false},
      {PcKey::kF12, PcKey::kPrintScreen, true, true},
      {PcKey::kF11, PcKey::kFullscreen, true, true},
      {PcKey::kScrollLock, PcKey::kPause, true, true},
      {PcKey::kRightCtrl, PcKey::kMute, true, true},
      {PcKey::kLeftShift, PcKey::kDown, true, false},
      {PcKey::kRightCtrl, PcKey::kF1, true, false},
      {PcKey::kTab, PcKey::kEnter, true, false},
      {PcKey::kSemicolon, PcKey::kLeft, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::BindingActs(c.own, c.bound, false), c.one_key) << int(c.own) << " at one key";
    EXPECT_EQ(platform::BindingActs(c.own, c.bound, true), c.line) << int(c.own) << " at a line";
  }
}

// A port without a hold or a bell to switch: the keys are what the PC gave.
TEST(Rules, RequestsThePortDoesNotAnswerAreThePcsKeys) {
  const PcRequests none{.pause = false, .mute = false};
  EXPECT_EQ(MapPcKey(PcPress{PcKey::kPause, {}, 0}, none), NoText());
  EXPECT_EQ(MapPcKey(PcPress{PcKey::kPause, Mods("c"), 0}, none), Break());
  EXPECT_EQ(MapPcKey(PcPress{PcKey::kScrollLock, {}, 0}, none), Of(KeyAction::kNothing));
  EXPECT_EQ(MapPcKey(PcPress{PcKey::kMute, {}, 0}, none), NoText());
  // The requests it answers stay requests.
  EXPECT_EQ(MapPcKey(PcPress{PcKey::kPrintScreen, {}, 0}, none), Of(KeyAction::kScreenshot));
  EXPECT_EQ(MapPcKey(PcPress{PcKey::kEnter, Mods("a"), 0}, none), Of(KeyAction::kToggleFullscreen));
}

TEST(Rules, EveryLetterWithAltGivesItsPcScanCode) {
  // The PC's letter rows: Q..P from 16, A..L from 30, Z..M from 44.
  const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const int first[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; rows[r][i]; ++i) {
      const char letter = rows[r][i];
      const auto key = static_cast<PcKey>(static_cast<int>(PcKey::kA) + (letter - 'a'));
      EXPECT_EQ(MapPcKey(PcPress{key, Mods("a"), 0}), Ext(first[r] + i)) << "Alt+" << letter;
    }
}

// Where the port has the typed character with the press.
TEST(Rules, AKeyThatTypesGivesItsCharacterAsItsCodePage437Code) {
  using platform::WithCharacter;
  EXPECT_EQ(WithCharacter(Types(), U'y'), Ch('y'));
  EXPECT_EQ(WithCharacter(Types(), U'\u00e9'), Ch(130));
  EXPECT_EQ(WithCharacter(Types(), U'\u20ac'), Of(KeyAction::kNothing)) << "the PC had no euro sign";
  EXPECT_EQ(WithCharacter(Types(), 0), NoText());
  EXPECT_EQ(WithCharacter(Ext(72), U'x'), Ext(72)) << "only a key that types takes the character";
}

TEST(Rules, APressGivesItsKeyOrItsRequest) {
  platform::KeyOutput out;
  platform::Collect(Ext(72), out);
  platform::Collect(Types(), out);
  platform::Collect(Of(KeyAction::kNothing), out);
  EXPECT_EQ(out.keys, Keys{KeyEvent::Ext(72)});
  EXPECT_FALSE(out.screenshot || out.toggle_fullscreen || out.pause || out.toggle_mute);
  platform::Collect(Of(KeyAction::kScreenshot), out);
  platform::Collect(Of(KeyAction::kPause), out);
  EXPECT_TRUE(out.screenshot && out.pause);
  EXPECT_FALSE(out.toggle_fullscreen || out.toggle_mute);
  platform::Collect(Of(KeyAction::kToggleFullscreen), out);
  platform::Collect(Of(KeyAction::kToggleMute), out);
  EXPECT_TRUE(out.toggle_fullscreen && out.toggle_mute);
  EXPECT_EQ(out.keys.size(), 1u);
}

TEST(TextInput, CharactersAreTypedAsTheirCodePage437CodesAndOthersDropped) {
  struct TextCase {
    const char* utf8;
    std::string expected;  // one character per key
  };
  const TextCase cases[] = {
      {"a", "a"},
      {"A", "A"},
      {"!", "!"},
      {"~", "~"},
      {"\xC3\xA9", "\x82"},         // e acute
      {"\xC3\xBC", "\x81"},         // u diaeresis
      {"\xC3\x87", "\x80"},         // C cedilla, the first of the upper half
      {"\xC2\xA3", "\x9C"},         // pound sign
      {"\xC2\xBD", "\xAB"},         // one half
      {"\xC3\x9F", "\xE1"},         // sharp s
      {"\xCE\xB2", "\xE1"},         // beta: the same glyph on the PC
      {"\xCF\x80", "\xE3"},         // pi
      {"\xE2\x96\x88", "\xDB"},     // the full block
      {"\xC2\xA0", "\xFF"},         // no-break space, the last code
      {"\xC3\xBF", "\x98"},         // y diaeresis: 152, not its Latin-1 255
      {"\xC3\x80", ""},             // A grave: no capital of it on the PC
      {"\xC2\xA4", ""},             // nor the currency sign
      {"\xE2\x82\xAC", ""},         // nor the euro sign
      {"\xF0\x9F\x98\x80", ""},     // nor an emoji
      {"\xE2\x98\xBA", ""},         // the smiling face of code 1 is no typed character
      {"ab\xE2\x82\xAC" "c\xC3\xA9", "abc\x82"},  // a composed text keeps what fits, in order
      {"\xC3", ""},                  // a cut-off character is no character
      {"\xFF" "x", "x"},             // nor is a stray byte
  };
  for (const TextCase& c : cases) {
    const std::vector<KeyEvent> keys = platform::MapTextInput(c.utf8);
    ASSERT_EQ(keys.size(), c.expected.size()) << c.utf8;
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], KeyEvent::Char(c.expected[i])) << c.utf8;
  }
}

TEST(TextInput, EveryCodeOfTheUpperHalfIsTypedByItsCharacter) {
  // Each of the 128 characters, written as UTF-8, comes back as its own code.
  for (int code = 128; code < 256; ++code) {
    const char32_t cp = platform::Cp437ToUnicode(static_cast<unsigned char>(code));
    ASSERT_GE(cp, 0xA0u) << code;
    std::string utf8;
    if (cp < 0x800) {
      utf8 += char(0xC0 | (cp >> 6));
    } else {
      utf8 += char(0xE0 | (cp >> 12));
      utf8 += char(0x80 | ((cp >> 6) & 0x3F));
    }
    utf8 += char(0x80 | (cp & 0x3F));
    EXPECT_EQ(platform::MapTextInput(utf8), std::vector<KeyEvent>{KeyEvent::Char(static_cast<unsigned char>(code))})
        << "code " << code;
  }
}

// A character past the first 65,536 code points is none of the PC's, even
// where its low bits are one (a, e acute): for every first byte of a
// four-byte character, F0 to F4, and those past Unicode, F5 to F7.
TEST(TextInput, ACharacterBeyondTheFirstPlaneTypesNothing) {
  for (char32_t first = 0xF0; first <= 0xF7; ++first) {
    for (char32_t low : {char32_t{'a'}, char32_t{0xE9}}) {
      const char32_t cp = ((first & 0x07) << 18) | 0x10000 | low;
      std::string utf8 = {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)), char(0x80 | ((cp >> 6) & 0x3F)),
                          char(0x80 | (cp & 0x3F))};
      ASSERT_EQ(static_cast<unsigned char>(utf8[0]), first);
      EXPECT_TRUE(platform::MapTextInput(utf8).empty()) << std::hex << "U+" << static_cast<unsigned long>(cp);
      // And it takes nothing of what follows.
      EXPECT_EQ(platform::MapTextInput(utf8 + "x"), std::vector<KeyEvent>{KeyEvent::Char('x')});
    }
  }
}

// One port's held key, looked at every millisecond as the ports do.
class Held : public ::testing::Test {
 protected:
  using Clock = std::chrono::steady_clock;
  using ms = std::chrono::milliseconds;
  Clock::time_point t0{std::chrono::seconds(10)};
  platform::Typematic<int> held;

  Keys RepeatsBetween(Clock::duration from, Clock::duration until) {
    Keys all;
    for (auto t = from; t <= until; t += ms(1)) held.Repeat(t0 + t, all);
    return all;
  }
};

TEST_F(Held, WhatAPressDoesToTheHeldKey) {
  struct Case {
    const char* name;
    KeyAction press;
    bool repeats;
  };
  const Case cases[] = {
      {"a key repeats", Ext(75), true},
      {"a break is handled once", Break(), false},
      {"a request stops the repeat", Of(KeyAction::kScreenshot), false},
      {"a key that types repeats once it has typed", Types(), true},
  };
  for (const Case& c : cases) {
    held.Press(1, Keys{KeyEvent::Char('z')}, t0 - ms(400));
    held.Press(2, c.press, t0);
    if (c.press.kind == KeyAction::kTypes) {
      EXPECT_EQ(held.Next(), std::nullopt) << c.name << ": nothing to repeat before its text";
      held.Types(Keys{KeyEvent::Char('q')});
      held.Types(Keys{KeyEvent::Char('x')});  // a later text is not this key's
    }
    const Keys repeats = RepeatsBetween({}, ms(1499));
    if (!c.repeats) {
      EXPECT_EQ(repeats, Keys{}) << c.name;
      continue;
    }
    const KeyEvent want = c.press.kind == KeyAction::kTypes ? KeyEvent::Char('q') : c.press.key;
    EXPECT_EQ(repeats, Keys(30, want)) << c.name;
  }
}

TEST_F(Held, NoKeyLeavesTheHeldKeyRepeating) {
  held.Press(1, Keys{KeyEvent::Ext(72)}, t0);
  held.Press(2, Of(KeyAction::kNothing), t0 + ms(100));
  EXPECT_EQ(held.Next(), t0 + ms(500));
  held.Release(2);
  EXPECT_EQ(RepeatsBetween({}, ms(540)), (Keys{KeyEvent::Ext(72), KeyEvent::Ext(72)}));
}

TEST_F(Held, ReleasingAnotherKeyOrAnotherDeviceLeavesItHeld) {
  held.Press(7, Keys{KeyEvent::Ext(77)}, t0);
  held.Release(8);
  held.ReleaseIf([](int source) { return source > 7; });
  EXPECT_NE(held.Next(), std::nullopt);
  held.ReleaseIf([](int source) { return source == 7; });
  EXPECT_EQ(held.Next(), std::nullopt);
  EXPECT_EQ(RepeatsBetween({}, ms(2000)), Keys{});
}

TEST_F(Held, ABusyGameGetsOneRepeatNotABurst) {
  held.Press(1, Keys{KeyEvent::Ext(77)}, t0);
  Keys out;
  held.Repeat(t0 + std::chrono::seconds(3), out);
  EXPECT_EQ(out, Keys{KeyEvent::Ext(77)});
  EXPECT_GT(*held.Next(), t0 + std::chrono::seconds(3));
  EXPECT_LE(*held.Next(), t0 + std::chrono::seconds(3) + platform::kRepeatInterval);
}

}  // namespace
