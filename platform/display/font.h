// Code page 437 glyphs in cells of 8 x 16, 8 x 14 and 8 x 8 pixels.
#pragma once

#include <cstdint>

namespace platform {

// The glyph of `code` for a cell of `cell_height` (16, 14 or 8) rows: one byte
// per row, bit 7 the leftmost pixel. Code 0 is an empty cell.
const std::uint8_t* Glyph(int cell_height, std::uint8_t code);

}  // namespace platform
