// Text output on the game's pages: the cursor, the text window, cells, wrapping and scrolling.
#include "platform/display/text_cells.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/ends/errors.h"
#include "platform/display/font.h"

namespace platform {

namespace {

// The text screen shows its characters light grey on black whatever the
// foreground; the graphics modes draw them in the foreground colour.
int TextColour(const ScreenState& s) { return s.mode == ModeText80x25 ? 7 : s.foreground; }

std::size_t CellRowBytes(const ModeInfo& info) {
  return std::size_t(info.width) * std::size_t(info.cell_height);
}

// Text rows first..last (1-based) of the active page become colour 0, which
// on the text screen is blanks, light grey on black.
void BlankRows(ScreenState& s, int first, int last) {
  const ModeInfo& info = s.Info();
  first = std::max(first, 1);
  last = std::min(last, info.rows);
  if (first > last) return;
  std::memset(s.ActivePage() + std::size_t(first - 1) * CellRowBytes(info), 0,
              std::size_t(last - first + 1) * CellRowBytes(info));
  ++s.changes;
}

// The text window moves up one text row over the full width of the page:
// its top row is lost, its bottom row is blank, and the rows below the
// window (the screen's last row) are not touched.
void Scroll(ScreenState& s) {
  const ModeInfo& info = s.Info();
  int top = std::max(s.window_top, 1);
  int bottom = std::min(s.window_bottom, info.rows);
  if (top > bottom) return;
  std::uint8_t* page = s.ActivePage();
  const std::size_t row_bytes = CellRowBytes(info);
  // Text row by text row, top first: no copy overlaps its source.
  for (int row = top; row < bottom; ++row)
    std::memcpy(page + std::size_t(row - 1) * row_bytes, page + std::size_t(row) * row_bytes, row_bytes);
  BlankRows(s, bottom, bottom);
}

bool InsideWindow(const ScreenState& s, int row) { return row >= s.window_top && row <= s.window_bottom; }

// The eight pixels of one glyph row as bytes: 0xFF where its bit is set
// (the leftmost pixel is the top bit), 0 elsewhere; one word per bit pattern,
// so a cell is painted a row of eight pixels at a time.
struct GlyphRowMasks {
  std::array<std::uint64_t, 256> masks;
  GlyphRowMasks() {
    for (int bits = 0; bits < 256; ++bits) {
      std::uint8_t pixels[8];
      for (int x = 0; x < 8; ++x) pixels[x] = (bits & (0x80 >> x)) ? 0xFF : 0;
      std::memcpy(&masks[bits], pixels, 8);
    }
  }
};
const GlyphRowMasks kGlyphRowMasks;

}  // namespace

void Locate(ScreenState& s, int row, int col) {
  const ModeInfo& info = s.Info();
  // The screen's last row lies below the window but may still be written on.
  bool row_ok = InsideWindow(s, row) || row == info.rows;
  bool col_ok = col >= 1 && col <= info.columns;
  if (!row_ok || !col_ok) throw RuntimeError(kIllegalFunctionCall);
  s.cursor_row = row;
  s.cursor_col = col;
}

void DrawCell(ScreenState& s, int row, int col, unsigned char c, int colour) {
  const ModeInfo& info = s.Info();
  if (row < 1 || row > info.rows || col < 1 || col > info.columns) return;
  const int h = info.cell_height;
  const std::uint8_t ink = static_cast<std::uint8_t>(std::clamp(colour, 0, 15));
  const std::uint8_t* glyph = Glyph(h, c);
  std::uint8_t* cell = s.ActivePage() + std::size_t(row - 1) * h * info.width + std::size_t(col - 1) * 8;
  // The whole cell is painted: the glyph in the colour, the rest colour 0,
  // so a character hides whatever was drawn under it.
  const std::uint64_t ink_row = ink * 0x0101010101010101ull;
  for (int y = 0; y < h; ++y, cell += info.width) {
    const std::uint64_t row = kGlyphRowMasks.masks[glyph[y]] & ink_row;
    std::memcpy(cell, &row, 8);
  }
  ++s.changes;
}

bool SaveCell(const ScreenState& s, int row, int col, CellPixels& out) {
  const ModeInfo& info = s.Info();
  if (row < 1 || row > info.rows || col < 1 || col > info.columns) return false;
  const int h = info.cell_height;
  const std::uint8_t* cell = s.pages[s.active_page].data() + std::size_t(row - 1) * h * info.width + std::size_t(col - 1) * 8;
  out.row = row;
  out.col = col;
  for (int y = 0; y < h; ++y, cell += info.width) std::memcpy(&out.pixels[y * 8], cell, 8);
  return true;
}

void RestoreCell(ScreenState& s, const CellPixels& kept) {
  const ModeInfo& info = s.Info();
  if (kept.row < 1 || kept.row > info.rows || kept.col < 1 || kept.col > info.columns) return;
  const int h = info.cell_height;
  std::uint8_t* cell = s.ActivePage() + std::size_t(kept.row - 1) * h * info.width + std::size_t(kept.col - 1) * 8;
  for (int y = 0; y < h; ++y, cell += info.width) std::memcpy(cell, &kept.pixels[y * 8], 8);
  ++s.changes;
}

void DrawCursorBar(ScreenState& s, int row, int col, int first_row, int colour) {
  const ModeInfo& info = s.Info();
  if (row < 1 || row > info.rows || col < 1 || col > info.columns) return;
  const int h = info.cell_height;
  // The cursor has the colour as given, as the line editor always drew it.
  const std::uint8_t ink = static_cast<std::uint8_t>(colour);
  std::uint8_t* cell = s.ActivePage() + std::size_t(row - 1) * h * info.width + std::size_t(col - 1) * 8;
  for (int y = std::max(first_row, 0); y < h; ++y) {
    for (int x = 0; x < 8; ++x) cell[std::size_t(y) * info.width + x] = ink;
  }
  ++s.changes;
}

void NewLine(ScreenState& s) {
  const ModeInfo& info = s.Info();
  s.cursor_col = 1;
  if (s.cursor_row >= s.window_bottom || s.cursor_row == info.rows) {
    Scroll(s);
    s.cursor_row = s.window_bottom;
  } else {
    ++s.cursor_row;
  }
}

void PutChar(ScreenState& s, unsigned char c) {
  if (s.cursor_col > s.Info().columns) NewLine(s);
  DrawCell(s, s.cursor_row, s.cursor_col, c, TextColour(s));
  ++s.cursor_col;
}

void PrintText(ScreenState& s, std::string_view text, const std::function<void()>& bell) {
  const ModeInfo& info = s.Info();
  // A text that does not fit in what is left of the row starts on the next one.
  if (s.cursor_col > 1 && text.size() > std::size_t(std::max(info.columns - s.cursor_col + 1, 0)))
    NewLine(s);
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case 7:
        if (bell) bell();
        break;
      case 9:
        // Tab stops every eight columns; one past the last column counts as one.
        do PutChar(s, ' ');
        while ((s.cursor_col - 1) % 8 != 0);
        break;
      case 10:
      case 13:
        NewLine(s);
        break;
      case 11:
        s.cursor_row = 1;
        s.cursor_col = 1;
        break;
      case 12:
        BlankRows(s, s.window_top, s.window_bottom);
        s.cursor_row = 1;
        s.cursor_col = 1;
        break;
      case 28:  // right
        if (s.cursor_col < info.columns) {
          ++s.cursor_col;
        } else if (s.cursor_row >= s.window_top && s.cursor_row < s.window_bottom) {
          ++s.cursor_row;
          s.cursor_col = 1;
        }
        break;
      case 29:  // left
        if (s.cursor_col > 1) {
          s.cursor_col = std::min(s.cursor_col - 1, info.columns);
        } else if (s.cursor_row > s.window_top && s.cursor_row <= s.window_bottom) {
          --s.cursor_row;
          s.cursor_col = info.columns;
        }
        break;
      case 30:  // up
        if (s.cursor_row > s.window_top && s.cursor_row <= s.window_bottom) --s.cursor_row;
        break;
      case 31:  // down
        if (s.cursor_row >= s.window_top && s.cursor_row < s.window_bottom) ++s.cursor_row;
        break;
      default:
        PutChar(s, c);
        break;
    }
  }
  NewLine(s);
}

}  // namespace platform
