// Tests of PollKey and of InputLine: editing keys, echo on the screen, the item rules and the break.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/text_cells.h"
#include "platform/input/pc_keys.h"
#include "support/screens_check.h"

namespace {

using platform::KeyEvent;
using screens_check::Shows;

// Scan codes used below.
using namespace platform::keys;

KeyEvent Ext(unsigned char scan) { return KeyEvent::Ext(scan); }
KeyEvent Ch(unsigned char c) { return KeyEvent::Char(c); }
// Maps an upper-case letter to its control code by its place in the alphabet: 'A' gives 1, 'K'
// gives 75 - 65 + 1 = 11, 'R' gives 18. A lower-case letter would land outside the control range.
KeyEvent Ctrl(char letter) { return KeyEvent::Char(static_cast<unsigned char>(letter - 'A' + 1)); }
const KeyEvent kEsc = KeyEvent::Char(27);
const KeyEvent kBackspace = KeyEvent::Char(8);
const KeyEvent kTab = KeyEvent::Char(9);
const KeyEvent kEnter = KeyEvent::Char(13);
// An event that takes its place in the key queue but carries no text, unlike an empty queue, where
// no event waits at all.
const KeyEvent kNoText{KeyEvent::kNoText, {}};
const KeyEvent kBreak{KeyEvent::kBreak, {}};

// A key sequence written as pieces: typed text and single keys.
struct Keys {
  std::vector<KeyEvent> keys;
  Keys() = default;
  // The constructors are implicit so that a case table can mix literals, strings and single events
  // in one `+` chain. This one is needed beside the std::string one because a literal would
  // otherwise take two user-defined conversions to become a Keys.
  Keys(const char* typed) { Add(std::string(typed)); }
  Keys(std::string typed) { Add(typed); }
  Keys(KeyEvent k) { keys.push_back(std::move(k)); }
  Keys& Add(const std::string& typed) {
    // The cast keeps a character above 127 from reaching Ch as a negative value where char is
    // signed.
    for (char c : typed) keys.push_back(Ch(static_cast<unsigned char>(c)));
    return *this;
  }
};
// The left operand is a copy, so the shared constants and earlier pieces stay unchanged while a
// chain grows. At least one operand must be of class type: two bare literals cannot be added.
Keys operator+(Keys a, const Keys& b) {
  a.keys.insert(a.keys.end(), b.keys.begin(), b.keys.end());
  return a;
}

// Counts the bell characters in the console text. The editor rings through the console, while its
// echo goes to the screen, so this number is not disturbed by typing.
int Beeps(const std::string& console) { return static_cast<int>(std::count(console.begin(), console.end(), '\a')); }

class InputLineTest : public ::testing::Test {
 protected:
  // Colour 3 is the one the Shows checks and the cursor pixel checks below expect. The mode gives
  // 80 columns and text rows 16 pixels high, which the wrap positions and pixel sums rely on.
  void SetUp() override {
    m().SetScreenMode(platform::Mode640x480);
    m().SetColor(3);
  }
  platform::Machine& m() { return tm.m(); }
  // Adds to the end of the machine's script, so a test can call Input several times and each call
  // reads its own keys.
  void Script(const Keys& keys) {
    for (const KeyEvent& k : keys.keys) tm.script().Key(k);
  }
  // Scripts the keys first, then places the cursor, because the editor starts echoing where the
  // cursor stands. The keys must bring an Enter that is accepted: a script that runs out in the
  // middle of a line makes InputLine throw ProgramExit.
  std::string Input(const Keys& keys, int row = 15, int col = 37) {
    Script(keys);
    m().Locate(row, col);
    return m().InputLine();
  }
  // The status of the end a break leads to, or -1.
  int BreakStatus(const Keys& keys, int row = 15, int col = 37) {
    try {
      Input(keys, row, col);
    } catch (const platform::ProgramExit& e) {
      return e.status;
    }
    return -1;
  }

