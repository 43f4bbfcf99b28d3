// The 16-colour screen: display modes, pages, colour registers and the drawing operations.
#include "platform/display/screen_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ends/errors.h"

namespace platform {

namespace {

// The text screen is kept as a 640 x 400 picture of 80 x 25 cells of 8 x 16,
// so that the presenter shows it like any graphics page.
constexpr std::array<ModeInfo, 4> kModes = {{
    {640, 400, 80, 25, 16, 1, 7},   // ModeText80x25
    {640, 480, 80, 30, 16, 1, 15},  // Mode640x480
    {640, 350, 80, 25, 14, 2, 15},  // Mode640x350
    {320, 200, 40, 25, 8, 1, 3},    // Mode320x200
}};

std::size_t PageBytes(const ModeInfo& info) { return std::size_t(info.width) * std::size_t(info.height); }

// The drawing colour: the game's colours are 0 to 15; anything above is drawn
// as white (15), and a negative colour is an illegal argument.
std::uint8_t DrawColour(int colour) {
  if (colour < 0) throw RuntimeError(kIllegalFunctionCall);
  return static_cast<std::uint8_t>(std::min(colour, 15));
}

void CheckPage(const ModeInfo& info, int page) {
  if (page < 0 || page >= info.pages) throw RuntimeError(kIllegalFunctionCall);
}

// A shape's corner or centre as pixel coordinates; nothing when either is off
// every picture (NaN, infinite or beyond any 16-bit coordinate).
struct Point {
  int x, y;
};
std::optional<Point> PointOf(double x, double y) {
  std::optional<int> px = PixelCoord(x), py = PixelCoord(y);
  if (!px || !py) return std::nullopt;
  return Point{*px, *py};
}

// Pixel setter for one shape: the page, its size and the colour, with the
// clipping every shape shares.
struct Painter {
  std::uint8_t* page;
  int width, height;
  std::uint8_t colour;

  void Set(int x, int y) const {
    if (x >= 0 && x < width && y >= 0 && y < height) page[std::size_t(y) * width + x] = colour;
  }
  // A run of one row from x1 to x2 (x1 <= x2), clipped.
  void Row(int y, int x1, int x2) const {
    if (y < 0 || y >= height) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, width - 1);
    if (x1 > x2) return;
    std::memset(page + std::size_t(y) * width + x1, colour, std::size_t(x2 - x1 + 1));
  }
  // A run of one column from y1 to y2 (y1 <= y2), clipped.
  void Column(int x, int y1, int y2) const {
    if (x < 0 || x >= width) return;
    y1 = std::max(y1, 0);
    y2 = std::min(y2, height - 1);
    for (int y = y1; y <= y2; ++y) page[std::size_t(y) * width + x] = colour;
  }
};

Painter PainterFor(ScreenState& s, int colour) {
  const ModeInfo& info = s.Info();
  return Painter{s.ActivePage(), info.width, info.height, DrawColour(colour)};
}

void LoadStandardColours(ScreenState& s) {
  std::copy(kStandardColours.begin(), kStandardColours.end(), s.registers.begin());
}

}  // namespace

const ModeInfo& InfoOf(ScreenMode mode) {
  std::size_t i = static_cast<std::size_t>(mode);
  return kModes[i < kModes.size() ? i : 0];
}

const std::array<Rgb6, 16> kStandardColours = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

std::array<Rgb6, 256> StandardRegisters() {
  std::array<Rgb6, 256> registers{};
  std::copy(kStandardColours.begin(), kStandardColours.end(), registers.begin());
  return registers;
}

void NotePagesOfMode(ScreenMode mode, std::array<std::size_t, 2>& drawn) {
  const ModeInfo& info = InfoOf(mode);
  for (int p = 0; p < info.pages; ++p) drawn[p] = std::max(drawn[p], PageBytes(info));
}

void ResetScreen(ScreenState& s, const std::array<std::size_t, 2>& drawn) {
  for (std::size_t p = 0; p < s.pages.size(); ++p) std::memset(s.pages[p].data(), 0, std::min(drawn[p], s.pages[p].size()));
  s.settings() = ScreenSettings{};
}

