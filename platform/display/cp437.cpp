// Code page 437's upper half as Unicode, and the reverse look-up for typed characters.
#include "platform/display/cp437.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace platform {

namespace {

// The picture characters the PC drew for codes 0 to 31 and 127, as Unicode.
constexpr std::array<char16_t, 32> kPictures = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};
constexpr char16_t kHouse = 0x2302;  // code 127

// Codes 128 to 255 in code order.
constexpr std::array<char16_t, 128> kUpper = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Code 225 is both the German sharp s and the Greek beta: the PC drew one
// glyph for the two, so a typed beta shows as that glyph too.
constexpr char32_t kBeta = 0x03B2;
constexpr unsigned char kSharpS = 225;

// The upper half sorted by character, for the look-up of typed text.
struct Entry {
  char16_t cp;
  unsigned char code;
};
constexpr std::array<Entry, 128> SortedUpper() {
  std::array<Entry, 128> e{};
  for (std::size_t i = 0; i < 128; ++i) e[i] = {kUpper[i], static_cast<unsigned char>(128 + i)};
  std::sort(e.begin(), e.end(), [](const Entry& a, const Entry& b) { return a.cp < b.cp; });
  return e;
}
constexpr std::array<Entry, 128> kByCodePoint = SortedUpper();

}  // namespace

char32_t Cp437ToUnicode(unsigned char code) { return code < 128 ? code : kUpper[code - 128]; }

char32_t Cp437GlyphToUnicode(unsigned char code) {
  if (code < 32) return kPictures[code];
  if (code == 127) return kHouse;
  return Cp437ToUnicode(code);
}

std::optional<unsigned char> Cp437FromUnicode(char32_t cp) {
  if (cp < 128) return static_cast<unsigned char>(cp);
  if (cp == kBeta) return kSharpS;
  if (cp > 0xFFFF) return std::nullopt;
  const auto it = std::lower_bound(kByCodePoint.begin(), kByCodePoint.end(), cp,
                                   [](const Entry& e, char32_t c) { return e.cp < c; });
  if (it == kByCodePoint.end() || it->cp != cp) return std::nullopt;
  return it->code;
}

}  // namespace platform