  testing_support::TestMachine tm;
};

TEST_F(InputLineTest, EditingKeysAndItems) {
  // 255 characters is the longest line the editor holds, so one more typed character must ring and
  // be dropped.
  const std::string full(255, 'a');
  struct Case {
    const char* what;
    Keys keys;  // Enter follows
    std::string want;
    int beeps = 0;
  };
  // Each result follows from the edit position and the insert switch. "Esc switches insert off":
  // Esc empties "ab", "cd" is typed, Home goes back to c, and X replaces it, giving "Xd". "Tab
  // stops at the limit": from position 250 the next multiple of 8 is 256, so five blanks fit and
  // the sixth rings; the y then rings on the full line. The five blanks are dropped as trailing
  // blanks, which leaves the 250 x.
  const Case cases[] = {
      {"blanks around a word are dropped", "  Ann  ", "Ann"},
      {"a quoted text keeps its comma and blanks", "\"Ann, Lee\"", "Ann, Lee"},
      {"blanks before the quote and after it", "  \" x \"  ", " x "},
      {"a missing closing quote takes the rest", "\"Ann, Lee", "Ann, Lee"},
      {"Enter alone", "", ""},
      {"a blank alone", " ", ""},
      {"typing overwrites at the start", Keys("abc") + Ext(kLeft) + Ext(kLeft) + "X", "aXc"},
      {"Ins inserts", Keys("abc") + Ext(kHome) + Ext(kIns) + "XY", "XYabc"},
      {"Ctrl+R inserts", Keys("abc") + Ctrl('K') + Ctrl('R') + "X", "Xabc"},
      {"Ins twice overwrites again", Keys("abc") + Ext(kHome) + Ext(kIns) + Ext(kIns) + "X", "Xbc"},
      {"Left switches insert off", Keys("abc") + Ext(kIns) + Ext(kLeft) + "X", "abX"},
      {"Esc switches insert off", Keys("ab") + Ext(kIns) + kEsc + "cd" + Ext(kHome) + "X", "Xd"},
      {"Backspace keeps insert on", Keys("abcd") + Ext(kLeft) + Ext(kLeft) + Ext(kIns) + kBackspace + "X", "aXcd"},
      {"Backspace deletes left", Keys("abc") + kBackspace, "ab"},
      {"Backspace at the start deletes the first", Keys("abc") + Ext(kHome) + kBackspace, "bc"},
      {"Backspace on nothing", Keys(kBackspace) + "a", "a"},
      {"Del at the position", Keys("abc") + Ext(kHome) + Ext(kDel), "bc"},
      {"Del at the end does nothing", Keys("abc") + Ext(kDel), "abc"},
      {"Left at the start stays", Keys("ab") + Ext(kHome) + Ext(kLeft) + "X", "Xb"},
      {"Right inside moves", Keys("ab") + Ext(kHome) + Ext(kRight) + "X", "aX"},
      {"Right at the end appends a blank", Keys("ab") + Ext(kRight) + "c", "ab c"},
      {"Home and End", Keys("abc") + Ext(kHome) + "X" + Ext(kEnd) + "d", "Xbcd"},
      {"Ctrl+K and Ctrl+N", Keys("abc") + Ctrl('K') + "X" + Ctrl('N') + "d", "Xbcd"},
      {"Ctrl+Left to the previous word", Keys("one two three") + Ext(kCtrlLeft) + "X", "one two Xhree"},
      {"Ctrl+B twice", Keys("one two three") + Ctrl('B') + Ctrl('B') + "X", "one Xwo three"},
      {"a word is letters and digits", Keys("a.b9") + Ext(kCtrlLeft) + "X", "a.X9"},
      {"Ctrl+Right to the next word", Keys("one two") + Ext(kHome) + Ext(kCtrlRight) + "X", "one Xwo"},
      {"Ctrl+F past the last word goes to the end", Keys("one two") + Ext(kHome) + Ctrl('F') + Ctrl('F') + "X",
       "one twoX"},
      {"Esc empties the line", Keys("abc") + kEsc + "d", "d"},
      {"Ctrl+U empties the line", Keys("abc") + Ctrl('U'), ""},
      {"Ctrl+E erases to the end",
       Keys("abcdef") + Ext(kLeft) + Ext(kLeft) + Ext(kLeft) + Ctrl('E'), "abc"},
      {"Ctrl+End erases to the end", Keys("abcdef") + Ext(kHome) + Ext(kRight) + Ext(kCtrlEnd), "a"},
      {"Tab writes blanks to the next multiple of 8", Keys("ab") + kTab + "c", "ab      c"},
      {"Tab at a multiple of 8 writes eight", Keys("abcdefgh") + kTab + "i", "abcdefgh        i"},
      {"Ctrl+J is ignored", Keys("a") + Ctrl('J') + "b", "ab"},
      {"function keys are ignored",
       Keys("a") + Ext(kF1) + Ext(kF10) + Ext(kF11) + Ext(kF12) + "b", "ab"},
      {"a key without a text is lost", Keys("a") + kNoText + "b", "ab"},
      {"other extended keys ring",
       Keys("a") + Ext(kUp) + Ext(kDown) + Ext(kPgUp) + Ext(kAltX) + Ext(kShiftF1) + "b", "ab", 5},
      {"other control characters are stored", Keys("a") + Ctrl('A') + Ctrl('D') + "b", "a\x01\x04" "b"},
      {"the 256th character is refused", Keys(full + "b"), full, 1},
      {"overwriting a full line is fine", Keys(full) + Ext(kHome) + "b", "b" + full.substr(1)},
      {"inserting into a full line rings", Keys(full) + Ext(kHome) + Ext(kIns) + "b", full, 1},
      {"Right at a full line rings", Keys(full) + Ext(kRight), full, 1},
      {"Tab stops at the limit", Keys(std::string(250, 'x')) + kTab + "y", std::string(250, 'x'), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new machine for each case keeps beeps and unread keys from one case out of the next. No
    // colour is set, as only the text and the beeps are compared.
    testing_support::TestMachine fresh;
    fresh.m().SetScreenMode(platform::Mode640x480);
    for (const KeyEvent& k : c.keys.keys) fresh.script().Key(k);
    fresh.script().Key(kEnter);
    fresh.m().Locate(15, 37);
    EXPECT_EQ(fresh.m().InputLine(), c.want);
    EXPECT_EQ(Beeps(fresh.ConsoleText()), c.beeps);
    // Shows that the line took its whole script, the added Enter included, and did not end early.
    EXPECT_TRUE(fresh.script().Done());
  }
}

TEST_F(InputLineTest, EchoesInTheForegroundAndEndsWithANewLine) {
  EXPECT_EQ(Input(Keys("Ann") + kEnter), "Ann");
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 15, 37, "Ann", 3));
  // Enter moves from row 15 to the start of the next row, not to the column where the input began.
  EXPECT_EQ(testing_support::ScreenOf(m()).cursor_row, 16);
  EXPECT_EQ(testing_support::ScreenOf(m()).cursor_col, 1);
  EXPECT_EQ(tm.ConsoleText(), "") << "typing goes to the screen only";
}

