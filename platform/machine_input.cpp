// The keyboard services (PollKey, InputLine) and the program's two ends (EndProgram, the error stop).
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/text.h"

namespace platform {

namespace {

// The input line holds at most this many characters.
constexpr std::size_t kMaxLine = 255;

// The error stop's place line: the module is the game, and the "address" is
// a fixed code segment with an offset made from the error number, so each
// kind of failure has a place of its own that a bug report can quote.
constexpr const char* kModuleName = "LANDER";
constexpr unsigned kCodeSegment = 0x1000;

// Scan codes of the extended keys the line editor knows.
enum Scan : unsigned char {
  kF1 = 59, kF10 = 68, kHome = 71, kLeft = 75, kRight = 77, kEnd = 79, kIns = 82, kDel = 83,
  kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kF11 = 133, kF12 = 134,
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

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

// Console text of the error stop and the break, beside the screen's copy.
void ConsoleWrite(Machine& m, std::string_view text) {
  if (!m.console.out) return;
  std::fwrite(text.data(), 1, text.size(), m.console.out);
  std::fflush(m.console.out);
}

// Writes text at the text cursor as drawn characters (wrapping at the right
// edge and scrolling as a new line does), and the same on the console.
void Say(Machine& m, std::string_view text) {
  for (char c : text) PutChar(m.screen, static_cast<unsigned char>(c));
  ConsoleWrite(m, text);
}

void SayNewLine(Machine& m) {
  NewLine(m.screen);
  ConsoleWrite(m, "\n");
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
    const ModeInfo& info = s_.Info();
    if (row < 1 || row > info.rows || col < 1 || col > info.columns) return;
    int h = info.cell_height;
    int x0 = (col - 1) * 8;
    int y0 = (row - 1) * h;
    std::uint8_t* page = s_.ActivePage();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < 8; ++x) saved_[y * 8 + x] = page[(y0 + y) * info.width + x0 + x];
    }
    int first = insert ? h / 2 : h - 2;
    for (int y = first; y < h; ++y) {
      for (int x = 0; x < 8; ++x) page[(y0 + y) * info.width + x0 + x] = static_cast<std::uint8_t>(Ink());
    }
    cursor_x_ = x0;
    cursor_y_ = y0;
    cursor_shown_ = true;
    ++s_.changes;
  }

  void HideCursor() {
    if (!cursor_shown_) return;
    const ModeInfo& info = s_.Info();
    std::uint8_t* page = s_.ActivePage();
    for (int y = 0; y < info.cell_height; ++y) {
      for (int x = 0; x < 8; ++x) page[(cursor_y_ + y) * info.width + cursor_x_ + x] = saved_[y * 8 + x];
    }
    cursor_shown_ = false;
    ++s_.changes;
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
  int cursor_x_ = 0;
  int cursor_y_ = 0;
  std::array<std::uint8_t, 8 * 16> saved_{};
};

// One key awaited: each look at the queue is one ask; an empty one idles.
KeyEvent AwaitKey(Machine& m) {
  for (;;) {
    if (auto key = m.keyboard.Take()) return std::move(*key);
    m.pacer.IdleAsk();
  }
}

// The line editor. Returns the typed line after Enter (the text cursor then
// at column 1 of the next row), or nothing after a break (the text cursor
// right after the typed text, every waiting key discarded).
std::optional<std::string> EditLine(Machine& m) {
  LineView view(m.screen);
  std::string line;
  std::size_t pos = 0;
  bool insert = false;  // the input starts in overwrite mode

  auto type = [&](char c) {
    if (pos < line.size() && !insert) {
      line[pos++] = c;
      return true;
    }
    if (line.size() >= kMaxLine) {
      m.Beep();
      return false;
    }
    line.insert(pos, 1, c);
    ++pos;
    return true;
  };
  auto word_left = [&] {
    while (pos > 0 && !IsWordChar(line[pos - 1])) --pos;
    while (pos > 0 && IsWordChar(line[pos - 1])) --pos;
  };
  auto word_right = [&] {
    while (pos < line.size() && IsWordChar(line[pos])) ++pos;
    while (pos < line.size() && !IsWordChar(line[pos])) ++pos;
  };

  for (;;) {
    view.ShowCursor(pos, insert);
    KeyEvent key = AwaitKey(m);
    view.HideCursor();
    if (key.kind == KeyEvent::kNoText) continue;
    bool is_break = key.kind == KeyEvent::kBreak || key.text == "\x03";
    if (is_break) {
      pos = line.size();
      m.keyboard.Discard();
      view.PlaceTextCursorAfter(line.size());
      return std::nullopt;
    }
    const std::string& t = key.text;
    if (t.size() == 1) {
      char c = t[0];
      switch (c) {
        case '\r':  // Enter
          view.PlaceTextCursorAfter(line.size());
          NewLine(m.screen);
          return line;
        case '\b':  // Backspace; at the start it takes the first character
          if (pos > 0) {
            line.erase(--pos, 1);
          } else if (!line.empty()) {
            line.erase(0, 1);
          }
          break;
        case 27:  // Esc
        case 21:  // Ctrl+U
          line.clear();
          pos = 0;
          insert = false;
          break;
        case 11:  // Ctrl+K
          pos = 0;
          insert = false;
          break;
        case 14:  // Ctrl+N
          pos = line.size();
          insert = false;
          break;
        case 2:  // Ctrl+B
          word_left();
          insert = false;
          break;
        case 6:  // Ctrl+F
          word_right();
          insert = false;
          break;
        case 5:  // Ctrl+E
          line.erase(pos);
          insert = false;
          break;
        case '\n':  // Ctrl+J
          insert = false;
          break;
        case 18:  // Ctrl+R
          insert = !insert;
          break;
        case '\t':
          // Blanks up to the next multiple of 8 of the edit position.
          do {
            if (!type(' ')) break;
          } while (pos % 8 != 0);
          break;
        default:
          type(c);
          break;
      }
    } else if (t.size() == 2 && t[0] == '\0') {
      unsigned char scan = static_cast<unsigned char>(t[1]);
      switch (scan) {
        case kHome: pos = 0; insert = false; break;
        case kEnd: pos = line.size(); insert = false; break;
        case kLeft:
          if (pos > 0) --pos;
          insert = false;
          break;
        case kRight:
          insert = false;
          if (pos < line.size()) {
            ++pos;
          } else if (line.size() < kMaxLine) {
            line.push_back(' ');
            ++pos;
          } else {
            m.Beep();
          }
          break;
        case kCtrlLeft: word_left(); insert = false; break;
        case kCtrlRight: word_right(); insert = false; break;
        case kCtrlEnd: line.erase(pos); insert = false; break;
        case kIns: insert = !insert; break;
        case kDel:
          if (pos < line.size()) line.erase(pos, 1);
          break;
        case kF11:
        case kF12:
          break;
        default:
          if (scan >= kF1 && scan <= kF10) break;
          m.Beep();  // an extended key with no meaning here
          break;
      }
    }
    // Any other key text is not a key of the editor and changes nothing.
    view.Draw(line);
  }
}

// A line of redirected standard input, ended by CR, LF or CR LF; nothing at
// the end of the input. Like a typed line it holds at most 255 characters:
// the rest of a longer line is dropped.
std::optional<std::string> ReadStreamLine(InputStream& in) {
  std::string line;
  bool any = false;
  for (;;) {
    auto b = in.ReadByte();
    if (!b) return any ? std::optional<std::string>(line) : std::nullopt;
    any = true;
    if (*b == '\n') return line;
    if (*b == '\r') {
      if (in.PeekByte() == std::optional<unsigned char>('\n')) in.ReadByte();
      return line;
    }
    if (line.size() < kMaxLine) line.push_back(static_cast<char>(*b));
  }
}

}  // namespace

