// Tests of the window's sharp enlargement: the 4:3 rectangle, the texture each picture needs, and its pixels against plain arithmetic.
#include "platform/display/sharp_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using platform::FitFourByThree;
using platform::PictureRect;
using platform::PlanSharp;
using platform::SharpPlan;
using platform::SharpScaler;

TEST(FitFourByThree, TheLargestCentredFourByThreeRectangle) {
  struct Case {
    int w, h;
    PictureRect want;
  };
  const Case cases[] = {
      {1280, 960, {0, 0, 1280, 960}},   // a whole multiple of 640x480
      {1280, 600, {240, 0, 800, 600}},  // wide: bars at the sides
      {640, 900, {0, 210, 640, 480}},   // tall: bars above and below
      {1920, 1080, {240, 0, 1440, 1080}},
      {1001, 751, {0, 0, 1001, 750}},  // the odd row left over goes below
      {0, 0, {0, 0, 0, 0}},            // a minimised window has no picture
  };
  for (const Case& c : cases) EXPECT_EQ(FitFourByThree(c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST(FitFourByThree, NoWiderThanTheWidestPictureCentredInWiderBars) {
  struct Case {
    int w, h, max_w;
    PictureRect want;
  };
  const Case cases[] = {
      {1920, 1080, platform::kMaxPictureWidth, {240, 0, 1440, 1080}},  // under the cap: as without it
      {7680, 4320, platform::kMaxPictureWidth, {1792, 624, 4096, 3072}},  // an 8K screen
      {8000, 8000, platform::kMaxPictureWidth, {1952, 2464, 4096, 3072}},
      {1280, 960, 640, {320, 240, 640, 480}},
  };
  for (const Case& c : cases) EXPECT_EQ(FitFourByThree(c.w, c.h, c.max_w), c.want) << c.w << "x" << c.h;
}

TEST(PlanSharp, WholeMultiplesStayAtThePicturesSizeTheRestTakesTheRectangles) {
  constexpr long kLimit = 1600 * 1200;
  struct Case {
    int w, h, rect_w, rect_h;
    SharpPlan want;
  };
  const Case cases[] = {
      {640, 480, 640, 480, {640, 480, true}},     // shown as it is
      {640, 480, 1280, 960, {640, 480, true}},    // twice, pixels repeated by the card
      {640, 350, 640, 480, {640, 480, true}},     // 350 lines stretched to 480
      {640, 350, 1280, 960, {640, 960, true}},    // across twice, down stretched here
      {320, 200, 1280, 960, {320, 960, true}},    // across four times
      {640, 400, 1280, 960, {640, 960, true}},    // the text screen
      {640, 350, 800, 600, {800, 600, true}},     // neither axis whole
      {640, 350, 1920, 1440, {640, 1440, true}},  // big, but only as tall as the rectangle
      {640, 480, 2880, 2160, {2880, 2160, false}},  // too big to fill on the CPU each frame
      {640, 480, 320, 240, {320, 240, true}},       // a window smaller than the picture
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlanSharp(c.w, c.h, c.rect_w, c.rect_h, kLimit), c.want)
        << c.w << "x" << c.h << " in " << c.rect_w << "x" << c.rect_h;
  EXPECT_FALSE(PlanSharp(640, 480, 0, 0, kLimit).fits) << "no rectangle, nothing to fill";
}

TEST(SharpScalerTaps, WholeRunsOfEachPixelWithOneSeamBetweenNeighbours) {
  struct Case {
    int from, to;
    std::vector<SharpScaler::Tap> want;
  };
  const Case cases[] = {
      {3, 3, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}},                        // as it is
      {2, 4, {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}}},             // twice: no blending at all
      {2, 3, {{0, 0, 0}, {0, 1, 128}, {1, 1, 0}}},                      // plain linear below twice
      {3, 7, {{0, 0, 0}, {0, 0, 0}, {0, 1, 165}, {1, 1, 0}, {1, 2, 91}, {2, 2, 0}, {2, 2, 0}}},
      {4, 2, {{0, 1, 128}, {2, 3, 128}}},                               // halved: pairs mixed
  };
  for (const Case& c : cases) {
    const auto taps = SharpScaler::Taps(c.from, c.to);
    ASSERT_EQ(taps.size(), c.want.size()) << c.from << " to " << c.to;
    for (std::size_t i = 0; i < taps.size(); ++i) {
      EXPECT_EQ(taps[i].a, c.want[i].a) << c.from << " to " << c.to << ", pixel " << i;
      EXPECT_EQ(taps[i].b, c.want[i].b) << c.from << " to " << c.to << ", pixel " << i;
      EXPECT_EQ(taps[i].weight, c.want[i].weight) << c.from << " to " << c.to << ", pixel " << i;
    }
  }
  // The game's own lines at twice their number or more: every source line
  // keeps at least one whole copy, in order, and a blend only ever mixes
  // two neighbours.
  for (auto [from, to] : {std::pair{350, 960}, {200, 960}, {400, 960}, {350, 1080}, {640, 1440}, {480, 1080}}) {
    const auto taps = SharpScaler::Taps(from, to);
    std::vector<int> whole(static_cast<std::size_t>(from));
    for (std::size_t i = 0; i < taps.size(); ++i) {
      if (taps[i].weight == 0) {
        ++whole[static_cast<std::size_t>(taps[i].a)];
      } else {
        EXPECT_EQ(taps[i].b, taps[i].a + 1) << from << " to " << to << ", pixel " << i;
      }
      if (i > 0) {
        EXPECT_GE(taps[i].a, taps[i - 1].a) << from << " to " << to << ", pixel " << i;
      }
    }
    for (int s = 0; s < from; ++s) EXPECT_GE(whole[static_cast<std::size_t>(s)], 1) << from << " to " << to << ", line " << s;
  }
}

// What the graphics card would show: the picture repeated to the largest
// whole multiple on each axis, then sampled bilinearly at each pixel's
// centre with the edges held, in floating point.
std::uint32_t Reference(const std::vector<std::uint32_t>& src, int w, int h, int tw, int th, int x, int y) {
  auto axis = [](int from, int to, int i, int& a, int& b, double& f) {
    const int n = std::max(1, to / from);
    const int p = n * from;
    const double v = (i + 0.5) * p / to - 0.5;
    const int fl = static_cast<int>(std::floor(v));
    f = v - fl;
    a = std::clamp(fl, 0, p - 1) / n;
    b = std::clamp(fl + 1, 0, p - 1) / n;
  };
  int xa, xb, ya, yb;
  double fx, fy;
  axis(w, tw, x, xa, xb, fx);
  axis(h, th, y, ya, yb, fy);
  auto at = [&](int px, int py) { return src[static_cast<std::size_t>(py) * w + px]; };
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    auto ch = [&](int px, int py) { return static_cast<double>((at(px, py) >> shift) & 255); };
    const double top = ch(xa, ya) * (1 - fx) + ch(xb, ya) * fx;
    const double bottom = ch(xa, yb) * (1 - fx) + ch(xb, yb) * fx;
    const double v = top * (1 - fy) + bottom * fy;
    out |= static_cast<std::uint32_t>(std::lround(v)) << shift;
  }
  return out;
}

