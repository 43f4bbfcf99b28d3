// The game's icon drawn on a page of the 640x480 mode at any size, black left transparent.
#include "platform/display/icon.h"

#include <algorithm>
#include <memory>

#include "platform/display/picture.h"
#include "platform/display/screen_state.h"

namespace platform {

std::vector<std::uint32_t> DrawIcon(int size) {
  size = std::clamp(size, 16, 256);
  auto s = std::make_unique<ScreenState>();
  SetScreenMode(*s, Mode640x480);
  // Drawn on a grid of 64, so every size has the same picture.
  const double f = size / 64.0;
  auto at = [f](double v) { return v * f; };
  const int stars[][2] = {{5, 6}, {50, 4}, {58, 30}, {9, 40}, {44, 14}, {22, 3}};
  for (auto& st : stars) FillBox(*s, at(st[0]), at(st[1]), at(st[0] + 1) - 1, at(st[1] + 1) - 1, 15);
  // The body, a disc filled with rings.
  for (double r = 0; r <= at(11.5); r += 0.5) {
    DrawCircle(*s, at(30.5), at(19.5), static_cast<float>(r), 10);
    DrawCircle(*s, at(30.5) + 0.5, at(19.5), static_cast<float>(r), 10);
    DrawCircle(*s, at(30.5), at(19.5) + 0.5, static_cast<float>(r), 10);
  }
  // Two legs, three grid pixels thick.
  for (double d = 0; d < at(3); d += 1) {
    DrawLine(*s, at(21) + d, at(27), at(13) + d, at(43), 12);
    DrawLine(*s, at(37) + d, at(27), at(45) + d, at(43), 12);
  }
  // The cart and its wheels.
  FillBox(*s, at(6), at(45), at(58) - 1, at(55) - 1, 12);
  DrawBox(*s, at(6), at(45), at(58) - 1, at(55) - 1, 7);
  for (double r = 0; r <= at(4.5); r += 0.5) {
    DrawCircle(*s, at(14.5), at(58), static_cast<float>(r), 15);
    DrawCircle(*s, at(49.5), at(58), static_cast<float>(r), 15);
  }

  std::vector<std::uint32_t> rgba;
  ToRgba(*s, rgba);
  std::vector<std::uint32_t> icon(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  const std::uint8_t* page = s->VisualPage();
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const std::size_t from = static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x);
      icon[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)] =
          page[from] == 0 ? 0u : rgba[from];
    }
  return icon;
}

}  // namespace platform
