// Tests of the icon: every size is drawn whole, on a see-through background.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display/icon.h"

namespace {

TEST(IconRgba, EverySizeHasTheLanderOnATransparentBackground) {
  for (int size : {48, 64, 128, 192, 256, 512}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint8_t> icon = platform::IconRgba(size);
    ASSERT_EQ(icon.size(), static_cast<std::size_t>(size) * size * 4);
    auto alpha = [&](int x, int y) { return icon[(static_cast<std::size_t>(y) * size + x) * 4 + 3]; };
    // The corners are background, the middle of the round body is drawn.
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(size - 1, 0), 0);
    EXPECT_EQ(alpha(0, size - 1), 0);
    EXPECT_EQ(alpha(size - 1, size - 1), 0);
    EXPECT_EQ(alpha(size * 31 / 64, size * 19 / 64), 255);
    // Only fully clear or fully solid pixels, and a fair share of each.
    std::size_t solid = 0;
    for (std::size_t i = 3; i < icon.size(); i += 4) {
      ASSERT_TRUE(icon[i] == 0 || icon[i] == 255);
      solid += icon[i] == 255;
    }
    const std::size_t pixels = static_cast<std::size_t>(size) * size;
    EXPECT_GT(solid, pixels / 4);
    EXPECT_LT(solid, pixels * 3 / 4);
  }
}

TEST(IconRgba, AnIconTallerThanTheScreenIsWholeAcrossTheBands) {
  // 512 rows are drawn in two bands of the 480-row screen: the wheels lie
  // across the seam and come out solid on both sides of it, round to the bottom.
  constexpr int size = 512;
  const std::vector<std::uint8_t> icon = platform::IconRgba(size);
  auto alpha = [&](int x, int y) { return icon[(static_cast<std::size_t>(y) * size + x) * 4 + 3]; };
  for (int wheel_x : {16 * 8, 48 * 8})
    for (int y = 456; y < 494; ++y) {
      SCOPED_TRACE(y);
      EXPECT_EQ(alpha(wheel_x, y), 255);
    }
  // Under the wheels' lowest point, background again.
  EXPECT_EQ(alpha(16 * 8, 62 * 8 + 4), 0);
}

TEST(IconRgba, SizesOutsideTheRangeAreClamped) {
  EXPECT_EQ(platform::IconRgba(1).size(), static_cast<std::size_t>(platform::kIconMinSize) * platform::kIconMinSize * 4);
  EXPECT_EQ(platform::IconRgba(100000).size(),
            static_cast<std::size_t>(platform::kIconMaxSize) * platform::kIconMaxSize * 4);
}

}  // namespace
