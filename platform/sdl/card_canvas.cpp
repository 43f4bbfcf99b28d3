// The card path: the picture in a streaming texture, enlarged sharply, copied once to the window by the graphics card.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/display/picture.h"
#include "platform/display/sharp_scale.h"
#include "platform/sdl/canvas.h"

namespace platform {

namespace {

// Largest texture the CPU fills for each picture on the card path.
constexpr long kMaxCpuPixels = 1600L * 1200L;
// Largest whole multiple of the picture the card path keeps as a texture
// (about 20 MiB); a larger window gets the rest stretched by the card.
constexpr long kMaxSharpPixels = 2560L * 1920L;

class CardCanvas final : public Canvas {
 public:
  explicit CardCanvas(RendererHandle renderer) : renderer_(std::move(renderer)) {}

  void Take(const ScreenState& screen) override {
    const ModeInfo& info = screen.Info();
    ToRgba(screen, rgba_);
    width_ = info.width;
    height_ = info.height;
    stale_ = true;
  }

  void Draw(bool, bool dim) override {
    SDL_Renderer* renderer = renderer_.get();
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(renderer, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0) return;
    const PictureRect r = FitFourByThree(out_w, out_h, kMaxPictureWidth);
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    const SharpPlan plan = PlanSharp(width_, height_, r.w, r.h, kMaxCpuPixels);
    bool ready = picture_ && !stale_;
    if (plan.fits) {
      if (!ready || texture_w_ != plan.texture_w || texture_h_ != plan.texture_h)
        ready = Upload(plan.texture_w, plan.texture_h);
    } else if (!ready || texture_w_ != width_ || texture_h_ != height_) {
      ready = Upload(width_, height_);
    }
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (ready && plan.fits) {
      SDL_RenderCopy(renderer, picture_.get(), nullptr, &dst);
    } else if (ready) {
      CopyThroughSharp(dst);
    }
    if (dim) {
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 128);
      SDL_RenderFillRect(renderer, &dst);
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    }
    SDL_RenderPresent(renderer);
  }

  void DeviceReset() override {
    // Every texture is gone: make them again from the last picture.
    picture_.reset();
    sharp_.reset();
    stale_ = true;
  }

 private:
  // The picture at its own size to `dst`, too large to fill on the CPU:
  // through a whole multiple of it the card stretches the rest of the way.
  void CopyThroughSharp(const SDL_Rect& dst) {
    SDL_Renderer* renderer = renderer_.get();
    int kx = std::max(1, dst.w / width_);
    int ky = std::max(1, dst.h / height_);
    // A whole multiple kept to a bounded size; the card stretches the rest.
    while (static_cast<long long>(width_) * kx * height_ * ky > kMaxSharpPixels && (kx > 1 || ky > 1)) {
      if (kx >= ky && kx > 1)
        --kx;
      else
        --ky;
    }
    SDL_Texture* sharp = nullptr;
    if ((width_ * kx != dst.w || height_ * ky != dst.h) && SDL_RenderTargetSupported(renderer)) {
      sharp = SharpTarget(width_ * kx, height_ * ky);
    }
    if (sharp && SDL_SetRenderTarget(renderer, sharp) == 0) {
      SDL_RenderCopy(renderer, picture_.get(), nullptr, nullptr);
      SDL_SetRenderTarget(renderer, nullptr);
      SDL_RenderCopy(renderer, sharp, nullptr, &dst);
    } else {
      SDL_RenderCopy(renderer, picture_.get(), nullptr, &dst);
    }
  }

  // Fills the picture's texture, of `tw` x `th`, from the last picture:
  // as it is when it has the picture's size, else stretched sharply to it.
  bool Upload(int tw, int th) {
    if (rgba_.empty()) return false;
    if (!picture_ || texture_w_ != tw || texture_h_ != th) {
      picture_.reset();
      picture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, tw, th));
      texture_w_ = tw;
      texture_h_ = th;
      if (!picture_) return false;
      SDL_SetTextureScaleMode(picture_.get(), SDL_ScaleModeNearest);
    }
    if (tw == width_ && th == height_) {
      SDL_UpdateTexture(picture_.get(), nullptr, rgba_.data(), width_ * static_cast<int>(sizeof(std::uint32_t)));
    } else {
      void* pixels = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(picture_.get(), nullptr, &pixels, &pitch) != 0) return false;
      scaler_.Scale(rgba_.data(), width_, height_, tw, th, static_cast<std::uint32_t*>(pixels),
                    pitch / static_cast<int>(sizeof(std::uint32_t)));
      SDL_UnlockTexture(picture_.get());
    }
    stale_ = false;
    return true;
  }

  // The sharp intermediate picture of `w` x `h`, a whole multiple of the mode's size.
  SDL_Texture* SharpTarget(int w, int h) {
    if (sharp_ && sharp_w_ == w && sharp_h_ == h) return sharp_.get();
    sharp_.reset();
    sharp_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h));
    sharp_w_ = w;
    sharp_h_ = h;
    if (sharp_) SDL_SetTextureScaleMode(sharp_.get(), SDL_ScaleModeLinear);
    return sharp_.get();
  }

  // The renderer goes last: its textures are freed before it.
  RendererHandle renderer_;
  TextureHandle picture_;
  TextureHandle sharp_;
  int texture_w_ = 0, texture_h_ = 0;
  int sharp_w_ = 0, sharp_h_ = 0;
  std::vector<std::uint32_t> rgba_;  // the last picture, for redraws
  int width_ = 0, height_ = 0;
  bool stale_ = false;  // rgba_ is newer than the texture
  SharpScaler scaler_;
};

}  // namespace

std::unique_ptr<Canvas> MakeCardCanvas(RendererHandle renderer) {
  return std::make_unique<CardCanvas>(std::move(renderer));
}

}  // namespace platform
