// Draws the icon on a scratch screen in the 640x480 mode, at any size, and reads it back with transparency.
#include "platform/display/icon.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/display/picture.h"
#include "platform/display/screen_state.h"

namespace platform {

namespace {

// The drawing is laid out on a grid of 64; `k` is pixels per grid step.
struct Pen {
  ScreenState& s;
  double k;
  double top;  // the picture's row at the screen's top

  // A solid disc: the game's circle, filled with rows.
  void Disc(double cx, double cy, double r, int colour) const {
    const double x0 = cx * k, y0 = cy * k, rr = r * k;
    for (double dy = -rr; dy <= rr; dy += 1.0) {
      const double half = std::sqrt(std::max(0.0, rr * rr - dy * dy));
      const double row = std::round(y0 + dy) - top;
      DrawLine(s, std::round(x0 - half), row, std::round(x0 + half), row, colour);
    }
    DrawCircle(s, std::round(x0), std::round(y0) - top, static_cast<float>(rr), colour);
  }
  // A stroke `width` grid steps wide, drawn as side-by-side lines.
  void Stroke(double x1, double y1, double x2, double y2, double width, int colour) const {
    const int n = std::max(1, static_cast<int>(std::lround(width * k)));
    for (int d = 0; d < n; ++d) {
      DrawLine(s, std::round(x1 * k) + d, std::round(y1 * k) - top, std::round(x2 * k) + d,
               std::round(y2 * k) - top, colour);
    }
  }
  void Block(double x1, double y1, double x2, double y2, int fill, int edge) const {
    const double a = std::round(x1 * k), b = std::round(y1 * k) - top;
    const double c = std::round(x2 * k) - 1, d = std::round(y2 * k) - 1 - top;
    FillBox(s, a, b, c, d, fill);
    const int n = std::max(1, static_cast<int>(std::lround(k)));
    for (int i = 0; i < n; ++i) DrawBox(s, a + i, b + i, c - i, d - i, edge);
  }
};

}  // namespace

std::vector<std::uint8_t> IconRgba(int size) {
  size = std::clamp(size, kIconMinSize, kIconMaxSize);
  auto screen = std::make_unique<ScreenState>();
  ScreenState& s = *screen;
  SetScreenMode(s, Mode640x480);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4);
  std::vector<std::uint32_t> picture;
  // An icon taller than the screen is drawn in bands of the screen's rows,
  // each with the drawing moved up by the rows already done; the drawing
  // clips what falls off the screen.
  const int band = s.Info().height;
  for (int top = 0; top < size; top += band) {
    ClearScreen(s);
    const Pen pen{s, size / 64.0, static_cast<double>(top)};
    // The lander: a round body on two splayed legs.
    pen.Stroke(20, 26, 12, 43, 3, 12);
    pen.Stroke(39, 26, 47, 43, 3, 12);
    pen.Disc(31, 19, 13, 10);
    // The cart on its wheels.
    pen.Disc(16, 56, 6, 7);
    pen.Disc(48, 56, 6, 7);
    pen.Block(4, 43, 60, 55, 12, 7);

    ToRgba(s, picture);
    const int width = s.Info().width;
    for (int y = top; y < std::min(size, top + band); ++y) {
      for (int x = 0; x < size; ++x) {
        const std::size_t at = static_cast<std::size_t>(y - top) * width + x;
        const std::uint8_t colour = s.VisualPage()[at];
        const std::uint32_t p = picture[at];
        std::uint8_t* o = &out[(static_cast<std::size_t>(y) * size + x) * 4];
        o[0] = (p >> 16) & 255;
        o[1] = (p >> 8) & 255;
        o[2] = p & 255;
        o[3] = colour == 0 ? 0 : 255;  // the black of the screen is the see-through background
      }
    }
  }
  return out;
}

}  // namespace platform
