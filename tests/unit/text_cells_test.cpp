// Tests of text output: the cursor, the text window, fitting, wrapping, scrolling and control codes.
#include "platform/display/text_cells.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ends/errors.h"
#include "platform/display/font.h"

#include "support/script.h"

namespace {

using platform::ScreenState;

// Every test builds a fresh state here, so none depends on another. Tests that skip Locate and
// SetColor rely on what the mode change leaves behind: the cursor at row 1, column 1 and, in the
// graphics modes, foreground 15. An active or visual page left out is passed on as an empty
// optional.
std::unique_ptr<ScreenState> Screen(platform::ScreenMode mode, std::optional<int> active = std::nullopt,
                                    std::optional<int> visual = std::nullopt) {
  auto s = std::make_unique<ScreenState>();
  platform::SetScreenMode(*s, mode, active, visual);
  return s;
}

// Pixels lie row after row, one byte each, so x and y count from 0. The active page is read, which
// need not be the visual one. There is no range check: an x past the width reads from the next
// pixel row.
int Px(const ScreenState& s, int x, int y) { return s.pages[s.active_page][std::size_t(y) * s.Info().width + x]; }

const platform::ScreenMode kAllModes[] = {platform::ModeText80x25, platform::Mode640x480, platform::Mode640x350,
                                          platform::Mode320x200};

// Whether the cell at row, col (1-based) shows character c in the colour,
// with every other pixel of the cell colour 0.
::testing::AssertionResult CellShows(const ScreenState& s, int row, int col, unsigned char c, int colour) {
  const int h = s.Info().cell_height;
  const std::uint8_t* glyph = platform::Glyph(h, c);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 8; ++x) {
      // Bit 7 of a glyph byte is the leftmost pixel: a byte of 0x81 lights x = 0 and x = 7. Unlit
      // pixels must be 0, so a cell drawn without clearing its background fails.
      int want = (glyph[y] & (0x80 >> x)) ? colour : 0;
      // Text positions count from 1 and pixels from 0. Row 3, column 5 with 14-pixel cells starts
      // at x = 32, y = 28.
      int got = Px(s, (col - 1) * 8 + x, (row - 1) * h + y);
      if (got != want)
        return ::testing::AssertionFailure() << "cell " << row << "," << col << " pixel " << x << "," << y
                                             << " is " << got << ", want " << want;
    }
  return ::testing::AssertionSuccess();
}

// FNV-1a of the pixels of text rows first..last of the active page.
std::uint64_t RowsHash(const ScreenState& s, int first, int last) {
  const auto& info = s.Info();
  std::uint64_t h = 1469598103934665603ull;
  // Both rows are included. With 16-pixel cells on a 640-pixel wide screen, row 2 alone covers
  // bytes 10240 to 20479. Hashes compare only between screens of the same mode, since width and
  // cell height set the range.
  for (std::size_t i = std::size_t(first - 1) * info.cell_height * info.width;
       i < std::size_t(last) * info.cell_height * info.width; ++i)
    h = (h ^ s.pages[s.active_page][i]) * 1099511628211ull;
  return h;
}

using testing_support::ErrorOf;

// Passes no bell, so a code 7 in the text is silent here. Tests that need the bell call PrintText
// themselves.
void Print(ScreenState& s, std::string_view text) { platform::PrintText(s, text, nullptr); }

// ---- Locate ----

TEST(Locate, AcceptsTheWindowAndTheLastRowOnly) {
  // The last row lies outside the scrolling window but is still a legal place for the cursor: in
  // 640x480 the window is rows 1 to 29, and row 30 is accepted while 31 is not.
  struct Row {
    platform::ScreenMode mode;
    int row, col;
    bool ok;
  } rows[] = {
      {platform::Mode640x480, 1, 1, true},    {platform::Mode640x480, 29, 80, true},
      {platform::Mode640x480, 30, 1, true},   {platform::Mode640x480, 31, 1, false},
      {platform::Mode640x480, 0, 1, false},   {platform::Mode640x480, -1, 1, false},
      {platform::Mode640x480, 1, 81, false},  {platform::Mode640x480, 1, 0, false},
      {platform::Mode640x350, 25, 80, true},  {platform::Mode640x350, 26, 1, false},
      {platform::Mode320x200, 25, 40, true},  {platform::Mode320x200, 1, 41, false},
      {platform::ModeText80x25, 25, 80, true}, {platform::ModeText80x25, 26, 80, false},
  };
  for (const Row& r : rows) {
    auto s = Screen(r.mode);
    // A start that none of the table's targets shares: an accepted call must move the cursor away
    // from it, and a refused one must leave both values as they were.
    s->cursor_row = 3;
    s->cursor_col = 4;
    int error = ErrorOf([&] { platform::Locate(*s, r.row, r.col); });
    SCOPED_TRACE(::testing::Message() << "mode " << int(r.mode) << " at " << r.row << "," << r.col);
    if (r.ok) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(s->cursor_row, r.row);
      EXPECT_EQ(s->cursor_col, r.col);
    } else {
      EXPECT_EQ(error, platform::kIllegalFunctionCall);
      EXPECT_EQ(s->cursor_row, 3);
      EXPECT_EQ(s->cursor_col, 4);
    }
  }
}

