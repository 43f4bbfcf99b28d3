// SDL's objects owned: each handle freed by the call SDL pairs with its creation, once, in reverse order of making.
#pragma once

#include <SDL.h>

#include <memory>
#include <utility>

namespace platform {

struct SdlFree {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
  void operator()(SDL_PixelFormat* f) const { SDL_FreeFormat(f); }
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
};

using WindowHandle = std::unique_ptr<SDL_Window, SdlFree>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlFree>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlFree>;
using FormatHandle = std::unique_ptr<SDL_PixelFormat, SdlFree>;
using SurfaceHandle = std::unique_ptr<SDL_Surface, SdlFree>;
using ControllerHandle = std::unique_ptr<SDL_GameController, SdlFree>;

// SDL's video, from SDL_Init to SDL_Quit: whatever else is owned goes before it.
class SdlVideo {
 public:
  SdlVideo() = default;
  explicit SdlVideo(bool up) : up_(up) {}
  SdlVideo(SdlVideo&& other) noexcept : up_(other.up_) { other.up_ = false; }
  SdlVideo& operator=(SdlVideo&&) = delete;
  ~SdlVideo() {
    if (up_) SDL_Quit();
  }
  explicit operator bool() const { return up_; }

 private:
  bool up_ = false;
};

// An SDL timer, removed with its owner.
class SdlTimer {
 public:
  SdlTimer() = default;
  explicit SdlTimer(SDL_TimerID id) : id_(id) {}
  SdlTimer(SdlTimer&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  SdlTimer& operator=(SdlTimer&& other) noexcept {
    std::swap(id_, other.id_);
    return *this;
  }
  ~SdlTimer() {
    if (id_) SDL_RemoveTimer(id_);
  }
  explicit operator bool() const { return id_ != 0; }

 private:
  SDL_TimerID id_ = 0;
};

}  // namespace platform