TEST_F(InputLineTest, KeysTypedAheadStartTheInput) {
  // The keys go straight into the queue with the script left empty, so the input must be served
  // from the waiting keys alone. The '\r' is the Enter that ends it.
  for (char c : std::string("hi\r")) testing_support::KeyboardOf(m()).Push(Ch(static_cast<unsigned char>(c)));
  m().Locate(10, 37);
  EXPECT_EQ(m().InputLine(), "hi");
  EXPECT_EQ(testing_support::KeyboardOf(m()).asks(), 3u) << "one ask per key";
}

TEST_F(InputLineTest, EveryKeyAwaitedIsOneAskAndEmptyAsksIdle) {
  // Asks add up as 4 empty, 1 for the a, 2 empty and 1 for Enter, which makes 8.
  tm.script().Idle(4).Char('a').Idle(2).Char('\r');
  m().Locate(15, 37);
  EXPECT_EQ(m().InputLine(), "a");
  EXPECT_EQ(testing_support::KeyboardOf(m()).asks(), 8u);
}

TEST_F(InputLineTest, ARejectedLineSaysRedoFromStartOnTheRowsBelowAndReadsAgain) {
  struct Case {
    const char* line;
  };
  // The input wants exactly one item. A comma outside quotes makes a second one, even when both
  // are empty, and nothing but blanks may follow a closing quote. A doubled quote is no escape: in
  // the last case the item ends after a, and the next quote is stray text.
  const Case rejected[] = {{"Ann, Lee"}, {"y,n"}, {","}, {"\"Ann\" x"}, {"\"a\"\"b\""}};
  for (const Case& c : rejected) {
    SCOPED_TRACE(c.line);
    testing_support::TestMachine fresh;
    platform::Machine& mm = fresh.m();
    mm.SetScreenMode(platform::Mode640x480);
    mm.SetColor(3);
    // The rejected line and its retry are scripted together, because both are read inside a single
    // InputLine call.
    fresh.script().Type(std::string(c.line) + "\r").Type("Lee\r");
    mm.Locate(10, 37);
    EXPECT_EQ(mm.InputLine(), "Lee");
    EXPECT_TRUE(Shows(testing_support::ScreenOf(mm), 10, 37, c.line, 3));
    EXPECT_TRUE(Shows(testing_support::ScreenOf(mm), 11, 1, std::string(80, ' '), 3)) << "the row between stays empty";
    EXPECT_TRUE(Shows(testing_support::ScreenOf(mm), 12, 1, "Redo from start", 3));
    EXPECT_TRUE(Shows(testing_support::ScreenOf(mm), 13, 1, "Lee", 3)) << "typed again from column 1 below the message";
    // The rows run on from the start at 10: Enter leads to 11, which stays empty, the message
    // takes 12, the retry 13, and its Enter leaves the cursor on 14.
    EXPECT_EQ(testing_support::ScreenOf(mm).cursor_row, 14);
    EXPECT_EQ(testing_support::ScreenOf(mm).cursor_col, 1);
  }
}

