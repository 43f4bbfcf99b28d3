// Sharp enlargement of the window's picture on the CPU: whole pixels repeated, only the seams between them blended.
#include "platform/display/sharp_scale.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// One channel byte of two colours mixed: a byte times its weight never
// exceeds 16 bits, so vector instructions can mix sixteen bytes at once.
inline std::uint8_t MixByte(std::uint8_t x, std::uint8_t y, std::uint16_t wa, std::uint16_t wb) {
  return static_cast<std::uint8_t>(
      static_cast<std::uint16_t>(static_cast<std::uint16_t>(x * wa) + static_cast<std::uint16_t>(y * wb) + 128) >> 8);
}

// `blocks` of 32 bytes of two rows mixed into a third.
void MixBlocks(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, std::uint16_t wa, std::uint16_t wb,
               std::uint8_t* __restrict out, int blocks) {
  for (int i = 0; i < blocks; ++i)
    for (int k = 0; k < 32; ++k) out[i * 32 + k] = MixByte(a[i * 32 + k], b[i * 32 + k], wa, wb);
}

}  // namespace

void BlendRows(const std::uint32_t* a32, const std::uint32_t* b32, std::uint32_t wb32, std::uint32_t* out32, int n) {
  const auto* a = reinterpret_cast<const std::uint8_t*>(a32);
  const auto* b = reinterpret_cast<const std::uint8_t*>(b32);
  auto* out = reinterpret_cast<std::uint8_t*>(out32);
  const auto wb = static_cast<std::uint16_t>(wb32);
  const auto wa = static_cast<std::uint16_t>(256 - wb32);
  const int bytes = n * 4;
  MixBlocks(a, b, wa, wb, out, bytes / 32);
  for (int i = bytes / 32 * 32; i < bytes; ++i) out[i] = MixByte(a[i], b[i], wa, wb);
}

void StretchRow(const std::uint32_t* __restrict src, const SharpScaler::Tap* __restrict taps, std::size_t n,
                std::uint32_t* __restrict out) {
  for (std::size_t i = 0; i < n; ++i) out[i] = BlendPixel(src[taps[i].a], src[taps[i].b], taps[i].weight);
}

PictureRect FitFourByThree(int out_w, int out_h) {
  PictureRect r;
  if (out_w <= 0 || out_h <= 0) return r;
  if (static_cast<long>(out_w) * 3 > static_cast<long>(out_h) * 4) {
    r.h = out_h;
    r.w = static_cast<int>(static_cast<long>(out_h) * 4 / 3);
  } else {
    r.w = out_w;
    r.h = static_cast<int>(static_cast<long>(out_w) * 3 / 4);
  }
  r.x = (out_w - r.w) / 2;
  r.y = (out_h - r.h) / 2;
  return r;
}

PictureRect FitFourByThree(int out_w, int out_h, int max_w) {
  PictureRect r = FitFourByThree(out_w, out_h);
  if (max_w <= 0 || r.w <= max_w) return r;
  r.w = max_w;
  r.h = static_cast<int>(static_cast<long>(max_w) * 3 / 4);
  r.x = (out_w - r.w) / 2;
  r.y = (out_h - r.h) / 2;
  return r;
}

SharpPlan PlanSharp(int w, int h, int rect_w, int rect_h, long max_pixels) {
  SharpPlan p;
  if (w <= 0 || h <= 0 || rect_w <= 0 || rect_h <= 0) return p;
  p.texture_w = rect_w % w == 0 ? w : rect_w;
  p.texture_h = rect_h % h == 0 ? h : rect_h;
  p.fits = static_cast<long long>(p.texture_w) * p.texture_h <= max_pixels;
  return p;
}

std::vector<SharpScaler::Tap> SharpScaler::Taps(int from, int to) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(to, 0)));
  if (from <= 0 || to <= 0) return taps;
  // The source first repeated `n` times, then that scaled linearly to `to`,
  // sampled at each output pixel's centre and held at the edges, as the
  // graphics card would do it; in whole numbers, exactly.
  const long long n = std::max(1, to / from);
  const long long p = n * from;
  const long long den = 2LL * to;
  for (int i = 0; i < to; ++i) {
    const long long num = (2LL * i + 1) * p - to;  // (i + 1/2) * p / to - 1/2, over den
    long long at = num >= 0 ? num / den : -((-num + den - 1) / den);
    const long long frac = num - at * den;
    long long wb = (frac * 256 + den / 2) / den;
    if (wb == 256) {
      ++at;
      wb = 0;
    }
    const long long pa = std::clamp(at, 0LL, p - 1), pb = std::clamp(at + 1, 0LL, p - 1);
    Tap& t = taps[static_cast<std::size_t>(i)];
    t.a = static_cast<int>(pa / n);
    t.b = static_cast<int>(pb / n);
    t.weight = t.a == t.b ? 0 : static_cast<std::uint32_t>(wb);
    if (t.weight == 0) t.b = t.a;
  }
  return taps;
}

void SharpScaler::Scale(const std::uint32_t* src, int w, int h, int texture_w, int texture_h, std::uint32_t* dst,
                        int dst_pitch) {
  if (w <= 0 || h <= 0 || texture_w <= 0 || texture_h <= 0) return;
  if (w != w_ || h != h_ || texture_w != tw_ || texture_h != th_) {
    w_ = w;
    h_ = h;
    tw_ = texture_w;
    th_ = texture_h;
    columns_ = texture_w == w ? std::vector<Tap>{} : Taps(w, texture_w);
    rows_ = texture_h == h ? std::vector<Tap>{} : Taps(h, texture_h);
  }
  const std::size_t row_bytes = static_cast<std::size_t>(texture_w) * sizeof(std::uint32_t);
  const auto out_row = [&](int y) { return dst + static_cast<std::ptrdiff_t>(y) * dst_pitch; };

  // Across first: the source rows at the texture's width.
  const std::uint32_t* rows = src;
  if (texture_w != w) {
    if (texture_h == h) {
      for (int y = 0; y < h; ++y) StretchRow(src + static_cast<std::size_t>(y) * w, columns_.data(), columns_.size(), out_row(y));
      return;
    }
    wide_.resize(static_cast<std::size_t>(h) * texture_w);
    for (int y = 0; y < h; ++y)
      StretchRow(src + static_cast<std::size_t>(y) * w, columns_.data(), columns_.size(),
                 wide_.data() + static_cast<std::size_t>(y) * texture_w);
    rows = wide_.data();
  }
  const auto row = [&](int y) { return rows + static_cast<std::size_t>(y) * texture_w; };

  // Then down.
  if (texture_h == h) {
    for (int y = 0; y < h; ++y) std::memcpy(out_row(y), row(y), row_bytes);
    return;
  }
  for (int y = 0; y < texture_h; ++y) {
    const Tap& t = rows_[static_cast<std::size_t>(y)];
    std::uint32_t* out = out_row(y);
    if (t.weight == 0) {
      std::memcpy(out, row(t.a), row_bytes);
      continue;
    }
    BlendRows(row(t.a), row(t.b), t.weight, out, texture_w);
  }
}

}  // namespace platform
