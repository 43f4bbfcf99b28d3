// The floor of the framebuffer path: a window's own framebuffer sent to the window system 60 times a second, unchanged.
//
//   lander_fb_floor [--size WxH] [--seconds S] [--fps N] [--ticks]
//
// Opens a window of the given size, fills its framebuffer (SDL_GetWindowSurface
// with SDL's texture acceleration of it off) once, and at every tick of the
// frame rate sends all of it to the window system (SDL_UpdateWindowSurface),
// then sleeps to the next tick with an absolute monotonic sleep. Nothing is
// drawn: what it costs is the transfer a window of that size cannot avoid.
// --ticks writes one line per frame to standard output, as the game's frame
// trace does, for a measurer outside.
#include <SDL.h>

#include <cstdint>
#include <cstdio>

#include "yardstick.h"

int main(int argc, char** argv) {
  yardstick::Options o;
  if (!yardstick::ParseOptions(argc, argv, "lander_fb_floor", "[--size WxH] [--seconds S] [--fps N] [--ticks]", o))
    return 2;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!yardstick::StartVideo("lander_fb_floor")) return 1;
  SDL_Window* window =
      SDL_CreateWindow("fb floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.win_w, o.win_h, SDL_WINDOW_RESIZABLE);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface) {
    std::fprintf(stderr, "lander_fb_floor: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  // Bands of grey, so that the window shows something.
  SDL_LockSurface(surface);
  for (int y = 0; y < surface->h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < surface->w; ++x) row[x] = ((x + y) / 40 % 2) ? 0x00555555u : 0x00aaaaaau;
  }
  SDL_UnlockSurface(surface);

  const long long frames = yardstick::RunFrames(o, [window](long long) {
    // A window whose size changed has a new framebuffer; it is sent as it is.
    SDL_GetWindowSurface(window);
    SDL_UpdateWindowSurface(window);
  });
  std::fprintf(stderr, "fb_floor: window %dx%d, format %s, %lld frames\n", surface->w, surface->h,
               SDL_GetPixelFormatName(surface->format->format), frames);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
