// Text output on the game's screen: the text grid, window, cursor and PrintText.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/display/screen_state.h"

namespace platform {

// Moves the text cursor; a row or column outside the grid is error 5.
void Locate(ScreenState& s, int row, int col);

// Writes the text at the cursor with the fit, wrap and scroll rules and the
// control codes, then starts a new line. `bell` is called for code 7.
void PrintText(ScreenState& s, std::string_view text, const std::function<void()>& bell);

// The pieces InputLine and the error stop use: one character drawn at the
// cursor (wrapping first when the column stands past the last), a new line,
// and the pixel cell painting.
void PutChar(ScreenState& s, unsigned char c);
void NewLine(ScreenState& s);
void DrawCell(ScreenState& s, int row, int col, unsigned char c, int colour);

// The pixels of one cell of the active page, kept so that the line editor's
// cursor can be drawn over a cell and taken away without leaving a mark.
struct CellPixels {
  int row = 0;
  int col = 0;
  std::array<std::uint8_t, 8 * 16> pixels{};
};
// False (nothing kept) for a cell outside the grid.
bool SaveCell(const ScreenState& s, int row, int col, CellPixels& out);
void RestoreCell(ScreenState& s, const CellPixels& cell);
// Paints the bottom rows of a cell from row `first_row` down in `colour`: the edit cursor.
void DrawCursorBar(ScreenState& s, int row, int col, int first_row, int colour);

}  // namespace platform
