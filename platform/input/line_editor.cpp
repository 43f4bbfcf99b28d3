// The keys of the line editor.
#include "platform/input/line_editor.h"

#include "platform/input/pc_keys.h"

namespace platform {

namespace {

// Only ASCII letters and digits make a word; accented letters of the screen's code page separate
// words just as blanks do.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

constexpr LineEdit kEdited{LineEdit::kEdited, false};
constexpr LineEdit kRang{LineEdit::kEdited, true};

}  // namespace

// Overwriting inside the line doesn't lengthen it, so it works even at 255 characters; inserting,
// or typing at the end, needs room. Every path keeps pos_ at or below the line's size.
bool LineEditor::Type(char c) {
  if (pos_ < line_.size() && !insert_) {
    line_[pos_++] = c;
    return true;
  }
  if (line_.size() >= kMaxInputLine) return false;
  line_.insert(pos_, 1, c);
  ++pos_;
  return true;
}

// Skips separators, then the word before them, to land on a word's first character: in "ab  cd",
// from 6 to 4, then to 0.
void LineEditor::WordLeft() {
  while (pos_ > 0 && !IsWordChar(line_[pos_ - 1])) --pos_;
  while (pos_ > 0 && IsWordChar(line_[pos_ - 1])) --pos_;
}

// Leaves the current word, then the separators after it: in "ab  cd", from 0 to 4, then to the end
// at 6.
void LineEditor::WordRight() {
  while (pos_ < line_.size() && IsWordChar(line_[pos_])) ++pos_;
  while (pos_ < line_.size() && !IsWordChar(line_[pos_])) ++pos_;
}

LineEdit LineEditor::Key(const KeyEvent& key) {
  if (key.kind == KeyEvent::kNoText) return {};
  if (key.kind == KeyEvent::kBreak || key.text == keys::Char(keys::Ctrl('C'))) {
    // The text typed so far stays in the line; only the position moves, to its end.
    pos_ = line_.size();
    return {LineEdit::kBreak, false};
  }
  const std::string& t = key.text;
  if (t.size() == 1) return Char(t[0]);
  if (t.size() == 2 && t[0] == '\0') return Extended(static_cast<unsigned char>(t[1]));
  // Any other key text is not a key of the editor and changes nothing.
  return kEdited;
}

LineEdit LineEditor::Char(char c) {
  switch (c) {
    case keys::kEnter:
      return {LineEdit::kEnter, false};
    case keys::kBackspace:  // at the start it takes the first character
      if (pos_ > 0) {
        line_.erase(--pos_, 1);
      } else if (!line_.empty()) {
        line_.erase(0, 1);
      }
      return kEdited;
    case keys::kEsc:
    case keys::Ctrl('U'):
      line_.clear();
      pos_ = 0;
      insert_ = false;
      return kEdited;
    case keys::Ctrl('K'):
      pos_ = 0;
      insert_ = false;
      return kEdited;
    case keys::Ctrl('N'):
      pos_ = line_.size();
      insert_ = false;
      return kEdited;
    case keys::Ctrl('B'):
      WordLeft();
      insert_ = false;
      return kEdited;
    case keys::Ctrl('F'):
      WordRight();
      insert_ = false;
      return kEdited;
    case keys::Ctrl('E'):
      // At the end of the line this erases nothing, since pos_ may equal the size.
      line_.erase(pos_);
      insert_ = false;
      return kEdited;
    case keys::kLineFeed:  // Ctrl+J
      insert_ = false;
      return kEdited;
    case keys::Ctrl('R'):
      insert_ = !insert_;
      return kEdited;
    case keys::kTab:
      // Blanks up to the next multiple of 8 of the edit position.
      do {
        // From position 3 this types five blanks, from 8 eight. In overwrite mode they replace
        // what stands there. Blanks typed before a refusal stay: at the end of a 250-character
        // line five go in and the sixth rings.
        if (!Type(' ')) return kRang;
      } while (pos_ % 8 != 0);
      return kEdited;
    // Control codes without a case above are typed as characters too.
    default:
      return Type(c) ? kEdited : kRang;
  }
}

LineEdit LineEditor::Extended(unsigned char scan) {
  switch (scan) {
    case keys::kHome: pos_ = 0; insert_ = false; return kEdited;
    case keys::kEnd: pos_ = line_.size(); insert_ = false; return kEdited;
    case keys::kLeft:
      if (pos_ > 0) --pos_;
      insert_ = false;
      return kEdited;
    case keys::kRight:
      // Overwrite mode returns even when the step is refused below.
      insert_ = false;
      if (pos_ < line_.size()) {
        ++pos_;
      } else if (line_.size() < kMaxInputLine) {
        // Moving right past the end lengthens the line by a blank, until it is full.
        line_.push_back(' ');
        ++pos_;
      } else {
        return kRang;
      }
      return kEdited;
    case keys::kCtrlLeft: WordLeft(); insert_ = false; return kEdited;
    case keys::kCtrlRight: WordRight(); insert_ = false; return kEdited;
    case keys::kCtrlEnd: line_.erase(pos_); insert_ = false; return kEdited;
    case keys::kIns: insert_ = !insert_; return kEdited;
    case keys::kDel:
      // Unlike the cursor keys, Del keeps the insert mode.
      if (pos_ < line_.size()) line_.erase(pos_, 1);
      return kEdited;
    case keys::kF11:
    case keys::kF12:
      return kEdited;
    default:
      if (scan >= keys::kF1 && scan <= keys::kF10) return kEdited;
      return kRang;  // an extended key with no meaning here
  }
}

}  // namespace platform
