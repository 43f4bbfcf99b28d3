// Tests of the code page 437 glyph tables converted from the console fonts.
#include "platform/display/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <vector>

namespace {

const int kHeights[] = {16, 14, 8};

std::vector<std::uint8_t> Rows(int h, int code) {
  const std::uint8_t* g = platform::Glyph(h, static_cast<std::uint8_t>(code));
  return {g, g + h};
}

bool Blank(const std::vector<std::uint8_t>& g) {
  for (std::uint8_t b : g)
    if (b) return false;
  return true;
}

TEST(Font, CodeZeroAndTheBlanksAreEmptyAndEveryOtherGlyphIsItsOwn) {
  for (int h : kHeights) {
    SCOPED_TRACE(h);
    std::map<std::vector<std::uint8_t>, int> seen;
    for (int code = 0; code < 256; ++code) {
      auto g = Rows(h, code);
      bool blank_code = code == 0 || code == 0x20 || code == 0xFF;  // NUL, space, no-break space
      EXPECT_EQ(Blank(g), blank_code) << "code " << code;
      // A font that stands one glyph in for two characters (single box
      // lines for double ones, an arrow for a triangle) would show here.
      if (!blank_code) {
        auto [it, fresh] = seen.emplace(g, code);
        EXPECT_TRUE(fresh) << "code " << code << " looks like code " << it->second;
      }
    }
  }
}

TEST(Font, BoxAndBlockCharactersReachTheirCellEdges) {
  struct Row {
    int code;
    bool top, bottom;  // ink in the first and last row
    std::uint8_t full_row;  // a row pattern that must appear, 0 for none
  } rows[] = {
      {0xB3, true, true, 0},     // │
      {0xBA, true, true, 0},     // ║
      {0xC5, true, true, 0xFF},  // ┼
      {0xCE, true, true, 0},     // ╬
      {0xC4, false, false, 0xFF},  // ─
      {0xCD, false, false, 0xFF},  // ═
      {0xDB, true, true, 0xFF},  // █
      {0xDF, true, false, 0xFF},  // ▀
      {0xDC, false, true, 0xFF},  // ▄
  };
  for (int h : kHeights) {
    for (const Row& r : rows) {
      auto g = Rows(h, r.code);
      SCOPED_TRACE(::testing::Message() << "height " << h << " code " << r.code);
      EXPECT_EQ(g.front() != 0, r.top);
      EXPECT_EQ(g.back() != 0, r.bottom);
      if (r.full_row) {
        EXPECT_NE(std::find(g.begin(), g.end(), r.full_row), g.end());
      }
    }
    // Double lines are two strokes, single lines one.
    auto count_rows = [&](int code) {
      int n = 0;
      for (std::uint8_t b : Rows(h, code)) n += b == 0xFF;
      return n;
    };
    EXPECT_EQ(count_rows(0xC4), 1) << h;
    EXPECT_EQ(count_rows(0xCD), 2) << h;
    EXPECT_EQ(platform::Glyph(h, 0xDB)[h / 2], 0xFF);
  }
}

TEST(Font, LettersHaveTheirShapes) {
  for (int h : kHeights) {
    SCOPED_TRACE(h);
    // 'I' and 'l' are narrow, 'M' and 'W' wide; '_' sits below 'A'.
    auto width = [&](int code) {
      std::uint8_t all = 0;
      for (std::uint8_t b : Rows(h, code)) all |= b;
      return std::popcount(unsigned(all));
    };
    EXPECT_LT(width('I'), width('M'));
    EXPECT_LT(width('l'), width('W'));
    auto lowest = [&](int code) {
      auto g = Rows(h, code);
      int last = -1;
      for (int i = 0; i < h; ++i)
        if (g[i]) last = i;
      return last;
    };
    EXPECT_GT(lowest('_'), lowest('A'));
    EXPECT_GT(lowest('g'), lowest('a'));  // the descender
  }
}

TEST(Font, UnknownHeightsGetTheLargestCell) {
  EXPECT_EQ(platform::Glyph(12, 'A'), platform::Glyph(16, 'A'));
  EXPECT_NE(platform::Glyph(14, 'A'), platform::Glyph(16, 'A'));
}

}  // namespace