TEST(SharpScaler, MatchesTheCardsTwoStepsAndKeepsEveryPixelCentreItsOwnColour) {
  struct Case {
    int w, h, tw, th;
  };
  const Case cases[] = {
      {640, 350, 640, 960},  // the flight in a 1280x960 window
      {640, 350, 640, 480},  // the flight in a 640x480 window
      {320, 200, 320, 960},
      {640, 350, 800, 600},  // neither axis whole
      {64, 48, 37, 29},      // smaller than the picture
      {5, 3, 11, 7},
      {640, 480, 640, 480},  // nothing to do but copy
  };
  // The sixteen standard colours, as the game's pictures have them.
  const std::uint32_t kColours[16] = {0xff000000, 0xff0000aa, 0xff00aa00, 0xff00aaaa, 0xffaa0000, 0xffaa00aa,
                                      0xffaa5500, 0xffaaaaaa, 0xff555555, 0xff5555ff, 0xff55ff55, 0xff55ffff,
                                      0xffff5555, 0xffff55ff, 0xffffff55, 0xffffffff};
  std::mt19937 random(5);
  SharpScaler scaler;  // one for all, as the window keeps one: shapes change between pictures
  for (const Case& c : cases) {
    std::vector<std::uint32_t> src(static_cast<std::size_t>(c.w) * c.h);
    for (auto& p : src) p = kColours[random() % 16];
    // A wider pitch than the row: the texture's padding stays as it was.
    const int pitch = c.tw + 3;
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(pitch) * c.th, 0x12345678u);
    scaler.Scale(src.data(), c.w, c.h, c.tw, c.th, dst.data(), pitch);
    int wrong = 0;
    for (int y = 0; y < c.th; ++y) {
      for (int x = 0; x < pitch; ++x) {
        const std::uint32_t got = dst[static_cast<std::size_t>(y) * pitch + x];
        if (x >= c.tw) {
          if (got != 0x12345678u && wrong++ < 3) ADD_FAILURE() << "padding written at (" << x << ", " << y << ")";
          continue;
        }
        const std::uint32_t want = Reference(src, c.w, c.h, c.tw, c.th, x, y);
        bool near = true;
        for (int shift = 0; shift < 32; shift += 8)
          near &= std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)) <= 2;
        if (!near && wrong++ < 3)
          ADD_FAILURE() << c.w << "x" << c.h << " to " << c.tw << "x" << c.th << " at (" << x << ", " << y
                        << "): " << std::hex << got << " instead of " << want;
      }
    }
    EXPECT_EQ(wrong, 0) << c.w << "x" << c.h << " to " << c.tw << "x" << c.th;
    // Where each axis is kept or at least doubled, the pixel under each
    // source pixel's centre is that pixel's colour exactly.
    auto sharp = [](int from, int to) { return to == from || to >= 2 * from; };
    if (sharp(c.w, c.tw) && sharp(c.h, c.th)) {
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          const int cx = static_cast<int>((x + 0.5) * c.tw / c.w), cy = static_cast<int>((y + 0.5) * c.th / c.h);
          ASSERT_EQ(dst[static_cast<std::size_t>(cy) * pitch + cx], src[static_cast<std::size_t>(y) * c.w + x])
              << c.w << "x" << c.h << " to " << c.tw << "x" << c.th << ", pixel (" << x << ", " << y << ")";
        }
    }
  }
}

}  // namespace