TEST_F(InputLineTest, ErasedCellsAreBlankAndCellsNeverTypedOverKeepTheirText) {
  m().Locate(15, 37);
  // Text already on the screen shows which cells the editor touches. Typing "ab" replaces only X
  // and Y, so Z and W remain.
  m().PrintText("XYZW");
  EXPECT_EQ(Input(Keys("ab") + kEnter), "ab");
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 15, 37, "abZW", 3));

  m().Locate(16, 37);
  // Esc must blank the two cells that were typed over and no more: X and Y go, c lands in the
  // first, and the result is "c ZW".
  m().PrintText("XYZW");
  EXPECT_EQ(Input(Keys("ab") + kEsc + "c" + kEnter, 16, 37), "c");
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 16, 37, "c ZW", 3));

  m().Locate(17, 37);
  // After Del the line is one shorter, so the third cell, which held the typed c, is blanked and
  // not given back its Z. W was never reached.
  m().PrintText("XYZW");
  EXPECT_EQ(Input(Keys("abc") + Ext(kHome) + Ext(kDel) + kEnter, 17, 37), "bc");
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 17, 37, "bc W", 3));
}

// Looks at the screen before chosen asks, then lets the script go on.
struct Probe : platform::KeySource {
  // Held by reference, so the script must outlive the probe.
  testing_support::ScriptSource& script;
  std::function<void(std::uint64_t ask)> look;
  Probe(testing_support::ScriptSource& s, std::function<void(std::uint64_t)> l) : script(s), look(std::move(l)) {}
  void OnAsk(platform::Keyboard& keyboard, platform::AskFor what) override {
    // The look comes before the script acts, so it sees the screen as the previous key left it.
    // The other order would let the script supply its key before the state is recorded.
    look(keyboard.asks());
    script.OnAsk(keyboard, what);
  }
};

