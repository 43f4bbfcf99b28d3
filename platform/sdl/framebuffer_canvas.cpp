// The framebuffer path: the picture written by the CPU into the window's own framebuffer, only the rows that changed sent on.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/display/frame_fill.h"
#include "platform/display/picture.h"
#include "platform/display/sharp_scale.h"
#include "platform/sdl/canvas.h"
#include "platform/system/graphics.h"

namespace platform {

namespace {

class FramebufferCanvas final : public Canvas {
 public:
  // `surface`: the window's framebuffer, 32 bits a pixel.
  FramebufferCanvas(SDL_Window* window, SDL_Surface* surface)
      : window_(window), format_(SDL_AllocFormat(surface->format->format)) {
    alpha_ = surface->format->Amask;
    black_ = SDL_MapRGBA(surface->format, 0, 0, 0, 255);
  }
  void Take(const ScreenState& screen) override {
    if (!format_) return;
    // The registers as the framebuffer's pixels, again only when they changed.
    if (!mapped_ || !std::equal(screen.registers.begin(), screen.registers.end(), registers_.begin())) {
      std::copy(screen.registers.begin(), screen.registers.end(), registers_.begin());
      for (std::size_t i = 0; i < colours_.size(); ++i) {
        const Rgb6& c = registers_[i];
        colours_[i] = SDL_MapRGBA(format_.get(), Expand6(c.r), Expand6(c.g), Expand6(c.b), 255);
      }
      mapped_ = true;
    }
    filler_.SetPicture(screen, colours_);
  }

  void SizeChanged() override { new_size_ = true; }

  void Draw(bool all, bool dim) override {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s || s->w <= 0 || s->h <= 0 || s->format->BytesPerPixel != 4) return;
    // A new framebuffer (the window changed its size) holds nothing yet:
    // its bars and every row of the picture are written.
    const bool fresh = new_size_ || s != surface_ || s->pixels != pixels_ || s->w != w_ || s->h != h_;
    new_size_ = false;
    surface_ = s;
    pixels_ = s->pixels;
    w_ = s->w;
    h_ = s->h;
    // After a dimmed picture every row is written again.
    all |= fresh || dim || dimmed_;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
    auto* frame = static_cast<std::uint32_t*>(s->pixels);
    const int pitch = s->pitch / 4;
    const PictureRect r = FitFourByThree(s->w, s->h, kMaxPictureWidth);
    // The bars of a huge window are most of it: left as the kernel gave
    // them when they are black already.
    if (fresh && !(black_ == 0 && system::InSharedMemory(s->pixels))) FillBars(frame, pitch, s->w, s->h, r);
    rows_.clear();
    if (filler_.HasPicture()) {
      filler_.Fill(frame, pitch, r, all, rows_);
    } else {
      for (int y = r.y; y < r.y + r.h; ++y) std::fill_n(frame + static_cast<std::ptrdiff_t>(y) * pitch + r.x, r.w, black_);
    }
    if (dim) {
      const std::uint32_t keep = alpha_, half = 0x7F7F7F7Fu & ~alpha_;
      for (int y = r.y; y < r.y + r.h; ++y) {
        std::uint32_t* row = frame + static_cast<std::ptrdiff_t>(y) * pitch + r.x;
        for (int x = 0; x < r.w; ++x) row[x] = (row[x] & keep) | ((row[x] >> 1) & half);
      }
    }
    dimmed_ = dim;
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (all) {
      SDL_UpdateWindowSurface(window_);
      return;
    }
    if (rows_.empty()) return;
    rects_.clear();
    for (const RowSpan& span : rows_) rects_.push_back(SDL_Rect{r.x, span.first, r.w, span.end - span.first});
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  }

 private:
  // The black bars of a `w` x `h` frame around the picture's rectangle `r`.
  void FillBars(std::uint32_t* frame, int pitch, int w, int h, const PictureRect& r) const {
    for (int y = 0; y < h; ++y) {
      std::uint32_t* row = frame + static_cast<std::ptrdiff_t>(y) * pitch;
      if (y < r.y || y >= r.y + r.h) {
        std::fill_n(row, w, black_);
        continue;
      }
      std::fill_n(row, r.x, black_);
      std::fill_n(row + r.x + r.w, w - r.x - r.w, black_);
    }
  }

  SDL_Window* window_;
  FormatHandle format_;
  std::uint32_t alpha_ = 0;
  std::uint32_t black_ = 0;
  std::array<Rgb6, 256> registers_{};
  std::array<std::uint32_t, 256> colours_{};
  bool mapped_ = false;
  FrameFiller filler_;
  SDL_Surface* surface_ = nullptr;
  void* pixels_ = nullptr;
  int w_ = 0, h_ = 0;
  bool new_size_ = false;
  bool dimmed_ = false;
  std::vector<RowSpan> rows_;
  std::vector<SDL_Rect> rects_;
};

}  // namespace

std::unique_ptr<Canvas> MakeFramebufferCanvas(SDL_Window* window, SDL_Surface* surface) {
  return std::make_unique<FramebufferCanvas>(window, surface);
}

}  // namespace platform