namespace {

// The sizes a window's picture goes through, one of the picture's width,
// its height, the texture's width or its height changing at each step.
struct Shape {
  int w, h, tw, th;
};
constexpr Shape kOneAtATime[] = {
    {640, 350, 640, 960},   // the start: whole across, stretched down
    {640, 350, 640, 480},   // the texture's height
    {640, 350, 800, 480},   // the texture's width: now stretched across
    {640, 200, 800, 480},   // the picture's height
    {320, 200, 800, 480},   // the picture's width
    {320, 200, 320, 480},   // back to whole across
    {320, 200, 320, 200},   // a plain copy
    {320, 240, 320, 200},   // the picture taller than its texture
    {320, 240, 301, 200},   // narrower too
    {640, 240, 301, 200},
    {640, 240, 301, 960},
    {640, 480, 301, 960},
    {640, 480, 1280, 960},  // whole multiples both ways
    {640, 350, 1280, 960},
};

}  // namespace

TEST(SharpScaler, ReusedAcrossSizesThatChangeOneAtATimeItFillsAsAFreshOneDoes) {
  std::mt19937 random(11);
  SharpScaler reused;
  for (const Shape& s : kOneAtATime) {
    std::vector<std::uint32_t> src(static_cast<std::size_t>(s.w) * s.h);
    for (auto& p : src) p = static_cast<std::uint32_t>(random());
    const int pitch = s.tw + 2;
    std::vector<std::uint32_t> got(static_cast<std::size_t>(pitch) * s.th, 0x5a5a5a5au);
    std::vector<std::uint32_t> want = got;
    reused.Scale(src.data(), s.w, s.h, s.tw, s.th, got.data(), pitch);
    SharpScaler fresh;
    fresh.Scale(src.data(), s.w, s.h, s.tw, s.th, want.data(), pitch);
    // Pixel for pixel, the padding beyond each row included.
    EXPECT_TRUE(got == want) << s.w << "x" << s.h << " to " << s.tw << "x" << s.th;
  }
}