TEST_F(InputLineTest, TheEditCursorShowsWhileTypingAndLeavesNoMark) {
  const auto& s = testing_support::ScreenOf(m());
  // Pixel column 3 of the cell at row 15 and `col`, pixel row `y` of the cell.
  auto pixel = [&](int col, int y) { return screens_check::PixelAt(s, (col - 1) * 8 + 3, 14 * 16 + y); };
  std::vector<std::vector<int>> seen;
  Probe probe(tm.script(), [&](std::uint64_t) {
    // The points tell the cursor shapes apart. Row 15 alone cannot: row 14 shows the bar is two
    // pixels high, row 8 is lit only by the half-cell insert cursor, and row 7 marks its upper
    // limit.
    seen.push_back({pixel(37, 15), pixel(38, 15), pixel(38, 14), pixel(38, 8), pixel(38, 7)});
  });
  testing_support::KeyboardOf(m()).SetSource(&probe);
  // Three keys mean three asks, one for each expected row below.
  tm.script().Type("a").Ext(kIns).Type("\r");
  m().Locate(15, 37);
  EXPECT_EQ(m().InputLine(), "a");
  // The probe is local to this test, so the keyboard goes back to the fixture's script before the
  // probe is destroyed.
  testing_support::KeyboardOf(m()).SetSource(&tm.script());
  const std::vector<std::vector<int>> want = {
      {3, 0, 0, 0, 0},  // before the first key: a bar under column 37
      {0, 3, 3, 0, 0},  // after "a": under column 38, two pixel rows
      {0, 3, 3, 3, 0},  // insert mode: the lower half of the cell
  };
  EXPECT_EQ(seen, want);
  EXPECT_TRUE(Shows(s, 15, 37, "a ", 3)) << "no bar left after Enter";
  EXPECT_TRUE(Shows(s, 16, 1, std::string(80, ' '), 3));
}

// The keyboard knows while the line editor takes keys (a port brings up its
// on-screen keyboard meanwhile), and no longer once the line is done or left.
TEST_F(InputLineTest, TheKeyboardKnowsWhileTheLineIsTyped) {
  platform::Keyboard& keyboard = testing_support::KeyboardOf(m());
  std::vector<bool> editing;
  Probe probe(tm.script(), [&](std::uint64_t) { editing.push_back(keyboard.EditingLine()); });
  keyboard.SetSource(&probe);
  tm.script().Type("a\r").Type("b");
  m().Locate(15, 37);
  EXPECT_EQ(m().InputLine(), "a");
  // Both asks, the one for a and the one for Enter, come while the line is still open. The flag
  // falls only when Enter has been handled.
  EXPECT_EQ(editing, (std::vector<bool>{true, true}));
  EXPECT_FALSE(keyboard.EditingLine());
  EXPECT_EQ(m().PollKey(), "b");
  EXPECT_EQ(editing.back(), false) << "a key asked for outside the line editor";
  // Left by the program's end in the middle of the line.
  tm.script().Type("c");
  // The script ends after c without an Enter, so the editor is left by an exception. The flag must
  // be cleared on that path too, or the keyboard would go on reporting a line being edited.
  EXPECT_THROW(m().InputLine(), platform::ProgramExit);
  EXPECT_FALSE(keyboard.EditingLine());
  keyboard.SetSource(&tm.script());
}

TEST_F(InputLineTest, TheEditCursorOverEarlierTextPutsItBackWhole) {
  m().Locate(15, 37);
  m().PrintText("XYZ");
  // The cursor stands on Y after the a, moves left onto a and then right onto Y again. Each move
  // must restore the cell it leaves, so Y has been covered twice by the time Enter comes.
  EXPECT_EQ(Input(Keys("a") + Ext(kLeft) + Ext(kRight) + kEnter), "a");
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 15, 37, "aYZ", 3));
}

TEST_F(InputLineTest, ALongLineWrapsToTheNextRow) {
  // Columns 78 to 80 take "abc" and the rest goes on at column 1 of row 16, so Enter ends on row
  // 17.
  EXPECT_EQ(Input(Keys("abcdef") + kEnter, 15, 78), "abcdef");
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 15, 78, "abc", 3));
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 16, 1, "def", 3));
  EXPECT_EQ(testing_support::ScreenOf(m()).cursor_row, 17);

  // Ending exactly at the right edge leaves no empty row, as PrintText does.
  EXPECT_EQ(Input(Keys("xyz") + kEnter, 20, 78), "xyz");
  EXPECT_EQ(testing_support::ScreenOf(m()).cursor_row, 21);
  EXPECT_EQ(testing_support::ScreenOf(m()).cursor_col, 1);

  // Backspace across the row boundary redraws both rows.
  EXPECT_EQ(Input(Keys("abcd") + kBackspace + kBackspace + kEnter, 25, 79), "ab");
  // "abcd" puts ab on row 25 and cd on row 26. The two Backspaces delete d and c, so both cells on
  // the lower row must turn blank.
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 25, 79, "ab", 3));
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 26, 1, "  ", 3));
}

