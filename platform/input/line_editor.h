// The line editor of InputLine as a pure editor: a key in, what it did out; no screen, no bell.
#pragma once

#include <cstddef>
#include <string>

#include "platform/input/keyboard.h"

namespace platform {

// What one key did to the line.
struct LineEdit {
  enum Kind : unsigned char {
    kNothing,  // a key without a text: nothing to show again
    kEdited,   // the line, the position or the mode may have changed: show it
    kEnter,    // the line is done
    kBreak,    // Ctrl+Break or Ctrl+C: the input is broken off
  };
  Kind kind = kNothing;
  bool beep = false;  // the key asked for what the line cannot do
  friend bool operator==(const LineEdit&, const LineEdit&) = default;
};

// The line being typed, the edit position in it and the mode. The input
// starts empty, at position 0, in overwrite mode; it holds at most
// kMaxInputLine characters.
class LineEditor {
 public:
  LineEdit Key(const KeyEvent& key);

  const std::string& line() const { return line_; }
  std::size_t pos() const { return pos_; }
  bool insert() const { return insert_; }

 private:
  bool Type(char c);  // false (and nothing typed) on a full line
  void WordLeft();
  void WordRight();
  LineEdit Char(char c);
  LineEdit Extended(unsigned char scan);

  std::string line_;
  std::size_t pos_ = 0;
  bool insert_ = false;
};

}  // namespace platform