std::optional<int> PixelCoord(double v) {
  // Beyond the 32-bit range no number of the game ever goes; such a value,
  // like NaN and the infinities, is off every picture.
  if (!(std::fabs(v) < 2147483648.0)) return std::nullopt;
  // Halves go to the even neighbour (the default rounding mode).
  long long whole = static_cast<long long>(std::nearbyint(v));
  if (whole < -2147483648LL || whole > 2147483647LL) return std::nullopt;
  // The low 16 bits are the signed coordinate: 65636 lands on x 100.
  return static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint16_t>(whole & 0xFFFF)));
}

void SetScreenMode(ScreenState& s, ScreenMode mode, std::optional<int> active, std::optional<int> visual) {
  if (static_cast<std::size_t>(mode) >= kModes.size()) throw RuntimeError(kIllegalFunctionCall);
  const ModeInfo& info = InfoOf(mode);
  int want_active = active ? *active : s.active_page;
  int want_visual = visual ? *visual : active ? *active : s.visual_page;

  if (mode == s.mode && mode != ModeText80x25) {
    // The graphics mode in force: the same pages do nothing at all, so a
    // new descent finds on the hidden page what the last one left there.
    if (want_active == s.active_page && want_visual == s.visual_page) return;
    CheckPage(info, want_active);
    CheckPage(info, want_visual);
    s.active_page = want_active;
    s.visual_page = want_visual;
    s.foreground = info.default_foreground;
    ++s.changes;
    return;
  }

  if (!active && !visual) want_active = want_visual = 0;
  // Checked before anything changes: a bad page leaves the mode in force.
  CheckPage(info, want_active);
  CheckPage(info, want_visual);

  s.mode = mode;
  for (int p = 0; p < info.pages; ++p) std::memset(s.pages[p].data(), 0, PageBytes(info));
  // A real switch reloads the standard colours, which undoes a fade.
  LoadStandardColours(s);
  s.foreground = info.default_foreground;
  s.window_top = 1;
  s.window_bottom = info.rows - 1;
  s.cursor_row = 1;
  s.cursor_col = 1;
  s.active_page = want_active;
  s.visual_page = want_visual;
  ++s.changes;
}

void ClearScreen(ScreenState& s) {
  // Only the active page: during the flight the monitor goes on showing page 0.
  std::memset(s.ActivePage(), 0, PageBytes(s.Info()));
  s.cursor_row = 1;
  s.cursor_col = 1;
  ++s.changes;
}

void SetColor(ScreenState& s, int colour) {
  if (colour < 0 || colour > 15) throw RuntimeError(kIllegalFunctionCall);
  s.foreground = colour;
}

void PlotPoint(ScreenState& s, double x, double y, int colour) {
  Painter paint = PainterFor(s, colour);
  ++s.changes;
  if (auto p = PointOf(x, y)) paint.Set(p->x, p->y);
}

void DrawLine(ScreenState& s, double x1, double y1, double x2, double y2, int colour) {
  Painter paint = PainterFor(s, colour);
  ++s.changes;
  auto a = PointOf(x1, y1), b = PointOf(x2, y2);
  if (!a || !b) return;
  // The line runs from the end with the smaller x.
  if (b->x < a->x) std::swap(a, b);
  const long long dx = b->x - a->x;                // >= 0
  const long long dy = std::llabs(b->y - a->y);
  const int sy = b->y < a->y ? -1 : 1;
  const bool x_major = dx >= dy;
  const long long major = x_major ? dx : dy;
  const long long minor = x_major ? dy : dx;
  if (major == 0) {
    paint.Set(a->x, a->y);
    return;
  }
  // Pixel k sits floor(k * minor / major + 3/4) along the minor axis, in
  // exact integer arithmetic. Only the steps whose major coordinate lies on
  // the picture are walked, so a line across 16-bit space costs no more than
  // one across the screen.
  long long k_first = 0, k_last = major;
  if (x_major) {
    k_first = std::max(k_first, 0LL - a->x);
    k_last = std::min(k_last, (long long)(paint.width - 1) - a->x);
  } else if (sy > 0) {
    k_first = std::max(k_first, 0LL - a->y);
    k_last = std::min(k_last, (long long)(paint.height - 1) - a->y);
  } else {
    k_first = std::max(k_first, (long long)a->y - (paint.height - 1));
    k_last = std::min(k_last, (long long)a->y);
  }
  for (long long k = k_first; k <= k_last; ++k) {
    long long m = (4 * k * minor + 3 * major) / (4 * major);
    if (x_major) paint.Set(int(a->x + k), int(a->y + sy * m));
    else paint.Set(int(a->x + m), int(a->y + sy * k));
  }
}