TEST_F(InputLineTest, WrappingBelowTheWindowScrollsItLikeANewLine) {
  m().Locate(28, 1);
  m().PrintText("above");
  // Typed on the window's bottom row: the wrap scrolls once, Enter once more.
  EXPECT_EQ(Input(Keys("abcdef") + kEnter, 29, 78), "abcdef");
  // Two scrolls carry "above" from row 28 to 26. "abc" was typed on row 29 and moves the same two
  // rows to 27, while "def" began after the first scroll and moves only one, to 28.
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 26, 1, "above", 3));
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 27, 78, "abc", 3));
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 28, 1, "def", 3));
  EXPECT_EQ(testing_support::ScreenOf(m()).cursor_row, 29);

  // The same picture as PrintText of the same text from the same place.
  testing_support::TestMachine other;
  other.m().SetScreenMode(platform::Mode640x480);
  other.m().SetColor(3);
  other.m().Locate(29, 78);
  // "xyz" fills columns 78 to 80 exactly, so the wrap and the line end share one new row and the
  // window scrolls once. The typed line must match that, with its text on row 28.
  other.m().PrintText("xyz");
  EXPECT_EQ(Input(Keys("xyz") + kEnter, 29, 78), "xyz");
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 28, 78, "xyz", 3));
  EXPECT_TRUE(Shows(testing_support::ScreenOf(other.m()), 28, 78, "xyz", 3));
  EXPECT_EQ(testing_support::ScreenOf(m()).cursor_row, testing_support::ScreenOf(other.m()).cursor_row);
  EXPECT_EQ(testing_support::ScreenOf(m()).cursor_col, testing_support::ScreenOf(other.m()).cursor_col);
}

TEST_F(InputLineTest, BreakWritesBreakAfterTheTypedTextAndEnds) {
  struct Case {
    const char* what;
    Keys keys;
  };
  // Both cases move the edit position back into the text before the break. The mark must still
  // follow the whole line, as "abc*Break*", and not overwrite it from the edit position.
  const Case cases[] = {
      {"Ctrl+C", Keys("abc") + Ext(kLeft) + Ext(kLeft) + Ch(3)},
      {"Ctrl+Break", Keys("abc") + Ext(kHome) + kBreak},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TestMachine fresh;  // both streams redirected: no key wait
    platform::Machine& mm = fresh.m();
    mm.SetScreenMode(platform::Mode640x480);
    mm.SetColor(3);
    for (const KeyEvent& k : c.keys.keys) fresh.script().Key(k);
    mm.Locate(15, 37);
    // The break leaves InputLine by ending the program, which the helper turns into a status, so
    // the screen can still be examined afterwards.
    const int status = testing_support::ExitStatusOf([&] { mm.InputLine(); });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Shows(testing_support::ScreenOf(mm), 15, 37, "abc*Break*", 3));
    EXPECT_EQ(fresh.ConsoleText(), "*Break*\n");
  }
}

TEST_F(InputLineTest, BreakDiscardsWaitingKeysAndWaitsForOneWhenNothingIsRedirected) {
  // With neither stream redirected, the break shows its message and waits for a key before the
  // program ends.
  testing_support::TestMachine player(false, false);
  platform::Machine& mm = player.m();
  mm.SetScreenMode(platform::Mode640x480);
  for (KeyEvent k : {Ch('a'), Ch(3), Ch('z'), Ch('y')}) testing_support::KeyboardOf(mm).Push(k);
  // The script steps once at each ask, even when a key is already queued. The two idle steps
  // therefore pass while a and Ctrl+C are taken, and q arrives at the third ask.
  player.script().Idle(2).Char('q');
  mm.Locate(15, 37);
  const int status = testing_support::ExitStatusOf([&] { mm.InputLine(); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testing_support::KeyboardOf(mm).asks(), 3u) << "a, Ctrl+C, then the one key of the wait (z and y were discarded)";
  EXPECT_TRUE(player.script().Done());
  EXPECT_EQ(player.ConsoleText(), "*Break*\nHit any key to return to system\n");
  // No colour was set on this machine, so the check takes the current foreground instead of a
  // fixed number.
  EXPECT_TRUE(Shows(testing_support::ScreenOf(mm), 15, 37, "a*Break*", testing_support::ScreenOf(mm).foreground));
  EXPECT_TRUE(Shows(testing_support::ScreenOf(mm), 16, 1, "Hit any key to return to system", testing_support::ScreenOf(mm).foreground));
}

TEST_F(InputLineTest, ThePromptCanBeLeftOnlyByEnterOrBreak) {
  // A window closed (or a replay used up) during the input ends the program
  // and leaves no edit cursor behind on the screen.
  tm.script().Type("ab");
  m().Locate(15, 37);
  // The two typed characters are used up and no Enter follows, so the next ask ends the program
  // from inside the editor.
  EXPECT_THROW(m().InputLine(), platform::ProgramExit);
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m()), 15, 37, "ab ", 3));
}

