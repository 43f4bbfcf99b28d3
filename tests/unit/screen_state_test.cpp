// Tests of the display modes, pages, colour registers and the drawing operations, to the pixel.
#include "platform/display/font.h"
#include "platform/display/screen_state.h"
#include "platform/display/text_cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/ends/errors.h"

#include "support/script.h"

namespace {

using platform::ScreenState;
using Pixels = std::set<std::pair<int, int>>;

// A new ScreenState starts on the text screen, so asking for a graphics mode here is a real
// switch: pages blank, foreground at the mode's default. Pages left out are passed on as missing,
// not as 0, so SetScreenMode's own defaults are under test too.
std::unique_ptr<ScreenState> Screen(platform::ScreenMode mode, std::optional<int> active = std::nullopt,
                                    std::optional<int> visual = std::nullopt) {
  auto s = std::make_unique<ScreenState>();
  platform::SetScreenMode(*s, mode, active, visual);
  return s;
}

// Rows lie packed at the width of the mode in force, not at a fixed stride: in a 640-wide mode (5,
// 2) is index 2 * 640 + 5 = 1285. Nothing is checked here, so an x at or past the width reads from
// a later row.
int Px(const ScreenState& s, int page, int x, int y) { return s.pages[page][std::size_t(y) * s.Info().width + x]; }

// Every pixel of a page that is not colour 0.
Pixels Lit(const ScreenState& s, int page) {
  // Since blank pixels are colour 0, something drawn in colour 0 cannot be told from nothing
  // drawn; tests that use this set draw in other colours.
  Pixels out;
  for (int y = 0; y < s.Info().height; ++y)
    for (int x = 0; x < s.Info().width; ++x)
      if (Px(s, page, x, y) != 0) out.insert({x, y});
  return out;
}

// FNV-1a of the raw pixels of a page at the mode's size.
std::uint64_t PageHash(const ScreenState& s, int page) {
  std::uint64_t h = 1469598103934665603ull;
  // Only the part of the page the mode uses is hashed, so hashes compare pages within one mode; a
  // size change alters how many pixels go in.
  const std::size_t n = std::size_t(s.Info().width) * s.Info().height;
  // The unsigned product wraps by definition, and multiplying after each pixel makes the result
  // depend on where a pixel stands, not just on which colours occur.
  for (std::size_t i = 0; i < n; ++i) h = (h ^ s.pages[page][i]) * 1099511628211ull;
  return h;
}

// All four sides are inclusive, so a width is right - left + 1.
struct Extent {
  int left, right, top, bottom;
};
Extent Bounds(const Pixels& p) {
  // The starting values lie beyond every coordinate of a picture, so the first pixel replaces all
  // four. An empty set leaves them as they are, and the box tests expect exactly these values when
  // nothing is drawn.
  Extent e{1 << 20, -1, 1 << 20, -1};
  for (auto [x, y] : p) {
    e.left = std::min(e.left, x);
    e.right = std::max(e.right, x);
    e.top = std::min(e.top, y);
    e.bottom = std::max(e.bottom, y);
  }
  return e;
}

using testing_support::ErrorOf;

// ---- Modes and the state at start ----

TEST(ScreenModes, EveryModesGridCoversItsPictureAndItsPagesFit) {
  for (auto mode : {platform::ModeText80x25, platform::Mode640x480, platform::Mode640x350, platform::Mode320x200}) {
    const platform::ModeInfo& i = platform::InfoOf(mode);
    SCOPED_TRACE(int(mode));
    // The text grid covers the picture exactly, in cells of the three font sizes.
    EXPECT_EQ(i.columns * 8, i.width);
    // This ties the font to the picture height: 350 lines divide evenly only by 14 of the three
    // sizes, giving 25 rows.
    EXPECT_EQ(i.rows * i.cell_height, i.height);
    EXPECT_TRUE(i.cell_height == 8 || i.cell_height == 14 || i.cell_height == 16);
    // A mode whose cell height has no font would have nothing to print with, so one letter is
    // looked up for each.
    EXPECT_NE(platform::Glyph(i.cell_height, 'A'), nullptr);
    // Every page of the mode fits the page store; the flight's mode has two.
    EXPECT_LE(static_cast<std::size_t>(i.width) * static_cast<std::size_t>(i.height), static_cast<std::size_t>(platform::kMaxPixels));
    EXPECT_TRUE(i.pages == 1 || i.pages == 2);
    // Colour 0 is what a cleared page holds, so a default foreground of 0 would draw invisibly.
    EXPECT_GE(i.default_foreground, 1);
    EXPECT_LE(i.default_foreground, 15);
  }
  EXPECT_EQ(platform::InfoOf(platform::Mode640x350).pages, 2) << "the flight draws on a hidden page";
}

TEST(ScreenModes, StartsOnTheTextScreenWithStandardColours) {
  // Built directly, not through Screen(), because the values under test are those of a fresh state
  // before any mode request.
  auto s = std::make_unique<ScreenState>();
  EXPECT_EQ(s->mode, platform::ModeText80x25);
  EXPECT_EQ(s->foreground, 7);
  EXPECT_EQ(s->active_page, 0);
  EXPECT_EQ(s->visual_page, 0);
  EXPECT_EQ(s->cursor_row, 1);
  EXPECT_EQ(s->cursor_col, 1);
  for (int r = 0; r < 16; ++r) EXPECT_EQ(s->registers[r], platform::kStandardColours[r]) << r;
  // Three entries are spelled out as numbers, since the loop above would still pass if the table
  // itself were changed. Each component runs from 0 to 63.
  EXPECT_EQ(platform::kStandardColours[6], (platform::Rgb6{42, 21, 0}));   // brown
  EXPECT_EQ(platform::kStandardColours[8], (platform::Rgb6{21, 21, 21}));  // dark grey
  EXPECT_EQ(platform::kStandardColours[14], (platform::Rgb6{63, 63, 21})); // yellow
}

// ---- Coordinates ----

TEST(PixelCoord, RoundsHalfToEvenAndKeepsTheLow16Bits) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    double v;
    // Empty means the value has no coordinate at all: NaN, the infinities and magnitudes such as
    // 1e30. Other values wrap modulo 65536 after rounding: 65636 - 65536 = 100, and -40000 + 65536
    // = 25536. Rounding comes first, so 65535.5 goes to the even 65536 and then to 0.
    std::optional<int> want;
  } rows[] = {
      {2.5, 2},       {3.5, 4},          {-0.5, 0},       {-1.5, -2},      {638.5, 638},
      {639.5, 640},   {0.49999, 0},      {100.0, 100},    {32767, 32767},  {32768, -32768},
      {65636, 100},   {-40000, 25536},   {-32768, -32768}, {65535.5, 0},
      {std::nan(""), std::nullopt},      {inf, std::nullopt}, {-inf, std::nullopt},
      {1e30, std::nullopt},              {-1e30, std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(platform::PixelCoord(r.v), r.want) << r.v;
}

TEST(PlotPoint, LeavesOutWhatFallsOffThePicture) {
  const double nan = std::nan("");
  struct Row {
    double x, y;
    // An empty set means the call must draw nothing and must not stop with an error either.
    Pixels want;
  } rows[] = {
      {640, 10, {}},
      {639.5, 10, {}},              // rounds to 640
      {638.5, 10, {{638, 10}}},     // rounds to the even 638
      {639, 479, {{639, 479}}},
      {-1, 10, {}},
      {10, 480, {}},
      {nan, 10, {}},
      {10, std::numeric_limits<double>::infinity(), {}},
      {1e30, 10, {}},
      {-40000, 10, {}},             // wraps to 25536: still off
      {65636, 10, {{100, 10}}},     // wraps onto the picture
  };
  for (const Row& r : rows) {
    // Each row gets its own screen, so a point from an earlier row cannot hide a missing one or
    // count as an extra.
    auto s = Screen(platform::Mode640x480);
    platform::PlotPoint(*s, r.x, r.y, 9);
    EXPECT_EQ(Lit(*s, 0), r.want) << r.x << "," << r.y;
  }
}

TEST(PlotPoint, ColourAboveFifteenIsWhiteAndNegativeIsAnError) {
  auto s = Screen(platform::Mode640x480);
  platform::PlotPoint(*s, 5, 5, 200);
  EXPECT_EQ(Px(*s, 0, 5, 5), 15);
  // The two ends of the range differ: too large is drawn as white, below zero stops the call, and
  // the pixel must still be blank afterwards.
  EXPECT_EQ(ErrorOf([&] { platform::PlotPoint(*s, 6, 6, -1); }), platform::kIllegalFunctionCall);
  EXPECT_EQ(Px(*s, 0, 6, 6), 0);
}

// ---- Lines ----

TEST(DrawLine, SetsThePixelsOfTheThreeQuarterRule) {
  // A line walks its longer axis from the end with the smaller x, and the other coordinate steps
  // early, once the exact line is more than a quarter of the way to the next pixel. From (0, 0) to
  // (10, 1) the exact y is 0.2 at x = 2, which stays on row 0, and 0.3 at x = 3, which already
  // goes to row 1. A fixed starting end is why the reversed line gives the same pixels.
  struct Row {
    const char* name;
    int x1, y1, x2, y2;
    Pixels want;
  } rows[] = {
      {"shallow", 0, 0, 10, 1,
       {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
      {"shallow reversed", 10, 1, 0, 0,
       {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
      {"rising", 0, 10, 10, 9,
       {{0, 10}, {1, 10}, {2, 10}, {3, 9}, {4, 9}, {5, 9}, {6, 9}, {7, 9}, {8, 9}, {9, 9}, {10, 9}}},
      {"steep", 0, 0, 1, 10,
       {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}}},
      // Runs from (0, 10), the end with the smaller x, so the step comes late in y.
      {"steep upwards", 1, 0, 0, 10,
       {{0, 10}, {0, 9}, {0, 8}, {1, 7}, {1, 6}, {1, 5}, {1, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 0}}},
      {"half slope", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {"diagonal", 2, 2, 5, 5, {{2, 2}, {3, 3}, {4, 4}, {5, 5}}},
      {"vertical", 7, 3, 7, 0, {{7, 0}, {7, 1}, {7, 2}, {7, 3}}},
      {"one point", 4, 4, 4, 4, {{4, 4}}},
      {"off the left", -3, 0, 2, 0, {{0, 0}, {1, 0}, {2, 0}}},
  };
  for (const Row& r : rows) {
    // Drawing on page 1 while page 0 is shown lets each row also prove that lines go to the active
    // page alone.
    auto s = Screen(platform::Mode640x350, 1, 0);
    platform::DrawLine(*s, r.x1, r.y1, r.x2, r.y2, 12);
    EXPECT_EQ(Lit(*s, 1), r.want) << r.name;
    EXPECT_TRUE(Lit(*s, 0).empty()) << r.name << ": drawn on the visual page";
  }
}

TEST(DrawLine, AcrossAll16BitSpaceKeepsOnlyThePictureAndDoesNotOverflow) {
  auto s = Screen(platform::Mode640x350);
  // The ends are 65535 apart on both axes, more than a signed 16-bit number holds, and a product
  // of two such distances does not fit 32 signed bits. The line passes through (0, 0), and the
  // height ends it at (349, 349): 350 pixels.
  platform::DrawLine(*s, -32768, -32768, 32767, 32767, 2);
  Pixels lit = Lit(*s, 0);
  EXPECT_EQ(lit.size(), 350u);
  for (auto [x, y] : lit) EXPECT_EQ(x, y);

  // A horizontal line entering from the left and leaving on the right must fill its row
  // completely, 640 pixels, without clipping shifting it.
  auto t = Screen(platform::Mode640x480);
  platform::DrawLine(*t, -1000, 5, 32767, 5, 3);
  EXPECT_EQ(Lit(*t, 0).size(), 640u);
  platform::DrawLine(*t, 0, std::nan(""), 10, 10, 3);  // an end off every picture: nothing
  EXPECT_EQ(Lit(*t, 0).size(), 640u);
}

// ---- Rectangles ----

TEST(Boxes, OutlineAndFillWithClipping) {
  // Clipping drops pixels and never moves an edge to the border. The box from (-10, -10) to (5, 5)
  // therefore shows only its right and bottom edges, 6 pixels each with the corner (5, 5) shared,
  // so 11.
  struct Row {
    const char* name;
    bool fill;
    double x1, y1, x2, y2;
    // In the frame the two rows have 631 pixels each, corners included, so the sides add only the
    // 19 rows between them.
    std::size_t count;
    Extent extent;
  } rows[] = {
      // The status-bar frame of the flight: rows 0 and 20, columns 0 and 630.
      {"outline", false, 0, 0, 630, 20, 2 * 631 + 2 * 19, {0, 630, 0, 20}},
      {"outline, corners swapped", false, 630, 20, 0, 0, 2 * 631 + 2 * 19, {0, 630, 0, 20}},
      {"outline, one row", false, 3, 7, 9, 7, 7, {3, 9, 7, 7}},
      {"outline half off", false, -10, -10, 5, 5, 6 + 6 - 1, {0, 5, 0, 5}},
      {"fill", true, 10, 11, 12, 10, 6, {10, 12, 10, 11}},
      {"fill all 16-bit space", true, -32768, -32768, 32767, 32767, 640 * 350, {0, 639, 0, 349}},
      {"fill off the picture", true, 700, 10, 800, 20, 0, {1 << 20, -1, 1 << 20, -1}},
      {"fill with NaN corner", true, std::nan(""), 0, 10, 10, 0, {1 << 20, -1, 1 << 20, -1}},
  };
  for (const Row& r : rows) {
    auto s = Screen(platform::Mode640x350);
    if (r.fill) platform::FillBox(*s, r.x1, r.y1, r.x2, r.y2, 5);
    else platform::DrawBox(*s, r.x1, r.y1, r.x2, r.y2, 5);
    Pixels lit = Lit(*s, 0);
    EXPECT_EQ(lit.size(), r.count) << r.name;
    // Count and extent together pin the shape down: the count catches gaps or extra pixels inside,
    // the extent catches a box in the wrong place.
    Extent e = Bounds(lit);
    EXPECT_EQ(e.left, r.extent.left) << r.name;
    EXPECT_EQ(e.right, r.extent.right) << r.name;
    EXPECT_EQ(e.top, r.extent.top) << r.name;
    EXPECT_EQ(e.bottom, r.extent.bottom) << r.name;
  }
}

// The count and extent in the table do not say which pixels are set, so this walks the four edges
// and then probes one pixel just inside and one just outside.
TEST(Boxes, OutlineSetsOnlyItsEdges) {
  auto s = Screen(platform::Mode640x350);
  platform::DrawBox(*s, 0, 0, 630, 20, 14);
  for (int x = 0; x <= 630; ++x) {
    EXPECT_EQ(Px(*s, 0, x, 0), 14);
    EXPECT_EQ(Px(*s, 0, x, 20), 14);
  }
  for (int y = 0; y <= 20; ++y) {
    EXPECT_EQ(Px(*s, 0, 0, y), 14);
    EXPECT_EQ(Px(*s, 0, 630, y), 14);
  }
  EXPECT_EQ(Px(*s, 0, 1, 1), 0);
  EXPECT_EQ(Px(*s, 0, 631, 0), 0);
}

// ---- Circles ----

TEST(DrawCircle, SpansOf640x350AreSqueezedVertically) {
  // The radius is rounded half to even first, and the width is then twice it plus one. In 640x350
  // the vertical reach is shorter: radius 30 reaches 30 sideways but 22 up and down, so 61 by 45.
  // In 640x480 both reaches are equal.
  struct Row {
    platform::ScreenMode mode;
    float radius;
    int across, down;
  } rows[] = {
      {platform::Mode640x350, 0, 1, 1},    {platform::Mode640x350, 1, 3, 3},
      {platform::Mode640x350, 5, 11, 9},   {platform::Mode640x350, 6, 13, 9},
      {platform::Mode640x350, 30, 61, 45}, {platform::Mode640x350, 2.5f, 5, 3},  // 2.5 rounds to 2
      {platform::Mode640x350, 3.5f, 9, 7}, // 3.5 rounds to 4
      {platform::Mode640x480, 5, 11, 11},  {platform::Mode640x480, 30, 61, 61},
  };
  for (const Row& r : rows) {
    // The centre (320, 170) leaves room for the largest radius in both modes, so no span is cut
    // short by clipping.
    auto s = Screen(r.mode);
    platform::DrawCircle(*s, 320, 170, r.radius, 10);
    Pixels lit = Lit(*s, 0);
    Extent e = Bounds(lit);
    SCOPED_TRACE(::testing::Message() << "mode " << int(r.mode) << " radius " << r.radius);
    EXPECT_EQ(e.right - e.left + 1, r.across);
    EXPECT_EQ(e.bottom - e.top + 1, r.down);
    // Centred on the centre, and symmetric both ways.
    EXPECT_EQ(e.left + e.right, 640);
    // The top and bottom rows must add up to twice the centre row, 2 * 170; an even span could not
    // do so.
    EXPECT_EQ(e.top + e.bottom, 340);
    // The mirror image of (x, y) is (640 - x, y) across the centre column and (x, 340 - y) across
    // the centre row.
    for (auto [x, y] : lit) {
      EXPECT_TRUE(lit.count({640 - x, y}));
      EXPECT_TRUE(lit.count({x, 340 - y}));
    }
  }
}

// Radius 0 sets the centre itself, while radius 1 sets its four neighbours and leaves the centre
// blank.
TEST(DrawCircle, SmallRadiiSetExactPixels) {
  auto s = Screen(platform::Mode640x350);
  platform::DrawCircle(*s, 100, 100, 0, 4);
  EXPECT_EQ(Lit(*s, 0), (Pixels{{100, 100}}));
  auto t = Screen(platform::Mode640x350);
  platform::DrawCircle(*t, 100, 100, 1, 4);
  EXPECT_EQ(Lit(*t, 0), (Pixels{{99, 100}, {101, 100}, {100, 99}, {100, 101}}));
}

// The rightmost pixel of each circle, centre x + 5, is the sample. The centres are 100 apart, so
// the circles cannot overlap and each sample shows the colour of its own call.
TEST(DrawCircle, WithoutColourTakesTheForeground) {
  auto s = Screen(platform::Mode640x350, 1, 0);
  platform::DrawCircle(*s, 50, 50, 5, std::nullopt);
  EXPECT_EQ(Px(*s, 1, 55, 50), 15);  // white after the switch
  // The foreground is read when the circle is drawn, so a change of colour takes effect on the
  // next call.
  platform::SetColor(*s, 4);
  platform::DrawCircle(*s, 150, 50, 5, std::nullopt);
  EXPECT_EQ(Px(*s, 1, 155, 50), 4);
  platform::DrawCircle(*s, 250, 50, 5, 99);  // above 15: white
  EXPECT_EQ(Px(*s, 1, 255, 50), 15);
}

TEST(DrawCircle, BadRadiiStopWithTheirErrors) {
  struct Row {
    float radius;
    // 0 means the call ended normally. The checks follow the rounding: -0.5 becomes 0 and passes,
    // 32767 is the largest radius accepted, and 32767.6 becomes 32768 and overflows. NaN counts as
    // an illegal call, not as an overflow.
    int error;
  } rows[] = {
      {-1.0f, platform::kIllegalFunctionCall},
      {-0.5f, 0},  // rounds to 0: a point
      {32767.0f, 0},
      {32767.6f, platform::kOverflow},
      {1e9f, platform::kOverflow},
      {std::numeric_limits<float>::infinity(), platform::kOverflow},
      {std::nanf(""), platform::kIllegalFunctionCall},
  };
  for (const Row& r : rows) {
    auto s = Screen(platform::Mode640x350);
    EXPECT_EQ(ErrorOf([&] { platform::DrawCircle(*s, 320, 175, r.radius, 1); }), r.error) << r.radius;
  }
}

TEST(DrawCircle, OffThePictureIsLeftOut) {
  auto s = Screen(platform::Mode640x350);
  platform::DrawCircle(*s, 0, 0, 10, 3);
  for (auto [x, y] : Lit(*s, 0)) EXPECT_TRUE(x >= 0 && y >= 0);
  // The centre is in the corner, so most of the circle is off the picture; this pixel shows that
  // the part inside was still drawn.
  EXPECT_EQ(Px(*s, 0, 10, 0), 3);
  platform::DrawCircle(*s, std::nan(""), 5, 10, 3);  // no centre: nothing, no error
}

// ---- Mode switches and pages ----

TEST(SetScreenMode, RepeatedRequestChangesNothing) {
  auto s = Screen(platform::Mode640x350, 1, 0);
  platform::FillBox(*s, 10, 10, 50, 50, 6);
  // Copying between the box and the circle makes the two pages differ, so a request that swapped
  // or merged them would show in the hashes.
  platform::CopyPage(*s, 1, 0);
  platform::DrawCircle(*s, 300, 100, 20, 2);
  platform::SetColor(*s, 9);
  // Foreground, register and cursor are all moved off their defaults, since a reset to a default
  // could not be noticed otherwise.
  platform::WriteColorRegister(*s, 3, 1, 2, 3);
  s->cursor_row = 7;
  s->cursor_col = 9;
  const auto page0 = PageHash(*s, 0), page1 = PageHash(*s, 1);
  const auto registers = s->registers;

  platform::SetScreenMode(*s, platform::Mode640x350, 1, 0);

  EXPECT_EQ(PageHash(*s, 0), page0);
  EXPECT_EQ(PageHash(*s, 1), page1);  // the next descent finds the last one's drawing
  EXPECT_EQ(s->registers, registers);
  EXPECT_EQ(s->foreground, 9);
  EXPECT_EQ(s->cursor_row, 7);
  EXPECT_EQ(s->cursor_col, 9);
  // The hidden page can still be shown after the repeated request, which is how a second descent
  // would use it.
  platform::CopyPage(*s, 1, 0);
  EXPECT_EQ(PageHash(*s, 0), page1);
}

TEST(SetScreenMode, SameModeOtherPagesResetsOnlyPagesAndForeground) {
  auto s = Screen(platform::Mode640x350, 1, 0);
  platform::FillBox(*s, 0, 0, 9, 9, 6);
  platform::SetColor(*s, 2);
  // Register 6 starts as brown, so finding it black after the request proves the registers were
  // not reloaded.
  platform::WriteColorRegister(*s, 6, 0, 0, 0);
  const auto page1 = PageHash(*s, 1);
  // Only the active page is named, and both pages end up at 0. The mode stays the same, so this is
  // no real switch and neither pixels nor registers are touched.
  platform::SetScreenMode(*s, platform::Mode640x350, 0);
  EXPECT_EQ(s->active_page, 0);
  EXPECT_EQ(s->visual_page, 0);
  EXPECT_EQ(s->foreground, 15);
  EXPECT_EQ(PageHash(*s, 1), page1);
  EXPECT_EQ(s->registers[6], (platform::Rgb6{0, 0, 0}));
}

// Every part of the state is first changed from its default, so each check below can fail if that
// part is not reset.
TEST(SetScreenMode, RealSwitchClearsEveryPageAndResetsTheState) {
  auto s = Screen(platform::Mode640x480);
  platform::FillBox(*s, 0, 0, 639, 479, 7);
  platform::SetColor(*s, 3);
  for (int r = 0; r < 256; ++r) platform::WriteColorRegister(*s, r, 0, 0, 0);
  s->window_top = 3;
  s->cursor_row = 12;
  s->cursor_col = 40;

  platform::SetScreenMode(*s, platform::Mode640x350, 1, 0);
  EXPECT_EQ(s->mode, platform::Mode640x350);
  EXPECT_TRUE(Lit(*s, 0).empty());
  EXPECT_TRUE(Lit(*s, 1).empty());
  for (int r = 0; r < 16; ++r) EXPECT_EQ(s->registers[r], platform::kStandardColours[r]);
  EXPECT_EQ(s->foreground, 15);
  EXPECT_EQ(s->window_top, 1);
  // 350 lines of 14-line cells make 25 text rows, and the window takes all but the last. In
  // 640x480 the same rule gives 30 - 1 = 29.
  EXPECT_EQ(s->window_bottom, 24);
  EXPECT_EQ(s->cursor_row, 1);
  EXPECT_EQ(s->cursor_col, 1);
  EXPECT_EQ(s->active_page, 1);
  EXPECT_EQ(s->visual_page, 0);

  // Without pages named, a switch shows and draws on page 0.
  platform::SetScreenMode(*s, platform::Mode640x480);
  EXPECT_EQ(s->active_page, 0);
  EXPECT_EQ(s->visual_page, 0);
  EXPECT_EQ(s->window_bottom, 29);
}

// Asking again for the mode in force cannot undo a fade, because it changes nothing. Going to
// another mode and back makes two real switches, and each reloads the standard colours.
TEST(SetScreenMode, PassingThrough320x200BringsBackTheColoursAfterAFade) {
  auto s = Screen(platform::Mode640x480);
  auto fade = [&] {
    for (int r = 0; r < 256; ++r) platform::WriteColorRegister(*s, r, 0, 0, 0);
  };
  fade();
  platform::SetScreenMode(*s, platform::Mode640x480);  // in force: nothing, still black
  for (int r = 0; r < 16; ++r) EXPECT_EQ(s->registers[r], (platform::Rgb6{0, 0, 0}));
  platform::SetScreenMode(*s, platform::Mode320x200);
  // The default foreground belongs to the mode: 3 here, but 15 in the two 640-wide graphics modes.
  EXPECT_EQ(s->foreground, 3);
  platform::SetScreenMode(*s, platform::Mode640x480);
  for (int r = 0; r < 16; ++r) EXPECT_EQ(s->registers[r], platform::kStandardColours[r]);
  EXPECT_EQ(s->foreground, 15);
}

// Page numbers are checked against the mode asked for, before anything changes. Page 1 exists in
// 640x350 but not in 640x480, so keeping it across that switch is refused, and either page number
// alone is enough to refuse the call.
TEST(SetScreenMode, PageAboveTheLastStopsAndKeepsTheModeInForce) {
  struct Row {
    platform::ScreenMode from, to;
    std::optional<int> active, visual;
  } rows[] = {
      {platform::Mode640x480, platform::Mode640x350, 2, 0},
      {platform::Mode640x480, platform::Mode640x350, 0, 2},
      {platform::Mode640x480, platform::Mode640x480, 1, std::nullopt},
      {platform::Mode640x350, platform::Mode640x480, 1, 0},
      {platform::Mode640x350, platform::Mode320x200, std::nullopt, 1},
      {platform::Mode640x350, platform::Mode640x350, -1, 0},
      {platform::Mode640x480, platform::ModeText80x25, 1, std::nullopt},
  };
  for (const Row& r : rows) {
    auto s = Screen(r.from);
    // A blank page would look the same after a wrongful clear, so the box gives the hash something
    // to lose.
    platform::FillBox(*s, 0, 0, 20, 20, 4);
    const auto before = PageHash(*s, 0);
    EXPECT_EQ(ErrorOf([&] { platform::SetScreenMode(*s, r.to, r.active, r.visual); }),
              platform::kIllegalFunctionCall);
    // A check made halfway through the switch would leave the new mode with the old page, or a
    // cleared picture; mode, active page and pixels are therefore all compared.
    EXPECT_EQ(s->mode, r.from);
    EXPECT_EQ(s->active_page, 0);
    EXPECT_EQ(PageHash(*s, 0), before);
  }
}

TEST(SetScreenMode, TheTextScreenIsBlankedByEverySwitchAndClear) {
  auto s = std::make_unique<ScreenState>();
  // The fill runs to 639 and 399, the last column and line of 80 by 25 cells of 8 by 16.
  platform::FillBox(*s, 0, 0, 639, 399, 7);
  platform::SetScreenMode(*s, platform::ModeText80x25);  // not a graphics mode: a real switch
  EXPECT_TRUE(Lit(*s, 0).empty());
  platform::FillBox(*s, 0, 0, 639, 399, 7);
  s->cursor_row = 5;
  platform::ClearScreen(*s);
  EXPECT_TRUE(Lit(*s, 0).empty());
  EXPECT_EQ(s->cursor_row, 1);
}

TEST(ClearScreen, ClearsTheActivePageOnly) {
  auto s = Screen(platform::Mode640x350, 1, 0);
  platform::FillBox(*s, 0, 0, 639, 349, 9);
  // Both pages are full before the clear, so it is clear afterwards which one was emptied.
  platform::CopyPage(*s, 1, 0);
  platform::SetColor(*s, 5);
  s->cursor_row = 10;
  s->cursor_col = 20;
  platform::ClearScreen(*s);
  EXPECT_TRUE(Lit(*s, 1).empty());
  EXPECT_EQ(Lit(*s, 0).size(), 640u * 350u);  // the monitor keeps its picture
  EXPECT_EQ(s->cursor_row, 1);
  EXPECT_EQ(s->cursor_col, 1);
  // Clearing homes the cursor but leaves foreground and registers alone, unlike a mode switch.
  EXPECT_EQ(s->foreground, 5);
  EXPECT_EQ(s->registers[9], platform::kStandardColours[9]);
}

TEST(CopyPage, CopiesWholePagesAndChecksPageNumbers) {
  auto s = Screen(platform::Mode640x350, 1, 0);
  platform::DrawCircle(*s, 320, 175, 100, 11);
  platform::FillBox(*s, 0, 340, 639, 349, 12);
  const auto page1 = PageHash(*s, 1);
  platform::CopyPage(*s, 1, 0);
  EXPECT_EQ(PageHash(*s, 0), page1);
  EXPECT_EQ(PageHash(*s, 1), page1);
  // Copying a page onto itself is allowed and must leave it intact.
  platform::CopyPage(*s, 1, 1);
  EXPECT_EQ(PageHash(*s, 1), page1);
  // The source comes first and the destination second, and each is checked on its own.
  EXPECT_EQ(ErrorOf([&] { platform::CopyPage(*s, 1, 2); }), platform::kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { platform::CopyPage(*s, -1, 0); }), platform::kIllegalFunctionCall);
  // This mode has a single page, so page 1 is refused here although it was valid in the mode
  // above.
  auto t = Screen(platform::Mode640x480);
  EXPECT_EQ(ErrorOf([&] { platform::CopyPage(*t, 0, 1); }), platform::kIllegalFunctionCall);
}

// ---- Foreground and colour registers ----

TEST(Colours, SetColorAndRegistersCheckTheirRanges) {
  auto s = Screen(platform::Mode640x480);
  struct Row {
    // 0 stands for a call that must succeed; only then is the foreground compared.
    int colour, error;
  } colours[] = {{0, 0}, {15, 0}, {16, platform::kIllegalFunctionCall}, {-1, platform::kIllegalFunctionCall}};
  for (const Row& r : colours) {
    EXPECT_EQ(ErrorOf([&] { platform::SetColor(*s, r.colour); }), r.error) << r.colour;
    if (!r.error) {
      EXPECT_EQ(s->foreground, r.colour);
    }
  }
  // Registers run from 0 to 255 although colours stop at 15, and this call uses the last register
  // and the largest component at once.
  platform::WriteColorRegister(*s, 255, 1, 2, 63);
  EXPECT_EQ(platform::ReadColorRegister(*s, 255), (platform::Rgb6{1, 2, 63}));
  EXPECT_EQ(platform::ReadColorRegister(*s, 7), (platform::Rgb6{42, 42, 42}));
  EXPECT_EQ(ErrorOf([&] { platform::ReadColorRegister(*s, 256); }), platform::kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { platform::WriteColorRegister(*s, -1, 0, 0, 0); }), platform::kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { platform::WriteColorRegister(*s, 1, 64, 0, 0); }), platform::kIllegalFunctionCall);
}

TEST(Changes, EveryOperationThatMayChangeThePictureIsCounted) {
  // The drawing below goes to page 1 while page 0 is shown, so the counter must rise for work on
  // the hidden page as well.
  auto s = Screen(platform::Mode640x350, 1, 0);
  // The operations run in this order on one screen. The mode switch has to stay last: it leaves a
  // mode with a single page, where copying page 1 would stop with an error.
  const std::function<void()> ops[] = {
      [&] { platform::ClearScreen(*s); },
      [&] { platform::PlotPoint(*s, 1, 1, 1); },
      [&] { platform::DrawLine(*s, 1, 1, 5, 5, 1); },
      [&] { platform::DrawBox(*s, 1, 1, 5, 5, 1); },
      [&] { platform::FillBox(*s, 1, 1, 5, 5, 1); },
      [&] { platform::DrawCircle(*s, 9, 9, 3, 1); },
      [&] { platform::CopyPage(*s, 1, 0); },
      [&] { platform::WriteColorRegister(*s, 1, 0, 0, 0); },
      // The text operations draw cells too.
      [&] { platform::PrintText(*s, "A", [] {}); },
      [&] { platform::PutChar(*s, 'B'); },
      [&] { platform::DrawCell(*s, 2, 2, 'C', 3); },
      [&] {
        // The cursor must be on the window's last row, since a new line scrolls only from there.
        platform::Locate(*s, s->window_bottom, 1);
        platform::NewLine(*s);  // scrolls the window
      },
      [&] { platform::DrawCursorBar(*s, 3, 3, 10, 4); },
      [&] {  // a cell put back (keeping it changes nothing)
        // The saved cell must be filled before it is put back, so the save is checked first; only
        // the restore is needed to raise the counter.
        platform::CellPixels kept;
        EXPECT_TRUE(platform::SaveCell(*s, 3, 3, kept));
        platform::RestoreCell(*s, kept);
      },
      [&] { platform::SetScreenMode(*s, platform::Mode640x480); },
  };
  for (const auto& op : ops) {
    // The count is taken afresh before each operation and only has to grow. How far it grows is
    // left open, so one operation may count several changes.
    const auto before = s->changes;
    op();
    EXPECT_GT(s->changes, before);
  }
}

}  // namespace