void DrawBox(ScreenState& s, double x1, double y1, double x2, double y2, int colour) {
  Painter paint = PainterFor(s, colour);
  ++s.changes;
  auto a = PointOf(x1, y1), b = PointOf(x2, y2);
  if (!a || !b) return;
  int left = std::min(a->x, b->x), right = std::max(a->x, b->x);
  int top = std::min(a->y, b->y), bottom = std::max(a->y, b->y);
  paint.Row(top, left, right);
  paint.Row(bottom, left, right);
  paint.Column(left, top, bottom);
  paint.Column(right, top, bottom);
}

void FillBox(ScreenState& s, double x1, double y1, double x2, double y2, int colour) {
  Painter paint = PainterFor(s, colour);
  ++s.changes;
  auto a = PointOf(x1, y1), b = PointOf(x2, y2);
  if (!a || !b) return;
  // Clipped to the picture first, so a box over all of 16-bit space costs a page.
  int top = std::max(std::min(a->y, b->y), 0), bottom = std::min(std::max(a->y, b->y), paint.height - 1);
  int left = std::min(a->x, b->x), right = std::max(a->x, b->x);
  for (int y = top; y <= bottom; ++y) paint.Row(y, left, right);
}

void DrawCircle(ScreenState& s, double x, double y, float radius, std::optional<int> colour) {
  Painter paint = PainterFor(s, colour ? *colour : s.foreground);
  // The radius goes through the runtime's 16-bit conversion: too large is
  // an overflow, below zero is an illegal argument.
  if (std::isnan(radius)) throw RuntimeError(kIllegalFunctionCall);
  double rounded = std::nearbyint(double(radius));
  if (rounded > 32767.0 || rounded < -32768.0) throw RuntimeError(kOverflow);
  if (rounded < 0) throw RuntimeError(kIllegalFunctionCall);
  ++s.changes;
  auto c = PointOf(x, y);
  if (!c) return;
  const int r = int(rounded);
  // In 640 x 350 the pixels are taller than wide: vertical distances shrink
  // by 187/256, rounded half up, so the circle looks round on a 4:3 monitor.
  const bool squeeze = s.mode == Mode640x350;
  auto scale = [squeeze](int v) { return squeeze ? int((187LL * v + 128) / 256) : v; };
  int a = 0, b = r, d = 1 - r;
  for (;;) {
    int sa = scale(a), sb = scale(b);
    paint.Set(c->x + a, c->y + sb);
    paint.Set(c->x - a, c->y + sb);
    paint.Set(c->x + a, c->y - sb);
    paint.Set(c->x - a, c->y - sb);
    paint.Set(c->x + b, c->y + sa);
    paint.Set(c->x - b, c->y + sa);
    paint.Set(c->x + b, c->y - sa);
    paint.Set(c->x - b, c->y - sa);
    if (a >= b) break;
    if (d >= 0) {
      d = d - 2 * b + 2;
      b = b - 1;
    }
    d = d + 2 * a + 3;
    a = a + 1;
  }
}

void CopyPage(ScreenState& s, int source, int destination) {
  const ModeInfo& info = s.Info();
  CheckPage(info, source);
  CheckPage(info, destination);
  if (source == destination) return;
  std::memcpy(s.pages[destination].data(), s.pages[source].data(), PageBytes(info));
  ++s.changes;
}

Rgb6 ReadColorRegister(const ScreenState& s, int reg) {
  if (reg < 0 || reg > 255) throw RuntimeError(kIllegalFunctionCall);
  return s.registers[reg];
}

void WriteColorRegister(ScreenState& s, int reg, int r, int g, int b) {
  if (reg < 0 || reg > 255) throw RuntimeError(kIllegalFunctionCall);
  if (r < 0 || r > 63 || g < 0 || g > 63 || b < 0 || b > 63) throw RuntimeError(kIllegalFunctionCall);
  s.registers[reg] = Rgb6{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
  ++s.changes;
}

}  // namespace platform