// ---- Cells ----

TEST(PrintText, CellsArePaintedWholeInTheForegroundOnTheActivePage) {
  // Drawing goes to page 1 while page 0 is shown, so output sent to the wrong page can be told
  // apart.
  auto s = Screen(platform::Mode640x350, 1, 0);
  // Colour 6 lies under the text so that the zeros CellShows wants around each glyph must really
  // have been painted.
  platform::FillBox(*s, 0, 0, 639, 349, 6);
  platform::SetColor(*s, 10);
  platform::Locate(*s, 3, 5);
  Print(*s, "Hi!");
  EXPECT_TRUE(CellShows(*s, 3, 5, 'H', 10));
  EXPECT_TRUE(CellShows(*s, 3, 6, 'i', 10));
  EXPECT_TRUE(CellShows(*s, 3, 7, '!', 10));
  // Column 5 starts at x = 32, so 31 is the last pixel before the text. Three cells of 8 end at x
  // = 55, and 56 is the first pixel after it.
  EXPECT_EQ(Px(*s, 4 * 8 - 1, 2 * 14), 6);  // left of the text: untouched
  EXPECT_EQ(Px(*s, 7 * 8, 2 * 14), 6);      // right of it
  for (std::size_t i = 0; i < 640 * 350; ++i) ASSERT_EQ(s->pages[0][i], 0) << "drawn on the visual page";
}

TEST(PrintText, TheTextScreenWritesLightGreyOnBlackInEachSize) {
  struct Row {
    platform::ScreenMode mode;
    int colour;  // what the characters are drawn in after SetColor 4
  } rows[] = {
      {platform::ModeText80x25, 7}, {platform::Mode640x480, 4}, {platform::Mode640x350, 4},
      {platform::Mode320x200, 4},
  };
  for (const Row& r : rows) {
    auto s = Screen(r.mode);
    // The text mode keeps writing in 7 whatever colour was set, while the graphics modes take the
    // 4.
    platform::SetColor(*s, 4);
    // The third character lies above 127, where a plain char may be negative, so this also covers
    // the lookup of glyphs in the upper half.
    Print(*s, "Ab\xDB");
    SCOPED_TRACE(int(r.mode));
    EXPECT_TRUE(CellShows(*s, 1, 1, 'A', r.colour));
    EXPECT_TRUE(CellShows(*s, 1, 2, 'b', r.colour));
    EXPECT_TRUE(CellShows(*s, 1, 3, 0xDB, r.colour));
  }
}

TEST(PrintText, BlanksOverABoxEdgeLeaveGaps) {
  auto s = Screen(platform::Mode640x350, 1, 0);
  // The bottom edge is at y = 20, in the middle of text row 2, so printing there has to cross it.
  platform::DrawBox(*s, 0, 0, 630, 20, 14);
  platform::SetColor(*s, 15);
  platform::Locate(*s, 2, 1);  // pixel rows 14 to 27
  Print(*s, "A B");
  int gaps = 0;
  // Three cells cover x = 0 to 23. Each pixel of the edge there must have become either foreground
  // or 0, never the box colour.
  for (int x = 0; x < 24; ++x) {
    EXPECT_NE(Px(*s, x, 20), 14) << x;
    gaps += Px(*s, x, 20) == 0;
  }
  EXPECT_GE(gaps, 8);  // at least the whole blank cell
  for (int x = 8; x < 16; ++x) EXPECT_EQ(Px(*s, x, 20), 0);
  for (int y = 14; y <= 20; ++y) EXPECT_NE(Px(*s, 0, y), 14);  // the left edge is covered too
  // The first pixel right of the text and the last pixel row above it still show the box, so only
  // the three cells were replaced.
  EXPECT_EQ(Px(*s, 24, 20), 14);
  EXPECT_EQ(Px(*s, 0, 13), 14);
}

