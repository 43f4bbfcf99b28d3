// The keyboard services: PollKey, and InputLine with the line editor on the screen.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/text_cells.h"
#include "platform/input/line_editor.h"
#include "platform/host/pacer.h"
#include "platform/machine/machine.h"

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// One text item out of a typed line; nothing when the line must be typed again.
std::optional<std::string> ParseItem(const std::string& line) {
  std::size_t n = line.size();
  std::size_t i = 0;
  while (i < n && IsBlank(line[i])) ++i;
  std::string text;
  if (i < n && line[i] == '"') {
    // Quoted: blanks and commas inside belong to the text; a missing closing
    // quote takes the rest of the line.
    std::size_t close = line.find('"', i + 1);
    if (close == std::string::npos) return line.substr(i + 1);
    text = line.substr(i + 1, close - i - 1);
    i = close + 1;
  } else {
    std::size_t end = std::min(line.find(',', i), n);
    text = line.substr(i, end - i);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    i = end;
  }
  while (i < n && IsBlank(line[i])) ++i;
  if (i == n) return text;
  return std::nullopt;
}

// Where the characters of the line being typed stand on the screen. The line
// starts at the text cursor and runs on to column 1 of the next rows; when it
// reaches past the bottom of the text window the window scrolls, as it does
// for a new line of PrintText, and the rows already used move up with it.
class LineView {
 public:
  explicit LineView(ScreenState& s)
      : s_(s), start_col_(s.cursor_col), columns_(s.Info().columns), rows_{s.cursor_row} {}
  LineView(const LineView&) = delete;
  LineView& operator=(const LineView&) = delete;
  ~LineView() { HideCursor(); }

  // Shows the line in the foreground colour and blanks the cells it covered
  // before and covers no longer. Cells never covered keep what they showed.
  void Draw(const std::string& line) {
    std::size_t n = std::max(line.size(), drawn_);
    for (std::size_t i = 0; i < n; ++i) {
      auto [row, col] = Cell(i);
      if (row == 0) continue;
      unsigned char c = i < line.size() ? static_cast<unsigned char>(line[i]) : ' ';
      DrawCell(s_, row, col, c, Ink());
    }
    drawn_ = std::max(drawn_, line.size());
  }

  // The edit cursor: a bar across the bottom of the cell at the edit
  // position, taller in insert mode. The cell's pixels are kept and put back,
  // so the cursor never leaves a mark, even over text of an earlier answer.
  void ShowCursor(std::size_t pos, bool insert) {
    HideCursor();
    auto [row, col] = Cell(pos);
    if (!SaveCell(s_, row, col, under_cursor_)) return;
    const int h = s_.Info().cell_height;
    DrawCursorBar(s_, row, col, insert ? h / 2 : h - 2, Ink());
    cursor_shown_ = true;
  }

  void HideCursor() {
    if (!cursor_shown_) return;
    RestoreCell(s_, under_cursor_);
    cursor_shown_ = false;
  }

  // Puts the text cursor right after the first n characters, where writing
  // them would have left it (one past the last column at the right edge).
  void PlaceTextCursorAfter(std::size_t n) {
    if (n == 0) {
      s_.cursor_row = rows_.front() == 0 ? s_.window_top : rows_.front();
      s_.cursor_col = start_col_;
      return;
    }
    auto [row, col] = Cell(n - 1);
    s_.cursor_row = row == 0 ? s_.window_top : row;
    s_.cursor_col = col + 1;
  }

 private:
  // Typing shows in the foreground colour; the text screen is light grey on black.
  int Ink() const { return s_.mode == ModeText80x25 ? 7 : s_.foreground; }

  // Row and column of character i; row 0 once scrolled off the top.
  std::pair<int, int> Cell(std::size_t i) {
    std::size_t offset = static_cast<std::size_t>(start_col_ - 1) + i;
    std::size_t segment = offset / static_cast<std::size_t>(columns_);
    while (segment >= rows_.size()) AddRow();
    return {rows_[segment], static_cast<int>(offset % static_cast<std::size_t>(columns_)) + 1};
  }

