// Tests of the framebuffer path's fill: the same pixels as the card path's texture and copy, only changed rows written, and the player's seen picture.
#include "platform/display/frame_fill.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "platform/display/picture.h"
#include "platform/display/screen_state.h"
#include "platform/display/sharp_scale.h"

namespace {

using platform::FrameFiller;
using platform::PictureRect;
using platform::RowSpan;
using platform::ScreenState;

// A picture of random colour numbers in `mode`, with register 3 changed.
std::unique_ptr<ScreenState> Random(platform::ScreenMode mode, unsigned seed) {
  auto s = std::make_unique<ScreenState>();
  platform::SetScreenMode(*s, mode);
  std::mt19937 random(seed);
  const int n = s->Info().width * s->Info().height;
  for (int i = 0; i < n; ++i) s->pages[0][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(random() % 16);
  platform::WriteColorRegister(*s, 3, 10, 50, 20);
  return s;
}

// What the card path shows in `rect`: the texture the window fills on the
// CPU, then the card's nearest-neighbour copy of it to the rectangle.
std::vector<std::uint32_t> CardPicture(const ScreenState& s, PictureRect rect) {
  std::vector<std::uint32_t> rgba;
  platform::ToRgba(s, rgba);
  const int w = s.Info().width, h = s.Info().height;
  const platform::SharpPlan plan = platform::PlanSharp(w, h, rect.w, rect.h, 1L << 30);
  std::vector<std::uint32_t> texture(static_cast<std::size_t>(plan.texture_w) * plan.texture_h);
  platform::SharpScaler scaler;
  scaler.Scale(rgba.data(), w, h, plan.texture_w, plan.texture_h, texture.data(), plan.texture_w);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(rect.w) * rect.h);
  for (int y = 0; y < rect.h; ++y)
    for (int x = 0; x < rect.w; ++x)
      out[static_cast<std::size_t>(y) * rect.w + x] =
          texture[static_cast<std::size_t>(y * plan.texture_h / rect.h) * plan.texture_w + x * plan.texture_w / rect.w];
  return out;
}

// The frame's `rect` against a picture of the rectangle's size; the number of pixels that differ.
int Differences(const std::vector<std::uint32_t>& frame, int pitch, PictureRect rect,
                const std::vector<std::uint32_t>& want) {
  int wrong = 0;
  for (int y = 0; y < rect.h; ++y)
    for (int x = 0; x < rect.w; ++x)
      wrong += frame[static_cast<std::size_t>(rect.y + y) * pitch + rect.x + x] != want[static_cast<std::size_t>(y) * rect.w + x];
  return wrong;
}

TEST(FrameFiller, WritesTheCardPathsPicturePixelForPixelAndNothingOutsideTheRectangle) {
  struct Case {
    platform::ScreenMode mode;
    int frame_w, frame_h;
  };
  const Case cases[] = {
      {platform::Mode640x350, 1280, 960},    // the flight in the usual window
      {platform::Mode640x350, 1920, 1080},   // full screen: seams both ways, bars at the sides
      {platform::Mode640x350, 800, 600},     // neither axis a whole multiple
      {platform::Mode640x480, 1280, 960},    // twice, no seams
      {platform::Mode640x480, 640, 900},     // tall: bars above and below
      {platform::Mode320x200, 1280, 960},    // four times across
      {platform::ModeText80x25, 1000, 751},  // the text screen, an odd row left over
      {platform::Mode640x480, 400, 300},     // smaller than the picture
  };
  FrameFiller filler;  // one for all: shapes change between pictures, as in the window
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frame_w) + "x" + std::to_string(c.frame_h));
    const auto s = Random(c.mode, seed++);
    const PictureRect rect = platform::FitFourByThree(c.frame_w, c.frame_h);
    const int pitch = c.frame_w + 5;  // rows of a framebuffer may be longer than the window
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(pitch) * c.frame_h, 0x12345678u);
    filler.SetPicture(*s, platform::ArgbColours(*s));
    std::vector<RowSpan> rows;
    filler.Fill(frame.data(), pitch, rect, false, rows);
    EXPECT_EQ(Differences(frame, pitch, rect, CardPicture(*s, rect)), 0);
    // The bars and the padding are the window's: untouched.
    int outside = 0;
    for (int y = 0; y < c.frame_h; ++y)
      for (int x = 0; x < pitch; ++x) {
        const bool inside = x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
        outside += !inside && frame[static_cast<std::size_t>(y) * pitch + x] != 0x12345678u;
      }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(rows, (std::vector<RowSpan>{{rect.y, rect.y + rect.h}}));
  }
}