TEST(PrintText, CodeZeroCellsAreEmptyAndAdvanceTheCursor) {
  auto s = Screen(platform::Mode640x480);
  platform::FillBox(*s, 0, 0, 639, 15, 9);
  // The length is given to the string, since a literal would stop at the first code 0. The 20
  // empty cells push the colon to column 21.
  Print(*s, std::string(20, '\0') + ": Score ");
  for (int col = 1; col <= 20; ++col) EXPECT_TRUE(CellShows(*s, 1, col, ' ', 15)) << col;
  const std::string tail = ": Score ";
  for (std::size_t i = 0; i < tail.size(); ++i)
    EXPECT_TRUE(CellShows(*s, 1, 21 + int(i), static_cast<unsigned char>(tail[i]), 15));
  // 20 + 8 cells end at x = 223, and the next pixel keeps the fill: the closing new line does not
  // clear the rest of the row.
  EXPECT_EQ(Px(*s, 28 * 8, 0), 9);
}

// ---- Fit, wrap and new line ----

TEST(PrintText, FitsWrapsAndEndsWithANewLine) {
  // A text that does not fit in the rest of its row starts on the next one, unless it already
  // starts in column 1. From column 20, 61 characters end at column 80 and stay, but 62 would need
  // column 81 and move. From column 1, 200 characters fill two rows and 40 columns of a third.
  struct Row {
    const char* name;
    int start_col;
    std::size_t length;
    int first_row, first_col;  // where the first character lands
    int last_row, last_col;    // where the last one lands
    int end_row;               // cursor row afterwards (column 1)
  } rows[] = {
      {"fits exactly from column 20", 20, 61, 5, 20, 5, 80, 6},
      {"62 characters at column 20 start on the next row", 20, 62, 6, 1, 6, 62, 7},
      {"80 characters fill the row without an empty row", 1, 80, 5, 1, 5, 80, 6},
      {"81 characters wrap their last one", 1, 81, 5, 1, 6, 1, 7},
      {"200 characters at column 1", 1, 200, 5, 1, 7, 40, 8},
      {"a long text at column 2 moves first", 2, 100, 6, 1, 7, 20, 8},
  };
  for (const Row& r : rows) {
    auto s = Screen(platform::Mode640x480);
    platform::Locate(*s, 5, r.start_col);
    std::string text(r.length, 'x');
    // The end markers differ from the filler, so a text that is shifted, cut or started on the
    // wrong row shows up at once.
    text.front() = 'F';
    text.back() = 'L';
    Print(*s, text);
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(CellShows(*s, r.first_row, r.first_col, 'F', 15));
    EXPECT_TRUE(CellShows(*s, r.last_row, r.last_col, 'L', 15));
    EXPECT_EQ(s->cursor_row, r.end_row);
    EXPECT_EQ(s->cursor_col, 1);
    EXPECT_TRUE(CellShows(*s, r.end_row, 1, ' ', 15));  // nothing below the text
  }
}

TEST(PrintText, EmptyTextOnlyMovesToTheNextRow) {
  auto s = Screen(platform::Mode640x480);
  platform::Locate(*s, 4, 30);
  Print(*s, "");
  EXPECT_EQ(s->cursor_row, 5);
  EXPECT_EQ(s->cursor_col, 1);
  // A page with any pixel set would mean that the empty text, or the closing new line, had painted
  // a cell.
  for (std::size_t i = 0; i < 640 * 480; ++i) ASSERT_EQ(s->pages[0][i], 0);
}

TEST(PutChar, WrapsFirstWhenTheColumnStandsPastTheLast) {
  auto s = Screen(platform::Mode640x350);
  platform::Locate(*s, 3, 80);
  platform::PutChar(*s, 'a');
  // The wrap waits for the next character. That is why a text of exactly 80 characters is followed
  // by one new line and not by an empty row as well.
  EXPECT_EQ(s->cursor_col, 81);
  EXPECT_EQ(s->cursor_row, 3);
  platform::PutChar(*s, 'b');
  EXPECT_TRUE(CellShows(*s, 3, 80, 'a', 15));
  EXPECT_TRUE(CellShows(*s, 4, 1, 'b', 15));
  EXPECT_EQ(s->cursor_col, 2);
}

// ---- Scrolling ----

// Paints every text row of the active page with its own colour, so that a
// scroll shows as each row taking the colour of the row below.
void PaintRows(ScreenState& s) {
  const auto& info = s.Info();
  // The colour is never 0, so a blanked row always stands out, and neighbouring rows differ: row
  // 14 gets 15, row 15 gets 1 and row 16 gets 2.
  for (int row = 1; row <= info.rows; ++row)
    platform::FillBox(s, 0, (row - 1) * info.cell_height, info.width - 1, row * info.cell_height - 1,
                      row % 15 + 1);
}