  // The line continues on the row a new line leads to.
  void AddRow() {
    int prev = rows_.back() == 0 ? s_.window_top : rows_.back();
    int keep_row = s_.cursor_row;
    int keep_col = s_.cursor_col;
    s_.cursor_row = prev;
    s_.cursor_col = columns_ + 1;
    NewLine(s_);
    int next = s_.cursor_row;
    if (next <= prev) {
      // The window scrolled: the rows of the line inside it moved up by one.
      for (int& r : rows_) {
        if (r >= s_.window_top && r <= s_.window_bottom) r = r == s_.window_top ? 0 : r - 1;
      }
      if (keep_row > s_.window_top && keep_row <= s_.window_bottom) --keep_row;
    }
    rows_.push_back(next);
    s_.cursor_row = keep_row;
    s_.cursor_col = keep_col;
  }

  ScreenState& s_;
  int start_col_;
  int columns_;
  std::vector<int> rows_;
  std::size_t drawn_ = 0;
  bool cursor_shown_ = false;
  CellPixels under_cursor_;
};

}  // namespace

std::optional<KeyEvent> Machine::Ask(AskFor what) {
  // After a page copy this is the flight's look at the keys: the frame's
  // wait for its tick comes first, so the key read is the newest.
  pacer_->AskComing();
  std::optional<KeyEvent> key;
  try {
    key = keyboard_.Take(what);
  } catch (const InputEnded&) {
    EndProgram();
  }
  pacer_->Asked();
  return key;
}

// One key awaited: each look at the queue is one ask; an empty one idles.
KeyEvent Machine::AwaitKey(AskFor what) {
  for (;;) {
    if (auto key = Ask(what)) return std::move(*key);
    pacer_->IdleAsk();
  }
}

// The line editor on the screen. Returns the typed line after Enter (the
// text cursor then at column 1 of the next row), or nothing after a break
// (the text cursor right after the typed text, every waiting key discarded).
std::optional<std::string> Machine::EditLine() {
  LineView view(screen_);
  LineEditor editor;
  // The keyboard knows while the line is typed, however the editing ends.
  struct Editing {
    Keyboard& keyboard;
    explicit Editing(Keyboard& k) : keyboard(k) { keyboard.SetEditingLine(true); }
    ~Editing() { keyboard.SetEditingLine(false); }
    Editing(const Editing&) = delete;
    Editing& operator=(const Editing&) = delete;
  } editing(keyboard_);
  for (;;) {
    view.ShowCursor(editor.pos(), editor.insert());
    KeyEvent key = AwaitKey();
    view.HideCursor();
    const LineEdit edit = editor.Key(key);
    switch (edit.kind) {
      case LineEdit::kNothing:
        continue;
      case LineEdit::kBreak:
        keyboard_.Discard();
        view.PlaceTextCursorAfter(editor.line().size());
        return std::nullopt;
      case LineEdit::kEnter:
        view.PlaceTextCursorAfter(editor.line().size());
        NewLine(screen_);
        return editor.line();
      case LineEdit::kEdited:
        break;
    }
    if (edit.beep) Beep();
    view.Draw(editor.line());
  }
}

std::string Machine::PollKey() {
  for (;;) {
    auto key = Ask();
    if (!key) {
      pacer_->IdleAsk();
      return {};
    }
    switch (key->kind) {
      case KeyEvent::kBreak: continue;  // skipped: the same call takes the next key
      case KeyEvent::kNoText: return {};
      case KeyEvent::kText:
      case KeyEvent::kLine: return std::move(key->text);
    }
  }
}

std::string Machine::InputLine() {
  for (;;) {
    std::string line;
    if (keyboard_.SourceGivesLines()) {
      // A line read whole (redirected standard input) is one ask, and is
      // shown as if typed, so the screen looks the same either way.
      KeyEvent read = AwaitKey(AskFor::kLine);
      line = std::move(read.text);
      {
        LineView view(screen_);
        view.Draw(line);
        view.PlaceTextCursorAfter(line.size());
      }
      NewLine(screen_);
    } else {
      auto typed = EditLine();
      if (!typed) {
        Say("*Break*");
        // Without the key wait nothing more follows on the console: end its line.
        if (console_.stdin_redirected || console_.stdout_redirected) ConsoleWrite("\n");
        StopTail();
      }
      line = std::move(*typed);
    }
    if (auto item = ParseItem(line)) return std::move(*item);
    // Rejected: an empty row, the message, and the input again below it.
    NewLine(screen_);
    PrintText("Redo from start");
  }
}

}  // namespace platform