TEST(FrameFiller, AfterTheFirstPictureOnlyTheRowsOfChangedSourceRowsAreWritten) {
  const PictureRect rect{0, 0, 1280, 960};
  auto s = Random(platform::Mode640x350, 7);
  FrameFiller filler;
  std::vector<std::uint32_t> frame(std::size_t(1280) * 960);
  std::vector<RowSpan> rows;
  filler.SetPicture(*s, platform::ArgbColours(*s));
  filler.Fill(frame.data(), 1280, rect, false, rows);

  // The same picture again: nothing to write.
  rows.clear();
  filler.SetPicture(*s, platform::ArgbColours(*s));
  filler.Fill(frame.data(), 1280, rect, false, rows);
  EXPECT_TRUE(rows.empty());

  // One source row changed: the frame rows it is shown in, and the seams
  // it shares with its neighbours, nothing else.
  s->pages[0][100 * 640 + 5] ^= 9;
  const auto taps = platform::SharpScaler::Taps(350, 960);
  int first = -1, last = -1;
  for (int y = 0; y < 960; ++y)
    if (taps[std::size_t(y)].a == 100 || taps[std::size_t(y)].b == 100) {
      if (first < 0) first = y;
      last = y;
    }
  std::fill(frame.begin(), frame.end(), 0x12345678u);
  rows.clear();
  filler.SetPicture(*s, platform::ArgbColours(*s));
  filler.Fill(frame.data(), 1280, rect, false, rows);
  EXPECT_EQ(rows, (std::vector<RowSpan>{{first, last + 1}}));
  const auto want = CardPicture(*s, rect);
  for (int y = 0; y < 960; ++y) {
    const bool written = y >= first && y <= last;
    const std::uint32_t p = frame[std::size_t(y) * 1280 + 10];
    EXPECT_EQ(p, written ? want[std::size_t(y) * 1280 + 10] : 0x12345678u) << "row " << y;
  }

  // A changed register changes every row; so does asking for all of them.
  for (bool all : {false, true}) {
    if (!all) platform::WriteColorRegister(*s, 3, 0, 0, 0);
    rows.clear();
    filler.SetPicture(*s, platform::ArgbColours(*s));
    filler.Fill(frame.data(), 1280, rect, all, rows);
    EXPECT_EQ(rows, (std::vector<RowSpan>{{0, 960}})) << (all ? "all asked for" : "a register changed");
  }
  // Another rectangle (the window's size changed) is written whole.
  rows.clear();
  filler.Fill(frame.data(), 1280, {0, 0, 1280, 900}, false, rows);
  EXPECT_EQ(rows, (std::vector<RowSpan>{{0, 900}}));
}

TEST(ToSeenRgba, ThePictureAsTheWindowShowsItAtASizeWhereEveryPixelStaysSharp) {
  struct Case {
    platform::ScreenMode mode;
    int w, h;
  };
  const Case cases[] = {
      {platform::Mode640x480, 640, 480},
      {platform::Mode640x350, 1280, 960},   // 480 rows would stretch each row by less than two
      {platform::Mode320x200, 640, 480},    // twice across, 2.4 times down
      {platform::ModeText80x25, 1280, 960},
  };
  for (const Case& c : cases) {
    const auto s = Random(c.mode, 3);
    std::vector<std::uint32_t> seen;
    int w = 0, h = 0;
    platform::ToSeenRgba(*s, seen, &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    ASSERT_EQ(seen.size(), std::size_t(w) * h);
    EXPECT_EQ(Differences(seen, w, {0, 0, w, h}, CardPicture(*s, {0, 0, w, h})), 0) << c.w << "x" << c.h;
  }
}

}  // namespace

namespace {

// The sizes a window's picture goes through, one of the picture's width,
// its height, the rectangle's width or its height changing at each step.
struct Shape {
  int w, h, rect_w, rect_h;
};
constexpr Shape kOneAtATime[] = {
    {640, 350, 640, 480},   // the start
    {640, 350, 640, 960},   // the rectangle's height
    {640, 350, 1280, 960},  // its width: whole across
    {640, 200, 1280, 960},  // the picture's height
    {320, 200, 1280, 960},  // its width
    {320, 200, 1000, 960},  // seams across
    {320, 200, 1000, 750},
    {320, 400, 1000, 750},  // more rows than the last picture
    {320, 400, 1000, 300},  // a rectangle lower than the picture
    {640, 400, 1000, 300},  // more columns
    {640, 400, 500, 300},   // a rectangle narrower than the picture
    {640, 480, 500, 300},
    {640, 480, 640, 300},
    {640, 480, 640, 480},   // a plain copy
};

}  // namespace

TEST(FrameFiller, ReusedAcrossSizesThatChangeOneAtATimeItFillsAsAFreshOneDoes) {
  constexpr int kFrameW = 1300, kFrameH = 970;
  std::mt19937 random(13);
  std::array<std::uint32_t, 256> colours{};
  for (auto& c : colours) c = static_cast<std::uint32_t>(random());
  FrameFiller reused;
  std::vector<std::uint32_t> got(static_cast<std::size_t>(kFrameW) * kFrameH, 0);
  for (const Shape& s : kOneAtATime) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(s.w) * s.h);
    // Mostly the sixteen colours, with a few other bytes that take the long way.
    for (auto& p : pixels) p = static_cast<std::uint8_t>(random() % 64 == 0 ? random() % 256 : random() % 16);
    const PictureRect rect{(kFrameW - s.rect_w) / 2, (kFrameH - s.rect_h) / 2, s.rect_w, s.rect_h};
    // The fresh one fills the same frame as it was before.
    std::vector<std::uint32_t> want = got;
    FrameFiller fresh;
    fresh.SetPicture(pixels.data(), s.w, s.h, colours);
    std::vector<RowSpan> fresh_rows;
    fresh.Fill(want.data(), kFrameW, rect, true, fresh_rows);
    std::vector<RowSpan> rows;
    reused.SetPicture(pixels.data(), s.w, s.h, colours);
    reused.Fill(got.data(), kFrameW, rect, false, rows);
    // Pixel for pixel over the whole frame: the picture, and nothing written outside it.
    EXPECT_TRUE(got == want) << s.w << "x" << s.h << " in " << s.rect_w << "x" << s.rect_h;
    // Every row of the new rectangle written, nothing outside it.
    EXPECT_EQ(rows, (std::vector<RowSpan>{{rect.y, rect.y + rect.h}}))
        << s.w << "x" << s.h << " in " << s.rect_w << "x" << s.rect_h;
    // The picture again, unchanged: nothing to write.
    rows.clear();
    reused.SetPicture(pixels.data(), s.w, s.h, colours);
    reused.Fill(got.data(), kFrameW, rect, false, rows);
    EXPECT_TRUE(rows.empty());
  }
}