TEST(PrintText, ScrollsTheWindowAndNeverTouchesTheLastRow) {
  for (platform::ScreenMode mode : kAllModes) {
    for (bool from_last_row : {false, true}) {
      auto s = Screen(mode);
      const auto& info = s->Info();
      const int rows = info.rows, h = info.cell_height;
      PaintRows(*s);
      std::vector<std::uint64_t> before;
      for (int row = 1; row <= rows; ++row) before.push_back(RowsHash(*s, row, row));
      // Both starts must scroll: the window's bottom row has no window row below it, and a new
      // line from the last row also ends on the window's bottom row.
      platform::Locate(*s, from_last_row ? rows : rows - 1, 1);
      Print(*s, "");
      SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << (from_last_row ? " from the last row" : ""));
      // The list counts from 0 and rows from 1, so before[row] is the old hash of the row below.
      // Row 1 must now look as row 2 did.
      for (int row = 1; row <= rows - 2; ++row) EXPECT_EQ(RowsHash(*s, row, row), before[row]) << row;
      // The row that scrolled in must be blank. A step of 7 samples each of the 8 pixel positions
      // of a cell without reading every pixel.
      for (int x = 0; x < info.width; x += 7)
        for (int y = (rows - 2) * h; y < (rows - 1) * h; ++y) ASSERT_EQ(Px(*s, x, y), 0);
      EXPECT_EQ(RowsHash(*s, rows, rows), before[rows - 1]);
      EXPECT_EQ(s->cursor_row, rows - 1);
      EXPECT_EQ(s->cursor_col, 1);
    }
  }
}

TEST(PrintText, TextOnTheLastRowStaysWhenTheWindowScrolls) {
  auto s = Screen(platform::Mode640x480);
  platform::Locate(*s, 29, 1);
  Print(*s, "above");
  EXPECT_TRUE(CellShows(*s, 28, 1, 'a', 15));  // scrolled up by 16 pixels
  platform::Locate(*s, 30, 1);
  Print(*s, "bottom");
  EXPECT_TRUE(CellShows(*s, 30, 1, 'b', 15));
  // Printing on row 30 ended with a new line that scrolled the window once more, taking the first
  // text from row 28 to row 27.
  EXPECT_TRUE(CellShows(*s, 27, 1, 'a', 15));
  EXPECT_EQ(s->cursor_row, 29);
  // From row 29 the text takes 80 + 80 + 40 characters: two wraps and the closing new line make
  // the three scrolls.
  Print(*s, std::string(200, 'z'));  // three more rows' worth of scrolling
  EXPECT_TRUE(CellShows(*s, 30, 1, 'b', 15));
  EXPECT_TRUE(CellShows(*s, 30, 2, 'o', 15));
}

TEST(PrintText, ScrollsOnlyTheActivePage) {
  auto s = Screen(platform::Mode640x350, 1, 0);
  PaintRows(*s);
  // Gives the visual page the same painted rows. On a blank page a wrong scroll would change
  // nothing and pass unseen.
  platform::CopyPage(*s, 1, 0);
  const std::vector<std::uint8_t> shown(s->pages[0].begin(), s->pages[0].begin() + 640 * 350);
  // Row 24 is the bottom of the window in this 25-row mode, so the closing new line scrolls.
  platform::Locate(*s, 24, 1);
  Print(*s, "x");
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), s->pages[0].begin()));
}

// ---- Control codes ----

