// Tests of the window's key mapping: PC key texts from SDL's scan codes, key codes and modifiers.
#include "platform/sdl/sdl_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/input/replay.h"

namespace {

using platform::KeyAction;
using platform::KeyEvent;

// Turns an action into words for a failure line. The kind is used as an index into the name list,
// so the list has to keep the order and length of KeyAction's kinds: a kind added there without a
// name here would read past the end.
std::string Describe(const KeyAction& a) {
  static const char* kKinds[] = {"nothing", "key", "types", "screenshot", "fullscreen", "pause", "mute"};
  std::string s = kKinds[a.kind];
  // A key is printed for a plain key action and also for one that still waits for text but carries
  // an Alt key (alt_if_plain). The bytes come out as decimal numbers because an extended key text
  // begins with a zero byte, so Up reads "key text 0 72".
  if (a.kind == KeyAction::kKey || a.alt_if_plain) {
    static const char* kKeyKinds[] = {"text", "no text", "break"};
    s += std::string(" ") + kKeyKinds[a.key.kind];
    // As unsigned char a byte above 127 prints as itself: 173 stays 173 and does not turn into -83
    // where char is signed.
    for (unsigned char c : a.key.text) s += " " + std::to_string(c);
  }
  return s;
}

// The text comes as a std::string so that zero bytes inside it survive. The cases build it with an
// explicit length, std::string("\0H", 2), since a string made from the bare literal would stop at
// the zero and be empty.
KeyAction Text(std::string t) { return {KeyAction::kKey, KeyEvent::Text(std::move(t))}; }
KeyAction Ch(int c) { return {KeyAction::kKey, KeyEvent::Char(static_cast<unsigned char>(c))}; }
// An extended key: a zero byte, then the scan code. 'H' is 72, so Ext(72) and the text "\0H" are
// the same key, and the cases use both spellings.
KeyAction Ext(int scan) { return {KeyAction::kKey, KeyEvent::Ext(static_cast<unsigned char>(scan))}; }
// A key press that reaches the game with an empty text. This differs from kNothing, which puts no
// key in the output at all: Ctrl+1 gives the former, Shift alone the latter.
KeyAction NoText() { return {KeyAction::kKey, KeyEvent{KeyEvent::kNoText, {}}}; }
KeyAction Break() { return {KeyAction::kKey, KeyEvent{KeyEvent::kBreak, {}}}; }
// An action without a key, for the window's own requests and for presses that mean nothing by
// themselves.
KeyAction Of(KeyAction::Kind k) { return {k, {}}; }
// The action of a printable key: no key text is known at the press, only the key code, kept in
// plain. The character is settled later, when the text input arrives or the batch of events ends.
KeyAction Await(int keycode) {
  KeyAction a{KeyAction::kTypes, {}};
  a.plain = keycode;
  return a;
}

struct Case {
  const char* name;
  // Plain ints and not SDL's enum types, because the table also holds numbers outside SDL's range,
  // such as -1 and SDL_NUM_SCANCODES + 7, which the mapping has to survive.
  int scancode;
  int keycode;
  // Modifier flags or'ed together, including the lock states: KMOD_NUM here means NumLock is on,
  // not that its key is pressed.
  int mod;
  KeyAction expected;
};

// Test names and failure lines show the case by its name, not as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr int kNone = KMOD_NONE;
constexpr int kShift = KMOD_LSHIFT;
constexpr int kCtrl = KMOD_LCTRL;
// The left Alt only. The right one is written out as KMOD_RALT where it matters, because with a
// printable key it may be AltGr: left Alt+Q is decided at the press, while right Alt+Q has to wait
// for the text.
constexpr int kAlt = KMOD_LALT;
constexpr int kNum = KMOD_NUM;

// The rules behind the rows: Ctrl with a letter follows the key code (c is 3), Alt with a letter
// follows the position of the key (Q is 16), and Alt with the digit row counts from 120 for 1 to
// 129 for 0. On the keypad NumLock and Shift cancel each other: 8 types '8' with exactly one of
// them and is Up (72) with both or neither. Ctrl there gives the cursor form even with NumLock on,
// so Ctrl+keypad 4 is 115, as Ctrl+Left is.
const Case kCases[] = {
    // The four keys of the flight.
    {"Up", SDL_SCANCODE_UP, SDLK_UP, kNone, Text(std::string("\0H", 2))},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, kNone, Text(std::string("\0K", 2))},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kNone, Text(std::string("\0M", 2))},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, kNone, Ext(80)},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kNone, Ch(27)},
    {"Esc with CapsLock", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_CAPS, Ch(27)},
    // Character keys without a text input of their own.
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kNone, Ch(13)},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kNum, Ch(13)},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kNone, Ch(8)},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, kNone, Ch(9)},
    {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, kShift, Ext(15)},
    {"Ctrl+C", SDL_SCANCODE_C, SDLK_c, kCtrl, Text("\x03")},
    {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, KMOD_RCTRL, Ch(1)},
    {"Ctrl+Shift+Z", SDL_SCANCODE_Z, SDLK_z, kCtrl | kShift, Ch(26)},
    {"Ctrl+letter follows the layout (AZERTY A on the Q key)", SDL_SCANCODE_Q, SDLK_a, kCtrl, Ch(1)},
    {"Ctrl+2 is the code-0 key 3", SDL_SCANCODE_2, SDLK_2, kCtrl, Ext(3)},
    {"Ctrl+1 has no text", SDL_SCANCODE_1, SDLK_1, kCtrl, NoText()},
    {"Ctrl+[ is Esc's code", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, kCtrl, Ch(27)},
    {"Ctrl+Enter is a line feed", SDL_SCANCODE_RETURN, SDLK_RETURN, kCtrl, Ch(10)},
    // Function keys and their modifiers (Alt over Ctrl over Shift).
    {"F1", SDL_SCANCODE_F1, SDLK_F1, kNone, Text(std::string("\0;", 2))},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, kNone, Ext(68)},
    {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, kShift, Ext(84)},
    {"Ctrl+F10", SDL_SCANCODE_F10, SDLK_F10, kCtrl, Ext(103)},
    {"Alt+F1", SDL_SCANCODE_F1, SDLK_F1, kAlt, Ext(104)},
    {"Ctrl+Alt+Shift+F2", SDL_SCANCODE_F2, SDLK_F2, kCtrl | kAlt | kShift, Ext(105)},
    {"F11", SDL_SCANCODE_F11, SDLK_F11, kNone, Ext(133)},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, kNone, Ext(134)},
    {"Shift+F11", SDL_SCANCODE_F11, SDLK_F11, KMOD_RSHIFT, Ext(135)},
    {"Ctrl+F12", SDL_SCANCODE_F12, SDLK_F12, kCtrl, Ext(138)},
    {"Alt+F12", SDL_SCANCODE_F12, SDLK_F12, kAlt, Ext(140)},
    // Alt with letters (by position) and with the digit row.
    {"Alt+X", SDL_SCANCODE_X, SDLK_x, kAlt, Ext(45)},
    {"Alt+Q", SDL_SCANCODE_Q, SDLK_q, kAlt, Ext(16)},
    {"Alt+M", SDL_SCANCODE_M, SDLK_m, kAlt, Ext(50)},
    {"Alt+A", SDL_SCANCODE_A, SDLK_a, kAlt | kShift, Ext(30)},
    {"Alt+1", SDL_SCANCODE_1, SDLK_1, kAlt, Ext(120)},
    {"Alt+0", SDL_SCANCODE_0, SDLK_0, kAlt, Ext(129)},
    {"Alt+-", SDL_SCANCODE_MINUS, SDLK_MINUS, kAlt, Ext(130)},
    {"Alt+=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, kAlt, Ext(131)},
    {"Alt+;", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, kAlt, NoText()},
    // The cursor block and its Ctrl forms.
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, kNone, Ext(71)},
    {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kNone, Ext(73)},
    {"End", SDL_SCANCODE_END, SDLK_END, kNone, Ext(79)},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kNone, Ext(81)},
    {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, kNone, Ext(82)},
    {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, kNone, Ext(83)},
    {"Shift+Up", SDL_SCANCODE_UP, SDLK_UP, kShift, Ext(72)},
    {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, kCtrl, Ext(115)},
    {"Ctrl+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kCtrl, Ext(116)},
    {"Ctrl+End", SDL_SCANCODE_END, SDLK_END, kCtrl, Ext(117)},
    {"Ctrl+PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kCtrl, Ext(118)},
    {"Ctrl+Home", SDL_SCANCODE_HOME, SDLK_HOME, kCtrl, Ext(119)},
    {"Ctrl+PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kCtrl, Ext(132)},
    {"Ctrl+Up has no text", SDL_SCANCODE_UP, SDLK_UP, kCtrl, NoText()},
    {"Alt+Left has no text", SDL_SCANCODE_LEFT, SDLK_LEFT, kAlt, NoText()},
    {"Ctrl+PrtSc", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, kCtrl, Ext(114)},
    // The keypad without NumLock gives the cursor block's texts.
    {"keypad 8 without NumLock", SDL_SCANCODE_KP_8, SDLK_KP_8, kNone, Ext(72)},
    {"keypad 4 without NumLock", SDL_SCANCODE_KP_4, SDLK_KP_4, kNone, Ext(75)},
    {"keypad 6 without NumLock", SDL_SCANCODE_KP_6, SDLK_KP_6, kNone, Ext(77)},
    {"keypad 2 without NumLock", SDL_SCANCODE_KP_2, SDLK_KP_2, kNone, Ext(80)},
    {"keypad 7 without NumLock", SDL_SCANCODE_KP_7, SDLK_KP_7, kNone, Ext(71)},
    {"keypad 3 without NumLock", SDL_SCANCODE_KP_3, SDLK_KP_3, kNone, Ext(81)},
    {"keypad 0 without NumLock", SDL_SCANCODE_KP_0, SDLK_KP_0, kNone, Ext(82)},
    {"keypad . without NumLock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kNone, Ext(83)},
    {"Ctrl+keypad 4", SDL_SCANCODE_KP_4, SDLK_KP_4, kCtrl | kNum, Ext(115)},
    {"keypad 5 without NumLock", SDL_SCANCODE_KP_5, SDLK_KP_5, kNone, NoText()},
    {"Shift+keypad 8 with NumLock", SDL_SCANCODE_KP_8, SDLK_KP_8, kNum | kShift, Ext(72)},
    {"keypad 8 with NumLock types", SDL_SCANCODE_KP_8, SDLK_KP_8, kNum, Ch('8')},
    {"Shift+keypad 8 without NumLock types", SDL_SCANCODE_KP_8, SDLK_KP_8, kShift, Ch('8')},
    {"keypad +", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, kNone, Await(SDLK_KP_PLUS)},
    // Printable keys: the character comes with the text input.
    {"a", SDL_SCANCODE_A, SDLK_a, kNone, Await(SDLK_a)},
    {"Shift+a", SDL_SCANCODE_A, SDLK_a, kShift, Await(SDLK_a)},
    {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, kNone, Await(SDLK_SPACE)},
    {"Shift+1", SDL_SCANCODE_1, SDLK_1, kShift, Await(SDLK_1)},
    {"the extra key of European keyboards", SDL_SCANCODE_NONUSBACKSLASH, '<', kNone, Await('<')},
    // Breaks, no keys, and the window's own keys.
    {"Ctrl+Break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, kCtrl, Break()},
    {"Break as its own key", SDL_SCANCODE_CANCEL, SDLK_CANCEL, kCtrl, Break()},
    {"Pause alone holds the game", SDL_SCANCODE_PAUSE, SDLK_PAUSE, kNone, Of(KeyAction::kPause)},
    {"Scroll Lock mutes the bell", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, kNone, Of(KeyAction::kToggleMute)},
    {"the keyboard's mute key", SDL_SCANCODE_MUTE, SDLK_MUTE, kNone, Of(KeyAction::kToggleMute)},
    {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, kShift, Of(KeyAction::kNothing)},
    {"right Ctrl alone", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, Of(KeyAction::kNothing)},
    {"Alt alone", SDL_SCANCODE_LALT, SDLK_LALT, kAlt, Of(KeyAction::kNothing)},
    {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, kNum, Of(KeyAction::kNothing)},
    {"a desktop shortcut", SDL_SCANCODE_E, SDLK_e, KMOD_LGUI, Of(KeyAction::kNothing)},
    {"a key the PC never had", SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP, kNone, NoText()},
    {"a scan code beyond SDL's types what its key code is", SDL_NUM_SCANCODES + 7, 'x', kNone, Await('x')},
    {"a negative scan code", -1, SDLK_UNKNOWN, kNone, NoText()},
    {"Print Screen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, kNone, Of(KeyAction::kScreenshot)},
    {"Menu key", SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, kNone, Of(KeyAction::kScreenshot)},
    {"Alt+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kAlt, Of(KeyAction::kToggleFullscreen)},
    {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT, Of(KeyAction::kToggleFullscreen)},
};

// The instantiated suite is called Keys/KeyDown, so the plain tests below that are also named
// KeyDown form a suite of their own. GoogleTest does not let one suite mix two fixture classes.
class KeyDown : public ::testing::TestWithParam<Case> {};

// MapKeyDown is given one press and no history, so each row stands by itself. Text input, repeats
// and held keys need the KeyTranslator and are tested further down.
TEST_P(KeyDown, MapsToThePcKeyText) {
  const Case& c = GetParam();
  const KeyAction got = platform::MapKeyDown(c.scancode, c.keycode, c.mod);
  EXPECT_EQ(got, c.expected) << c.name << ": got " << Describe(got) << ", want " << Describe(c.expected);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name and wants each name
// once, so the readable case name is rewritten here.
INSTANTIATE_TEST_SUITE_P(Keys, KeyDown, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  // The cast is needed because isalnum is undefined for a negative char, which a byte above 127
  // would be where char is signed.
  for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  // The index keeps names apart that become equal: "Alt+-", "Alt+=" and "Alt+;" all turn into
  // "Alt__".
  return name + "_" + std::to_string(info.index);
});

// Alt and Ctrl number the same letter in different ways, by its place on the keyboard and by its
// place in the alphabet, so the loop checks both for all 26 letters.
TEST(KeyDown, EveryLetterWithAltGivesItsPcScanCode) {
  // The PC's letter rows: Q..P from 16, A..L from 30, Z..M from 44.
  const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // A letter's code is its row's first code plus its column: m is the seventh of the third row, so
  // 44 + 6 = 50, which agrees with the Alt+M case of the table.
  const int first[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; rows[r][i]; ++i) {
      // The letter doubles as the key code, since SDL's key codes for letters are their lower-case
      // ASCII values.
      const char letter = rows[r][i];
      // SDL numbers the letter scan codes in alphabetical order without gaps, whatever the row, so
      // x is SDL_SCANCODE_A + 23.
      const int scancode = SDL_SCANCODE_A + (letter - 'a');
      EXPECT_EQ(platform::MapKeyDown(scancode, letter, kAlt), Ext(first[r] + i)) << "Alt+" << letter;
      // The control codes count from 1 for a, so x gives 24 here while the line above expects 45
      // for it with Alt.
      EXPECT_EQ(platform::MapKeyDown(scancode, letter, kCtrl), Ch(letter - 'a' + 1)) << "Ctrl+" << letter;
    }
}

// Each modifier has a block of ten codes for F1 to F10, and F11 and F12 sit apart from 133 on in
// pairs. A formula that simply ran on past F10 would give F11 the code 69 and not 133.
TEST(KeyDown, EveryFunctionKeyWithEveryModifier) {
  for (int i = 0; i < 12; ++i) {
    const int sc = SDL_SCANCODE_F1 + i;
    const int plain = i < 10 ? 59 + i : 133 + (i - 10);
    const int shift = i < 10 ? 84 + i : 135 + (i - 10);
    const int ctrl = i < 10 ? 94 + i : 137 + (i - 10);
    // For example F2 (i = 1) is 104 + 1 = 105 and F12 (i = 11) is 139 + 1 = 140, as in the table.
    const int alt = i < 10 ? 104 + i : 139 + (i - 10);
    // The key code stays SDLK_F1 for all twelve keys, so these checks pass only if the scan code
    // alone decides which function key it is.
    EXPECT_EQ(platform::MapKeyDown(sc, SDLK_F1, kNone), Ext(plain)) << "F" << i + 1;
    EXPECT_EQ(platform::MapKeyDown(sc, SDLK_F1, kShift), Ext(shift)) << "Shift+F" << i + 1;
    EXPECT_EQ(platform::MapKeyDown(sc, SDLK_F1, kCtrl), Ext(ctrl)) << "Ctrl+F" << i + 1;
    EXPECT_EQ(platform::MapKeyDown(sc, SDLK_F1, kAlt), Ext(alt)) << "Alt+F" << i + 1;
  }
}

// With the right Alt a press cannot be decided until its text is known. MapKeyDown therefore
// returns an action that holds both readings, and ResolveText picks one by comparing the text with
// the key's own character.
TEST(TextInput, RightAltIsAltGrOnlyWhenItMakesAnotherCharacter) {
  // With a plain right Alt the text is the key's own letter: the key is Alt+Q.
  const KeyAction q = platform::MapKeyDown(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT);
  // An assertion that ends the test, since the lines below have a meaning only for an action that
  // waits for text.
  ASSERT_EQ(q.kind, KeyAction::kTypes);
  EXPECT_EQ(platform::ResolveText(q, "q"), std::vector<KeyEvent>{KeyEvent::Ext(16)});
  // The comparison ignores case: a capital Q, as Caps Lock would make it, is still the key's own
  // letter and so still Alt+Q.
  EXPECT_EQ(platform::ResolveText(q, "Q"), std::vector<KeyEvent>{KeyEvent::Ext(16)});
  // As AltGr it types what the layout puts there.
  EXPECT_EQ(platform::ResolveText(q, "@"), std::vector<KeyEvent>{KeyEvent::Char('@')});
  // The digit row works the same way: "{" is a character of the layout's own and is typed, while
  // "7" is the key's own and gives Alt+7, 120 + 6 = 126.
  const KeyAction seven = platform::MapKeyDown(SDL_SCANCODE_7, SDLK_7, KMOD_RALT);
  EXPECT_EQ(platform::ResolveText(seven, "{"), std::vector<KeyEvent>{KeyEvent::Char('{')});
  EXPECT_EQ(platform::ResolveText(seven, "7"), std::vector<KeyEvent>{KeyEvent::Ext(126)});
  // A plain printable key takes its text as it comes.
  const KeyAction a = platform::MapKeyDown(SDL_SCANCODE_A, SDLK_a, kShift);
  // Here the text is also the key's own letter, but no right Alt was held, so it is typed and not
  // turned into Alt+A.
  EXPECT_EQ(platform::ResolveText(a, "A"), std::vector<KeyEvent>{KeyEvent::Char('A')});
}

// The window's events as they come for one key press after another.
class Typing : public ::testing::Test {
 protected:
  using Clock = platform::Clock;
  // The moment all times in these tests are counted from. The tests pass offsets, and the helpers
  // add them to it.
  Clock::time_point t0{std::chrono::seconds(100)};

  // Sends a press, its text if there is one, and the end of the batch, in that order. The key
  // stays held afterwards: a test that wants it released has to call KeyUp itself. A null text
  // means that the system sent none, as after a dead key.
  std::vector<KeyEvent> Down(int scancode, int keycode, int mod, const char* text = nullptr,
                             Clock::duration at = {}, bool system_repeat = false) {
    platform::KeyTranslator::Output out;
    keys.KeyDown(scancode, keycode, mod, system_repeat, t0 + at, out);
    if (text) keys.TextInput(text, out);
    // Settles a press that still waits for text. Right Alt+Q without a text becomes Alt+Q only
    // here, because until the batch ends an "@" could still follow; leaving the call out would
    // lose that key.
    keys.EndOfEvents(out);
    // The return value holds just the keys. The requests to the window, such as a screenshot, are
    // read from this copy, which the next press replaces.
    last = out;
    return out.keys;
  }
  // Looks for repeats from the start time up to and including the given offset. A later call walks
  // the early times again, which yields nothing since no repeat is due then.
  std::vector<KeyEvent> RepeatsUntil(Clock::duration until) {
    std::vector<KeyEvent> all;
    // The host looks every millisecond or so; so does this.
    for (auto t = Clock::duration::zero(); t <= until; t += std::chrono::milliseconds(1)) {
      platform::KeyTranslator::Output out;
      keys.Repeat(t0 + t, out);
      all.insert(all.end(), out.keys.begin(), out.keys.end());
    }
    return all;
  }

  platform::KeyTranslator keys;
  platform::KeyTranslator::Output last;
};

using Keys = std::vector<KeyEvent>;

TEST_F(Typing, APrintableKeyTypesItsTextAndRepeatsItAtThePcRate) {
  EXPECT_EQ(Down(SDL_SCANCODE_A, SDLK_a, kShift, "A"), Keys{KeyEvent::Char('A')});
  // The system's own repeats, text and all, are not the PC's.
  EXPECT_EQ(Down(SDL_SCANCODE_A, SDLK_a, kShift, "A", std::chrono::milliseconds(250), true), Keys{});
  // Ends one millisecond before the 31st repeat, due at 1.5 s. The count also shows that the
  // system's repeat at 250 ms did not restart the delay: counted from there, the first repeat
  // would come at 750 ms and only 23 would fit.
  const Keys repeats = RepeatsUntil(std::chrono::milliseconds(1499));
  // The first repeat at 0.5 s, then 30 a second: 0.5 s + 29 more by 1.5 s.
  EXPECT_EQ(repeats.size(), 30u);
  for (const KeyEvent& k : repeats) EXPECT_EQ(k, KeyEvent::Char('A'));
  keys.KeyUp(SDL_SCANCODE_A);
  EXPECT_EQ(RepeatsUntil(std::chrono::seconds(3)), Keys{});
  // With no key held there is no next time, so a host that sleeps until the next repeat has
  // nothing to wake for.
  EXPECT_EQ(keys.NextRepeat(), std::nullopt);
}

TEST_F(Typing, UpHeldDownRepeatsAndOnlyTheLastKeyPressedRepeats) {
  EXPECT_EQ(Down(SDL_SCANCODE_UP, SDLK_UP, kNone), Keys{KeyEvent::Ext(72)});
  EXPECT_EQ(keys.NextRepeat(), t0 + std::chrono::milliseconds(500));
  // Repeats fall at 500 ms and about 533 ms; the third would come at about 567 ms, after this
  // window.
  const Keys up = RepeatsUntil(std::chrono::milliseconds(540));
  EXPECT_EQ(up, (Keys{KeyEvent::Ext(72), KeyEvent::Ext(72)}));
  // Left pressed while Up is held: Left repeats from its own press, Up no more.
  EXPECT_EQ(Down(SDL_SCANCODE_LEFT, SDLK_LEFT, kNone, nullptr, std::chrono::milliseconds(540)),
            Keys{KeyEvent::Ext(75)});
  keys.KeyUp(SDL_SCANCODE_UP);  // letting Up go does not stop Left
  // Left was pressed at 540 ms, so its first repeat is due at 1040 ms, the last moment looked at.
  // Had it taken over Up's timing, several repeats would be in the list.
  const Keys left = RepeatsUntil(std::chrono::milliseconds(1040));
  EXPECT_EQ(left, Keys{KeyEvent::Ext(75)});
}

// The host looks just once, 3 s after the press. At 30 a second about 75 repeats have fallen due
// by then, and one is delivered.
TEST_F(Typing, ABusyGameGetsOneRepeatNotABurst) {
  Down(SDL_SCANCODE_RIGHT, SDLK_RIGHT, kNone);
  platform::KeyTranslator::Output out;
  keys.Repeat(t0 + std::chrono::seconds(3), out);
  EXPECT_EQ(out.keys, Keys{KeyEvent::Ext(77)});
  // The next repeat has to be set past the present moment and not merely one step past the old
  // one; otherwise the following looks would hand out the backlog one by one.
  EXPECT_GT(*keys.NextRepeat(), t0 + std::chrono::seconds(3));
}

// A press whose meaning is already settled has to swallow the text the system sends after it. If
// not, Alt+X would give its extended key and then also type an x.
TEST_F(Typing, TextThatCameWithAnotherMeaningIsDropped) {
  struct Case {
    const char* name;
    int scancode, keycode, mod;
    const char* text;  // what the window system sends after the press
    Keys expected;
  };
  const Case cases[] = {
      {"Alt+X", SDL_SCANCODE_X, SDLK_x, kAlt, "x", {KeyEvent::Ext(45)}},
      {"Ctrl+1", SDL_SCANCODE_1, SDLK_1, kCtrl, "1", {KeyEvent{KeyEvent::kNoText, {}}}},
      {"right Alt as plain Alt", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, "q", {KeyEvent::Ext(16)}},
      {"right Alt as AltGr", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, "@", {KeyEvent::Char('@')}},
      {"right Alt without a text", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, nullptr, {KeyEvent::Ext(16)}},
      {"a dead key: no text, no key", SDL_SCANCODE_APOSTROPHE, '\'', kNone, nullptr, {}},
      {"Ctrl+Break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, kCtrl, nullptr, {KeyEvent{KeyEvent::kBreak, {}}}},
  };
  for (const Case& c : cases) {
    platform::KeyTranslator fresh;
    // Assigning a new translator clears the held key and any waiting press, so that no case
    // depends on the one before it.
    keys = fresh;
    EXPECT_EQ(Down(c.scancode, c.keycode, c.mod, c.text), c.expected) << c.name;
    keys.KeyUp(c.scancode);
  }
  // Text of its own (an input method, no key press before it) is typed.
  platform::KeyTranslator::Output out;
  // No press is waiting at this point, so the text belongs to no key and becomes one key per
  // character.
  keys.TextInput("ok", out);
  EXPECT_EQ(out.keys, (Keys{KeyEvent::Char('o'), KeyEvent::Char('k')}));
}

// Two ways for a repeat not to happen: Break does not start one, and losing the focus ends the one
// that Down started, without a KeyUp having come.
TEST_F(Typing, BreakDoesNotRepeatAndFocusLossStopsTheHeldKey) {
  Down(SDL_SCANCODE_PAUSE, SDLK_PAUSE, kCtrl);
  EXPECT_EQ(keys.NextRepeat(), std::nullopt);
  Down(SDL_SCANCODE_DOWN, SDLK_DOWN, kNone);
  keys.FocusLost();
  EXPECT_EQ(RepeatsUntil(std::chrono::seconds(2)), Keys{});
}

// These presses put nothing in the key list and only set a flag. The flags belong to a single
// output: the screenshot of the first press is no longer set after the second.
TEST_F(Typing, TheWindowsOwnKeysAreRequestsNotKeys) {
  EXPECT_EQ(Down(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, kNone), Keys{});
  EXPECT_TRUE(last.screenshot);
  EXPECT_FALSE(last.toggle_fullscreen);
  EXPECT_EQ(Down(SDL_SCANCODE_RETURN, SDLK_RETURN, kAlt), Keys{});
  EXPECT_TRUE(last.toggle_fullscreen);
  EXPECT_FALSE(last.screenshot);
  EXPECT_EQ(keys.NextRepeat(), std::nullopt);
}

// One window press after another, each with the text the system sent after it.
struct Press {
  const char* name;
  int scancode, keycode, mod;
  // Null if the system sends no text after this press.
  const char* text;
  Keys expected;
  // True while the game reads a whole line. Bound keys that type a character then do so and do not
  // act as their binding.
  bool line_read = false;
};

// Runs the rows in order through one translator and compares just the keys of each press. With
// fresh_each held keys are forgotten before each row; pass false when a row depends on a key that
// an earlier row left held.
void ExpectPresses(platform::KeyTranslator& keys, const std::vector<Press>& presses, bool fresh_each = true) {
  for (const Press& p : presses) {
    if (fresh_each) keys.FocusLost();
    platform::KeyTranslator::Output out;
    // All presses carry the same time, as no repeats are looked for here.
    keys.KeyDown(p.scancode, p.keycode, p.mod, false, {}, out, p.line_read);
    if (p.text) keys.TextInput(p.text, out);
    keys.EndOfEvents(out);
    EXPECT_EQ(out.keys, p.expected) << p.name;
  }
}

const KeyEvent kNoTextKey{KeyEvent::kNoText, {}};

// With Shift held the text must be compared with what Shift makes of the key, not only with the
// bare key: "!" differs from "1" but is still just Shift+1, so the press is Alt+1. The same "@"
// that is AltGr's on Q is a plain Alt+2 with Shift on the 2 key.
TEST_F(Typing, TheRightAltAsAPlainAltIsAnAltWithShiftToo) {
  // The bytes C2 A1 are UTF-8 for the inverted exclamation mark, which Shift+1 does not make, so
  // it is typed, as byte 173 of the PC's code page 437.
  ExpectPresses(keys, {
      {"right Alt+Shift+1", SDL_SCANCODE_1, SDLK_1, KMOD_RALT | kShift, "!", {KeyEvent::Ext(120)}},
      {"right Alt+Shift+2", SDL_SCANCODE_2, SDLK_2, KMOD_RALT | kShift, "@", {KeyEvent::Ext(121)}},
      {"right Alt+Shift+=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_RALT | kShift, "+", {KeyEvent::Ext(131)}},
      {"right Alt+Shift+[", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_RALT | kShift, "{", {kNoTextKey}},
      {"AltGr+Shift+1", SDL_SCANCODE_1, SDLK_1, KMOD_RALT | kShift, "\xC2\xA1", {KeyEvent::Char(173)}},
      {"left Alt+Shift+1", SDL_SCANCODE_1, SDLK_1, kAlt | kShift, "!", {KeyEvent::Ext(120)}},
  });
}

// The keypad's digit does not depend on the system sending a text, but a text that does come wins:
// with NumLock the period key types the layout's comma. With Ctrl the key is a cursor key and its
// text is dropped, so Ctrl+keypad 7 is Ctrl+Home, 119.
TEST_F(Typing, TheKeypadTypesItsDigitsWhateverTextTheSystemMakes) {
  ExpectPresses(keys, {
      {"Shift+keypad 8, no text", SDL_SCANCODE_KP_8, SDLK_KP_8, kShift, nullptr, {KeyEvent::Char('8')}},
      {"Shift+keypad 0, no text", SDL_SCANCODE_KP_0, SDLK_KP_0, kShift, nullptr, {KeyEvent::Char('0')}},
      {"Shift+keypad ., no text", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kShift, nullptr, {KeyEvent::Char('.')}},
      {"keypad 8 with NumLock, its text", SDL_SCANCODE_KP_8, SDLK_KP_8, kNum, "8", {KeyEvent::Char('8')}},
      {"keypad . with NumLock, the layout's", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kNum, ",", {KeyEvent::Char(',')}},
      {"Ctrl+keypad 7 with NumLock", SDL_SCANCODE_KP_7, SDLK_KP_7, kCtrl | kNum, "7", {KeyEvent::Ext(119)}},
      {"Ctrl+keypad 4", SDL_SCANCODE_KP_4, SDLK_KP_4, kCtrl, nullptr, {KeyEvent::Ext(115)}},
  });
}

// Alt+space is typed as one space, not an extended key and a space. The bracket codes are the
// character less 64, with or without Shift: '[' is 91 and gives 27, the backslash is 92 and gives
// 28.
TEST_F(Typing, AltSpaceIsASpaceAndCtrlShiftBracketsTheirCodes) {
  ExpectPresses(keys, {
      {"Alt+space", SDL_SCANCODE_SPACE, SDLK_SPACE, kAlt, " ", {KeyEvent::Char(' ')}},
      {"right Alt+space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_RALT, " ", {KeyEvent::Char(' ')}},
      {"Ctrl+Shift+[", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, kCtrl | kShift, nullptr, {KeyEvent::Char(27)}},
      {"Ctrl+Shift+\\", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, kCtrl | kShift, nullptr, {KeyEvent::Char(28)}},
  });
}

// A modifier key bound to a key of the game is that key alone: held, it
// makes no other key a Shift or Ctrl key.
TEST_F(Typing, ABoundModifierHeldModifiesNoOtherKey) {
  // Just the left Shift and the right Ctrl are bound. Their opposite numbers stay ordinary
  // modifiers, so the translator has to tell the sides apart.
  keys = platform::KeyTranslator({{SDL_SCANCODE_LSHIFT, platform::PcKey::kDown},
                                  {SDL_SCANCODE_RCTRL, platform::PcKey::kF1}});
  // The rows build on each other, hence the false at the end: the left Shift of the first row
  // stays down. The system still reports Shift and sends "B", but b is typed. Once the right Shift
  // is down as well, the same text is taken as it comes.
  ExpectPresses(keys, {
      {"left Shift is Down", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, kShift, nullptr, {KeyEvent::Ext(80)}},
      {"with it b is b", SDL_SCANCODE_B, SDLK_b, kShift, "B", {KeyEvent::Char('b')}},
      {"and 1 is 1", SDL_SCANCODE_1, SDLK_1, kShift, "!", {KeyEvent::Char('1')}},
      {"and Up is Up", SDL_SCANCODE_UP, SDLK_UP, kShift, nullptr, {KeyEvent::Ext(72)}},
      {"the right Shift too", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, kShift | KMOD_RSHIFT, nullptr, {}},
      {"is still a Shift", SDL_SCANCODE_B, SDLK_b, kShift | KMOD_RSHIFT, "B", {KeyEvent::Char('B')}},
  }, false);
  keys.KeyUp(SDL_SCANCODE_RSHIFT);
  // Caps Lock is not bound and keeps its effect. With the bound Ctrl down the system sends no text
  // for a, so the letter has to come from the key itself, and Home is 71 where a real Ctrl would
  // make it 119.
  ExpectPresses(keys, {
      {"Caps Lock makes a capital", SDL_SCANCODE_B, SDLK_b, kShift | KMOD_CAPS, "B", {KeyEvent::Char('B')}},
      {"right Ctrl is F1", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL | kShift, nullptr, {KeyEvent::Ext(59)}},
      {"with both a is a", SDL_SCANCODE_A, SDLK_a, KMOD_RCTRL | kShift, nullptr, {KeyEvent::Char('a')}},
      {"and Home is Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_RCTRL | kShift, nullptr, {KeyEvent::Ext(71)}},
  }, false);
  // Both bound keys are released before the last rows, which show that holding them left nothing
  // behind.
  keys.KeyUp(SDL_SCANCODE_LSHIFT);
  keys.KeyUp(SDL_SCANCODE_RCTRL);
  ExpectPresses(keys, {
      {"let go, the left Ctrl is a Ctrl", SDL_SCANCODE_A, SDLK_a, kCtrl, nullptr, {KeyEvent::Char(1)}},
      {"and an unbound Shift a Shift", SDL_SCANCODE_B, SDLK_b, KMOD_RSHIFT, "B", {KeyEvent::Char('B')}},
  }, false);
}

// The README's own keys: at a line the player types a name with them; at
// one key at a time they steer. The window's keys stay, but on a letter.
TEST_F(Typing, AtALineTheKeysThatTypeANameAreTheirOwn) {
  // The list mixes keys that type something (letters, space, keypad 8), a modifier and a function
  // key, because reading a line treats these differently.
  keys = platform::KeyTranslator({{SDL_SCANCODE_W, platform::PcKey::kUp},
                                  {SDL_SCANCODE_A, platform::PcKey::kLeft},
                                  {SDL_SCANCODE_D, platform::PcKey::kRight},
                                  {SDL_SCANCODE_SPACE, platform::PcKey::kUp},
                                  {SDL_SCANCODE_LSHIFT, platform::PcKey::kDown},
                                  {SDL_SCANCODE_KP_8, platform::PcKey::kUp},
                                  {SDL_SCANCODE_F12, platform::PcKey::kPrintScreen},
                                  {SDL_SCANCODE_P, platform::PcKey::kPrintScreen}});
  // At a line a bound key that types gives its character, and the bound Shift is a modifier again,
  // so Shift+d is a capital D. F12 types nothing and therefore keeps its binding, while P, bound
  // to the same request, types p.
  ExpectPresses(keys, {
      {"Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, kShift, nullptr, {}, true},
      {"Shift+d", SDL_SCANCODE_D, SDLK_d, kShift, "D", {KeyEvent::Char('D')}, true},
      {"a", SDL_SCANCODE_A, SDLK_a, kNone, "a", {KeyEvent::Char('a')}, true},
      {"w", SDL_SCANCODE_W, SDLK_w, kNone, "w", {KeyEvent::Char('w')}, true},
      {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, kNone, " ", {KeyEvent::Char(' ')}, true},
      {"keypad 8", SDL_SCANCODE_KP_8, SDLK_KP_8, kNum, "8", {KeyEvent::Char('8')}, true},
      {"p", SDL_SCANCODE_P, SDLK_p, kNone, "p", {KeyEvent::Char('p')}, true},
      {"F12 takes the picture", SDL_SCANCODE_F12, SDLK_F12, kNone, nullptr, {}, true},
  });
  platform::KeyTranslator::Output out;
  // Pressed once more outside the helper, which compares only keys: an empty list alone would not
  // show that the picture was asked for.
  keys.KeyDown(SDL_SCANCODE_F12, SDLK_F12, kNone, false, {}, out, true);
  EXPECT_TRUE(out.screenshot) << "F12 at a line";
  // The same translator and bindings with line_read left false: the keys now steer, and P gives no
  // key at all because it asks for a picture.
  ExpectPresses(keys, {
      {"w in flight", SDL_SCANCODE_W, SDLK_w, kNone, "w", {KeyEvent::Ext(72)}},
      {"space in flight", SDL_SCANCODE_SPACE, SDLK_SPACE, kNone, " ", {KeyEvent::Ext(72)}},
      {"Shift in flight", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, kShift, nullptr, {KeyEvent::Ext(80)}},
      {"p in flight", SDL_SCANCODE_P, SDLK_p, kNone, "p", {}},
  });
}

}  // namespace

namespace {

// The player's keys: rows on top of the table, the same rules after them.
TEST_F(Typing, ABoundKeyIsItsPcKeyWithItsRulesAndTypesNothingOfItsOwn) {
  // D stands in the list twice to show which row counts. The left Ctrl is bound to a key for which
  // Ctrl would matter: Ctrl+Left would be 115, while plain Left is 75.
  keys = platform::KeyTranslator({{SDL_SCANCODE_W, platform::PcKey::kUp},
                                  {SDL_SCANCODE_SPACE, platform::PcKey::kUp},
                                  {SDL_SCANCODE_LCTRL, platform::PcKey::kLeft},
                                  {SDL_SCANCODE_F12, platform::PcKey::kPrintScreen},
                                  {SDL_SCANCODE_F10, platform::PcKey::kFullscreen},
                                  {SDL_SCANCODE_P, platform::PcKey::kPause},
                                  {SDL_SCANCODE_M, platform::PcKey::kMute},
                                  {SDL_SCANCODE_D, platform::PcKey::kLeft},
                                  {SDL_SCANCODE_D, platform::PcKey::kRight}});
  // W is Up: its text input "w" reaches no queue, and it repeats as Up.
  EXPECT_EQ(Down(SDL_SCANCODE_W, SDLK_w, kNone, "w"), Keys{KeyEvent::Ext(72)});
  // The window ends exactly at the first repeat, 500 ms after the press, so one Up is expected and
  // no "w".
  EXPECT_EQ(RepeatsUntil(std::chrono::milliseconds(500)), Keys{KeyEvent::Ext(72)});
  keys.KeyUp(SDL_SCANCODE_W);
  EXPECT_EQ(Down(SDL_SCANCODE_SPACE, SDLK_SPACE, kNone, " "), Keys{KeyEvent::Ext(72)});
  // Shift with it is Shift with Up, as on the PC.
  EXPECT_EQ(Down(SDL_SCANCODE_W, SDLK_w, kShift, "W"), Keys{KeyEvent::Ext(72)});
  // A Ctrl key made Left is Left, not Ctrl+Left.
  EXPECT_EQ(Down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, kCtrl), Keys{KeyEvent::Ext(75)});
  // The later row for a key wins.
  EXPECT_EQ(Down(SDL_SCANCODE_D, SDLK_d, kNone, "d"), Keys{KeyEvent::Ext(77)});
  // The window's keys.
  EXPECT_EQ(Down(SDL_SCANCODE_F12, SDLK_F12, kNone), Keys{});
  EXPECT_TRUE(last.screenshot);
  EXPECT_EQ(Down(SDL_SCANCODE_F10, SDLK_F10, kNone), Keys{});
  EXPECT_TRUE(last.toggle_fullscreen);
  EXPECT_EQ(Down(SDL_SCANCODE_P, SDLK_p, kNone, "p"), Keys{});
  // The "p" sent after the press is dropped as well: a key bound to a window request types
  // nothing.
  EXPECT_TRUE(last.pause);
  EXPECT_EQ(Down(SDL_SCANCODE_M, SDLK_m, kNone, "m"), Keys{});
  EXPECT_TRUE(last.toggle_mute);
  // Keys not bound keep their own meaning; Print Screen still takes a picture.
  EXPECT_EQ(Down(SDL_SCANCODE_A, SDLK_a, kNone, "a"), Keys{KeyEvent::Char('a')});
  // Binding F12 to the picture adds a second key for it and does not take Print Screen's own
  // meaning away.
  EXPECT_EQ(Down(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, kNone), Keys{});
  EXPECT_TRUE(last.screenshot);
  // Map looks at the bindings and MapKeyDown does not. For the Up key, which no row names, both
  // have to agree, even though W and space are bound to the same PC key.
  EXPECT_EQ(keys.Map(SDL_SCANCODE_UP, SDLK_UP, kNone), platform::MapKeyDown(SDL_SCANCODE_UP, SDLK_UP, kNone));
}

// Each name a binding may give is the PC key whose key text the replay
// format gives that same name, so that a record names what was bound.
TEST(Bindings, EachBindableNameIsTheKeyTheReplayFormatNamesSo) {
  // Goes through the whole table, so a name added to it is checked here without a change to the
  // test.
  for (const platform::PcKeyName& k : platform::kBindableKeys) {
    SCOPED_TRACE(k.name);
    // Looking the name up has to lead back to the same row; a name listed twice for two different
    // keys would fail here.
    EXPECT_EQ(platform::BindableKey(k.name), k.key);
    const KeyAction action = platform::MapPcKey(platform::PcPress{k.key, {}, 0});
    // These have no key text and hence no name in the replay format; the loop after this one
    // checks them.
    if (action.kind != KeyAction::kKey) continue;  // the window's own keys
    EXPECT_EQ(platform::KeyName(action.key), std::optional<std::string>(k.name));
  }
  // The skip above would also hide one of these keys if it wrongly became a key for the game, or
  // the reverse, so the four names are spelled out and checked for their kind.
  for (const char* window_key : {"Picture", "Fullscreen", "Pause", "Mute"}) {
    const KeyAction action = platform::MapPcKey(platform::PcPress{*platform::BindableKey(window_key), {}, 0});
    EXPECT_NE(action.kind, KeyAction::kKey) << window_key;
  }
  EXPECT_EQ(platform::BindableKey("Jump"), std::nullopt);
  EXPECT_EQ(platform::ScancodeOfName("W"), SDL_SCANCODE_W);
  // The name is found in lower case too, though SDL itself writes it "Left Shift".
  EXPECT_EQ(platform::ScancodeOfName("left shift"), SDL_SCANCODE_LSHIFT);
  EXPECT_EQ(platform::ScancodeOfName("Jump"), std::nullopt);
  EXPECT_EQ(platform::ScancodeOfName(""), std::nullopt);
  EXPECT_EQ(platform::NameOfScancode(SDL_SCANCODE_F12), "F12");
}

}  // namespace
