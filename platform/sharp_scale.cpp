// Sharp enlargement of the window's picture on the CPU: whole pixels repeated, only the seams between them blended.
#include "platform/sharp_scale.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// The two colours mixed, `wb` / 256 of `b`, each 8-bit channel rounded:
// red and blue, then alpha and green, two channels to a multiplication.
inline std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t wb) {
  if (a == b) return a;
  const std::uint32_t wa = 256 - wb;
  const std::uint32_t rb = ((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb + 0x00800080u) >> 8;
  const std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * wa + ((b >> 8) & 0x00FF00FFu) * wb + 0x00800080u) >> 8;
  return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
}

void StretchRow(const std::uint32_t* src, const std::vector<SharpScaler::Tap>& taps, std::uint32_t* out) {
  const std::size_t n = taps.size();
  for (std::size_t i = 0; i < n; ++i) {
    const SharpScaler::Tap& t = taps[i];
    out[i] = t.weight == 0 ? src[t.a] : Blend(src[t.a], src[t.b], t.weight);
  }
}

}  // namespace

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
      for (int y = 0; y < h; ++y) StretchRow(src + static_cast<std::size_t>(y) * w, columns_, out_row(y));
      return;
    }
    wide_.resize(static_cast<std::size_t>(h) * texture_w);
    for (int y = 0; y < h; ++y)
      StretchRow(src + static_cast<std::size_t>(y) * w, columns_, wide_.data() + static_cast<std::size_t>(y) * texture_w);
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
    const std::uint32_t* a = row(t.a);
    const std::uint32_t* b = row(t.b);
    for (int x = 0; x < texture_w; ++x) out[x] = Blend(a[x], b[x], t.weight);
  }
}

}  // namespace platform
