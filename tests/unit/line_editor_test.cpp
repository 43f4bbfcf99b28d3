// The line editor without a screen: each key gives the line, the edit position, the mode and what it did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/line_editor.h"
#include "platform/input/pc_keys.h"

namespace {

using platform::KeyEvent;
using platform::LineEdit;
using platform::LineEditor;
namespace keys = platform::keys;

// The cast keeps a char above 127 from turning negative where plain char is signed.
std::vector<KeyEvent> Typed(const std::string& text) {
  std::vector<KeyEvent> out;
  for (char c : text) out.push_back(KeyEvent::Char(static_cast<unsigned char>(c)));
  return out;
}
// Joins key lists so that a case reads as one chain of typing. The left list is taken by value, so
// it can grow without changing the caller's.
std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// A list of one key rather than a bare key, so that it fits into the chains built with the
// operator above.
std::vector<KeyEvent> Ext(unsigned char scan) { return {KeyEvent::Ext(scan)}; }
std::vector<KeyEvent> Char(char c) { return {KeyEvent::Char(static_cast<unsigned char>(c))}; }

TEST(LineEditor, EachKeyLeavesTheLineThePositionAndTheMode) {
  // The longest line the editor holds: one more character is refused with a beep and leaves line
  // and position as they were.
  const std::string full(255, 'a');
  struct Case {
    const char* what;
    std::vector<KeyEvent> keys;
    std::string line;
    std::size_t pos;
    bool insert;
    LineEdit last;  // what the last key did
    // Counted over the whole case, while the field above sees the last key only; a beep from an
    // earlier key would show here. Quiet cases leave it out and get 0.
    int beeps = 0;
  };
  // Also expected from keys that change nothing, such as F1 at the end of a line. Only a key
  // without a text, or no key at all, leaves the default result.
  const LineEdit edited{LineEdit::kEdited, false};
  const LineEdit rang{LineEdit::kEdited, true};
  // Home switches insert off, so the insert case presses Home first and Ins after it. Tab fills
  // with blanks: from position 2 it adds six to reach 8. From 250 the next stop is 256, but only
  // five blanks fit before 255, and the refused sixth gives a single beep.
  const Case cases[] = {
      {"nothing typed", {}, "", 0, false, {}},
      {"typing moves on", Typed("abc"), "abc", 3, false, edited},
      {"Left overwrites", Typed("abc") + Ext(keys::kLeft) + Typed("X"), "abX", 3, false, edited},
      {"Ins inserts and stays on", Typed("abc") + Ext(keys::kHome) + Ext(keys::kIns) + Typed("X"), "Xabc", 1,
       true, edited},
      {"Ctrl+R switches it", Typed("ab") + Char(keys::Ctrl('R')), "ab", 2, true, edited},
      {"Home switches insert off", Typed("ab") + Ext(keys::kIns) + Ext(keys::kHome), "ab", 0, false, edited},
      {"Backspace keeps insert on", Typed("abc") + Ext(keys::kIns) + Char(keys::kBackspace), "ab", 2, true,
       edited},
      {"Backspace at the start takes the first", Typed("abc") + Ext(keys::kHome) + Char(keys::kBackspace), "bc",
       0, false, edited},
      {"Right at the end appends a blank", Typed("ab") + Ext(keys::kRight), "ab ", 3, false, edited},
      {"Ctrl+Left to the word's start", Typed("one two") + Ext(keys::kCtrlLeft), "one two", 4, false, edited},
      {"Ctrl+Right past the blanks", Typed("one two") + Ext(keys::kHome) + Ext(keys::kCtrlRight), "one two", 4,
       false, edited},
      {"Ctrl+E erases from the position", Typed("abcd") + Ext(keys::kLeft) + Ext(keys::kLeft) +
       Char(keys::Ctrl('E')), "ab", 2, false, edited},
      {"Esc empties and switches insert off", Typed("ab") + Ext(keys::kIns) + Char(keys::kEsc), "", 0, false,
       edited},
      {"Tab to the next multiple of 8", Typed("ab") + Char(keys::kTab), "ab      ", 8, false, edited},
      {"a key without a text does nothing", Typed("a") + std::vector<KeyEvent>{{KeyEvent::kNoText, ""}}, "a", 1,
       false, {}},
      {"an extended key of no meaning rings", Typed("a") + Ext(keys::kUp), "a", 1, false, rang, 1},
      {"function keys are quiet", Typed("a") + Ext(keys::kF1) + Ext(keys::kF12), "a", 1, false, edited},
      {"the 256th character rings", Typed(full + "b"), full, 255, false, rang, 1},
      {"Right at a full line rings", Typed(full) + Ext(keys::kRight), full, 255, false, rang, 1},
      {"Tab at the limit rings once", Typed(std::string(250, 'x')) + Char(keys::kTab), std::string(250, 'x') + "     ", 255,
       false, rang, 1},
      {"Enter ends the line where it is", Typed("abc") + Ext(keys::kLeft) + Char(keys::kEnter), "abc", 2, false,
       {LineEdit::kEnter, false}},
      {"Ctrl+C breaks, at the end of the line", Typed("abc") + Ext(keys::kHome) + Char(keys::Ctrl('C')), "abc", 3,
       false, {LineEdit::kBreak, false}},
      {"Ctrl+Break breaks", Typed("a") + std::vector<KeyEvent>{{KeyEvent::kBreak, ""}}, "a", 1, false,
       {LineEdit::kBreak, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new editor for each case, so that no text, position or insert mode carries over from the
    // case before.
    LineEditor editor;
    // Stays at its default when the case has no keys, which is what the first case compares with.
    LineEdit last;
    int beeps = 0;
    for (const KeyEvent& key : c.keys) {
      last = editor.Key(key);
      // The flag adds 1 or 0, so a key counts once however many characters it failed to place.
      beeps += last.beep;
    }
    EXPECT_EQ(editor.line(), c.line);
    EXPECT_EQ(editor.pos(), c.pos);
    EXPECT_EQ(editor.insert(), c.insert);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(beeps, c.beeps);
  }
}

}  // namespace
