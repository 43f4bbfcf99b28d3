// The glyph lookup over the code page 437 tables generated from the console fonts.
#include "platform/display/font.h"

namespace platform {

namespace font_data {
// Generated at build time (see cmake/Fonts.cmake); code 0 is an empty cell.
extern const std::uint8_t kGlyphs16[256][16];
extern const std::uint8_t kGlyphs14[256][14];
extern const std::uint8_t kGlyphs8[256][8];
}  // namespace font_data

const std::uint8_t* Glyph(int cell_height, std::uint8_t code) {
  switch (cell_height) {
    case 14: return font_data::kGlyphs14[code];
    case 8: return font_data::kGlyphs8[code];
    // 16 rows, and the safe answer for any other height: the largest cell.
    default: return font_data::kGlyphs16[code];
  }
}

}  // namespace platform
