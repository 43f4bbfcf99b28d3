// Code page 437, the PC's character set: the Unicode characters behind its codes 128 to 255.
#pragma once

#include <optional>

namespace platform {

// The character the screen shows for `code` as Unicode: ASCII for codes 0
// to 127, and the accented letters, currency and maths signs, box-drawing
// and block pieces and Greek letters of codes 128 to 255.
char32_t Cp437ToUnicode(unsigned char code);

// The character the glyph of `code` shows: like Cp437ToUnicode, but codes 1
// to 31 and 127 are the PC's picture characters (smileys, card suits,
// arrows, the house); code 0 is U+0000. The font converter looks glyphs up by it.
char32_t Cp437GlyphToUnicode(unsigned char code);

// The code that shows the Unicode character `cp`: ASCII as it is, codes 128
// to 255 for the characters the PC had there, and nothing for a character
// it cannot show (the euro sign, most accented capitals, emoji ...).
std::optional<unsigned char> Cp437FromUnicode(char32_t cp);

}  // namespace platform
