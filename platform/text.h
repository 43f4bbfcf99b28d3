// Text output on the game's screen: the text grid, window, cursor and PrintText.
#pragma once

#include <functional>
#include <string_view>

#include "platform/screen.h"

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

}  // namespace platform