std::string Machine::PollKey() {
  if (input_stream) {
    if (keyboard.before_ask) keyboard.before_ask();
    auto b = input_stream->ReadByte();
    if (!b) EndProgram();
    return std::string(1, static_cast<char>(*b));
  }
  for (;;) {
    auto key = keyboard.Take();
    if (!key) {
      pacer.IdleAsk();
      return {};
    }
    switch (key->kind) {
      case KeyEvent::kBreak: continue;  // skipped: the same call takes the next key
      case KeyEvent::kNoText: return {};
      case KeyEvent::kText: return std::move(key->text);
    }
  }
}

std::string Machine::InputLine() {
  for (;;) {
    std::string line;
    if (input_stream) {
      if (keyboard.before_ask) keyboard.before_ask();
      auto read = ReadStreamLine(*input_stream);
      if (!read) throw RuntimeError(kInputPastEnd);
      line = std::move(*read);
      // Shown as if typed, so the screen looks the same either way.
      {
        LineView view(screen);
        view.Draw(line);
        view.PlaceTextCursorAfter(line.size());
      }
      NewLine(screen);
    } else {
      auto typed = EditLine(*this);
      if (!typed) {
        Say(*this, "*Break*");
        // Without the key wait nothing more follows on the console: end its line.
        if (console.stdin_redirected || console.stdout_redirected) ConsoleWrite(*this, "\n");
        StopTail();
      }
      line = std::move(*typed);
    }
    if (auto item = ParseItem(line)) return std::move(*item);
    // Rejected: an empty row, the message, and the input again below it.
    NewLine(screen);
    PrintText("Redo from start");
  }
}

void Machine::EndProgram() {
  file1.Close();
  throw ProgramExit{0};
}

void Machine::ErrorStop(const RuntimeError& error) {
  char place[16];
  std::snprintf(place, sizeof place, "%04X:%04X", kCodeSegment,
                static_cast<unsigned>(error.code() & 0xFFF) * 0x10u);
  char module[9];
  std::snprintf(module, sizeof module, "%-8s", kModuleName);
  std::string line = std::string(error.what()) + " in " + "module " + module + " at address " + place;
  SayNewLine(*this);
  Say(*this, line);
  SayNewLine(*this);
  StopTail();
}

void Machine::StopTail() {
  file1.Close();
  // Someone who is not a player at a keyboard (a file or a pipe at either
  // end) gets no key wait.
  if (!console.stdin_redirected && !console.stdout_redirected) {
    SayNewLine(*this);
    Say(*this, "Hit any key to return to system");
    // A short delay first, so a key already on its way does not end the
    // stop before the message is seen; keys typed before it are dropped.
    pacer.Pause();
    keyboard.Discard();
    while (!keyboard.Take()) pacer.IdleAsk();
    SayNewLine(*this);
  }
  throw ProgramExit{0};
}

}  // namespace platform
