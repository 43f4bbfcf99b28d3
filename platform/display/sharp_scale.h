// The window's picture enlarged sharply on the CPU, so that the graphics card has only one plain copy to make.
//
// A picture reaches the window's 4:3 rectangle in two steps per axis: up to
// the largest whole multiple of its size by repeating pixels, then stretched
// linearly the rest of the way, which blends only the seams between pixels
// that cannot be whole (350 lines never fill 960 evenly). An axis whose
// rectangle is already a whole multiple needs no stretching: the graphics
// card repeats its pixels exactly with nearest-neighbour scaling. The other
// axes are done here, straight to the rectangle's size, so the texture the
// card copies is either of the picture's size on an axis or of the
// rectangle's, never anything in between, and one nearest-neighbour copy
// puts it on the screen.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// The largest 4:3 rectangle of a drawable of `out_w` x `out_h`, centred.
PictureRect FitFourByThree(int out_w, int out_h);

// The widest picture the window shows: 4096x3072, 48 MiB of pixels. A
// larger drawable (an 8K screen, a window made huge) gets it centred, with
// wider bars, so the picture's memory stays bounded at any window size.
inline constexpr int kMaxPictureWidth = 4096;

// FitFourByThree, no wider than `max_w` (and 3/4 of it high).
PictureRect FitFourByThree(int out_w, int out_h, int max_w);

// The texture a `w` x `h` picture needs for a rectangle of `rect_w` x
// `rect_h`: per axis the picture's own size when the rectangle is a whole
// multiple of it, else the rectangle's. `fits` is false when that texture
// would be larger than `max_pixels`: the picture is then better left to the
// graphics card at its own size.
struct SharpPlan {
  int texture_w = 0, texture_h = 0;
  bool fits = false;
  friend bool operator==(const SharpPlan&, const SharpPlan&) = default;
};
SharpPlan PlanSharp(int w, int h, int rect_w, int rect_h, long max_pixels);

// Two rows of `n` pixels mixed, `weight` / 256 of the second, each of the
// four bytes of a pixel rounded on its own: the same for any channel order.
void BlendRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight, std::uint32_t* out, int n);

// Fills textures of such plans from 0xAARRGGBB pictures; keeps its tables
// and scratch rows between pictures of the same shape.
class SharpScaler {
 public:
  // `dst` holds `texture_h` rows of `dst_pitch` words, each `texture_w`
  // long. Each axis is copied when the texture has the picture's size on it
  // and stretched sharply to the texture's size otherwise.
  void Scale(const std::uint32_t* src, int w, int h, int texture_w, int texture_h, std::uint32_t* dst,
             int dst_pitch);

  // One output pixel of an axis: the blend of source pixels `a` and `b`,
  // with `b` weighing `weight` / 256 (0 for a plain copy of `a`).
  struct Tap {
    int a = 0, b = 0;
    std::uint32_t weight = 0;
  };
  // The taps of an axis of `from` source pixels shown as `to`.
  static std::vector<Tap> Taps(int from, int to);

 private:
  int w_ = 0, h_ = 0, tw_ = 0, th_ = 0;
  std::vector<Tap> columns_, rows_;
  std::vector<std::uint32_t> wide_;  // the source rows stretched across, when they need it
};

// Two pixels mixed, `weight` / 256 of the second, each byte rounded as
// BlendRows does. The four bytes sit in 16-bit lanes of one 64-bit word (in
// the order 0, 2, 1, 3), so a blend takes two multiplications.
inline std::uint32_t BlendPixel(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;
  const auto spread = [](std::uint32_t c) { return (c | (static_cast<std::uint64_t>(c) << 24)) & kLanes; };
  const std::uint64_t mixed = ((spread(a) * (256 - weight) + spread(b) * weight + 0x0080008000800080ull) >> 8) & kLanes;
  return static_cast<std::uint32_t>(mixed | (mixed >> 24));
}

// A row of pixels stretched across through the `n` taps of its axis, each
// blend rounded per byte as BlendRows does.
void StretchRow(const std::uint32_t* src, const SharpScaler::Tap* taps, std::size_t n, std::uint32_t* out);

}  // namespace platform