class PollKeyTest : public ::testing::Test {
 protected:
  testing_support::TestMachine tm;
  platform::Machine& m() { return tm.m(); }
};

TEST_F(PollKeyTest, KeyTexts) {
  struct Case {
    const char* what;
    KeyEvent key;
    std::string want;
  };
  // An extended key comes back as two characters, a zero and then the scan code as a letter. The
  // expected strings give their length of 2, because a plain literal would stop at the zero and be
  // empty.
  const Case cases[] = {
      {"Up", Ext(platform::keys::kUp), std::string("\0H", 2)},
      {"Left", Ext(platform::keys::kLeft), std::string("\0K", 2)},
      {"Right", Ext(platform::keys::kRight), std::string("\0M", 2)},
      {"Down", Ext(platform::keys::kDown), std::string("\0P", 2)},
      {"Esc", Ch(27), "\x1B"},
      {"Enter", Ch(13), "\r"},
      {"Ctrl+C does not stop anything", Ch(3), "\x03"},
      {"a letter", Ch('y'), "y"},
      {"a key without a text", kNoText, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::KeyboardOf(m()).Push(c.key);
    EXPECT_EQ(m().PollKey(), c.want);
  }
  // Each case costs one ask, the key without a text included. An empty result can therefore mean
  // either that no key waited or that such a key was taken.
  EXPECT_EQ(testing_support::KeyboardOf(m()).asks(), std::size(cases));
}

TEST_F(PollKeyTest, EmptyQueueGivesNothingAtOnce) {
  tm.script().Idle(5).Char('x');
  // Each of the five calls uses one idle step and returns at once. A version that waited for a key
  // would return x in the first call.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m().PollKey(), "");
  EXPECT_EQ(m().PollKey(), "x");
  EXPECT_EQ(testing_support::KeyboardOf(m()).asks(), 6u);
}

TEST_F(PollKeyTest, BreakIsSkippedAndTheSameCallTakesTheNextKey) {
  testing_support::KeyboardOf(m()).Push(kBreak);
  testing_support::KeyboardOf(m()).Push(Ch('a'));
  EXPECT_EQ(m().PollKey(), "a");
  // The break takes the first ask and a the second, within one call.
  EXPECT_EQ(testing_support::KeyboardOf(m()).asks(), 2u);
  testing_support::KeyboardOf(m()).Push(kBreak);
  // Taking the queued break uses the first idle step and the ask after it the second, so the first
  // call returns empty and the next one finds b.
  tm.script().Idle(2).Char('b');
  EXPECT_EQ(m().PollKey(), "") << "a break and then nothing";
  EXPECT_EQ(m().PollKey(), "b");
}

TEST_F(PollKeyTest, KeysTypedDuringAPauseComeInOrder) {
  // The extended key sits between two plain ones to show that both kinds share one queue and leave
  // it in the order they were pushed.
  for (KeyEvent k : {Ch('1'), Ext(platform::keys::kUp), Ch('3')}) testing_support::KeyboardOf(m()).Push(k);
  EXPECT_EQ(m().PollKey(), "1");
  EXPECT_EQ(m().PollKey(), std::string("\0H", 2));
  EXPECT_EQ(m().PollKey(), "3");
  EXPECT_EQ(testing_support::KeyboardOf(m()).Waiting(), 0u);
}

}  // namespace