TEST(PrintText, ControlCodesMoveTheCursor) {
  // The cursor is read when the bell (code 7) sounds right after the code.
  struct Row {
    const char* name;
    int row, col;  // start, reached from column 1 with blanks
    // Tab stops are eight columns apart: 1, 9, 17 and so on to 81. From 74 and from 80 the next
    // stop is 81, one past the row. From 81 the wrap comes first, and the tab then runs from
    // column 1 of row 6 to column 9.
    char code;
    // The window is rows 1 to 24. Left and right cross row ends inside it but stop at its first
    // and last cell, and on row 25 no arrow code leaves the row.
    int want_row, want_col;
  } rows[] = {
      {"tab from 1", 5, 1, 9, 5, 9},
      {"tab from 9 writes at least one blank", 5, 9, 9, 5, 17},
      {"tab from 74", 5, 74, 9, 5, 81},
      {"tab from 80 stops one past the last", 5, 80, 9, 5, 81},
      {"tab from past the last wraps first", 5, 81, 9, 6, 9},
      {"line feed", 5, 30, 10, 6, 1},
      {"carriage return", 5, 30, 13, 6, 1},
      {"home", 9, 30, 11, 1, 1},
      {"right", 5, 30, 28, 5, 31},
      {"right from the last column", 5, 80, 28, 6, 1},
      {"right from the last column of the bottom row", 24, 80, 28, 24, 80},
      {"right on the last row", 25, 80, 28, 25, 80},
      {"left", 5, 30, 29, 5, 29},
      {"left from column 1", 5, 1, 29, 4, 80},
      {"left from column 1 of the top row", 1, 1, 29, 1, 1},
      {"left from column 1 of the last row", 25, 1, 29, 25, 1},
      {"up", 5, 30, 30, 4, 30},
      {"up from the top row", 1, 30, 30, 1, 30},
      {"up from the last row", 25, 30, 30, 25, 30},
      {"down", 5, 30, 31, 6, 30},
      {"down from the bottom row", 24, 30, 31, 24, 30},
      {"down from the last row", 25, 30, 31, 25, 30},
  };
  for (const Row& r : rows) {
    auto s = Screen(platform::Mode640x350);
    platform::Locate(*s, r.row, 1);
    int bells = 0, row = 0, col = 0;
    auto bell = [&] {
      ++bells;
      row = s->cursor_row;
      col = s->cursor_col;
    };
    // Starting in column 1 keeps the blanks on the chosen row, even the 80 that bring the cursor
    // to column 81. The bell must come before the text ends, because the closing new line would
    // hide the position.
    platform::PrintText(*s, std::string(std::size_t(r.col - 1), ' ') + r.code + '\a', bell);
    SCOPED_TRACE(r.name);
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(row, r.want_row);
    EXPECT_EQ(col, r.want_col);
  }
}

TEST(PrintText, TabWritesBlankCells) {
  auto s = Screen(platform::Mode640x480);
  // The fill shows whether a tab paints its blanks or merely skips: columns 3 to 8 must lose
  // colour 4, while the pixel after the c keeps it.
  platform::FillBox(*s, 0, 0, 639, 15, 4);
  Print(*s, "ab\tc");
  for (int col = 3; col <= 8; ++col) EXPECT_TRUE(CellShows(*s, 1, col, ' ', 15)) << col;
  EXPECT_TRUE(CellShows(*s, 1, 9, 'c', 15));
  EXPECT_EQ(Px(*s, 9 * 8, 0), 4);
}

TEST(PrintText, FormFeedBlanksTheWindowOnly) {
  for (platform::ScreenMode mode : kAllModes) {
    auto s = Screen(mode);
    const int rows = s->Info().rows;
    PaintRows(*s);
    const auto last = RowsHash(*s, rows, rows);
    platform::Locate(*s, 7, 3);
    Print(*s, "\f");
    SCOPED_TRACE(int(mode));
    // A fresh screen of the same mode supplies the hash of an empty window, so no constant per
    // mode is needed.
    auto blank = Screen(mode);
    EXPECT_EQ(RowsHash(*s, 1, rows - 1), RowsHash(*blank, 1, rows - 1));
    EXPECT_EQ(RowsHash(*s, rows, rows), last);
    EXPECT_EQ(s->cursor_row, 2);  // home, then the closing new line
    EXPECT_EQ(s->cursor_col, 1);
  }
}

TEST(PrintText, BellSoundsAndLeavesTheCursor) {
  auto s = Screen(platform::Mode640x480);
  int bells = 0;
  platform::PrintText(*s, "a\a\ab", [&] { ++bells; });
  EXPECT_EQ(bells, 2);
  // The b stands right after the a, so the two bells took no cell.
  EXPECT_TRUE(CellShows(*s, 1, 2, 'b', 15));
  platform::PrintText(*s, "\a", nullptr);  // no bell to call: nothing happens
}

TEST(PrintText, OtherCodesAreDrawnAsGlyphs) {
  auto s = Screen(platform::Mode640x480);
  // Codes such as 8 and 27 move nothing here: each takes one cell like a letter. 0x80 and 0xff are
  // cast to unsigned char below so that they look up glyphs 128 and 255.
  const std::string codes = {'\x01', '\x08', '\x0e', '\x1b', '\x7f', '\x80', '\xff'};
  Print(*s, codes);
  for (std::size_t i = 0; i < codes.size(); ++i)
    EXPECT_TRUE(CellShows(*s, 1, 1 + int(i), static_cast<unsigned char>(codes[i]), 15)) << i;
}

}  // namespace
