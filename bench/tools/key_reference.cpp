// The yardstick for key-to-picture latency: a minimal SDL program at 60 frames a second that takes its keys at each frame's start and presents at once.
//
//   lander_key_reference [--size 1280x960] [--seconds S] [--fps N] [--renderer]
//
// Each frame it takes the waiting events (Left and Right move a block of the
// lander's green 5 picture pixels sideways), draws a 640x350 picture's worth
// (the block under the top and six fresh white stars, so that every frame
// really changes, as the flight's do) and presents it, then sleeps to the
// next tick. It draws into the window's own framebuffer (SDL's window
// surface) and sends the whole of it, the cheapest way SDL has to put a
// picture up; with --renderer it uploads the picture to a streaming texture
// and copies and presents it through SDL's renderer instead, made as the
// game's card path makes its own (no vsync, the renderer SDL offers first).
// Nothing stands between a key and its picture but one frame's start: the
// least a 60 Hz game can do. lander_key_latency measures it like the game.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "yardstick.h"

int main(int argc, char** argv) {
  yardstick::Options o;
  o.win_w = 1280;
  o.win_h = 960;
  o.seconds = 3600.0;
  bool use_renderer = false;
  auto own = [&](const std::string& arg, const char*) {
    if (arg != "--renderer") return 0;
    use_renderer = true;
    return 1;
  };
  if (!yardstick::ParseOptions(argc, argv, "lander_key_reference", "[--size WxH] [--seconds S] [--fps N] [--renderer]",
                               o, own))
    return 2;
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // The window surface as it is, not SDL's texture emulation of it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!yardstick::StartVideo("lander_key_reference")) return 1;
  constexpr int kW = 640, kH = 350;
  SDL_Window* window = SDL_CreateWindow("key reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.win_w,
                                        o.win_h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Surface* surface = nullptr;
  if (window && use_renderer) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer) texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kW, kH);
    if (texture) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  } else if (window) {
    surface = SDL_GetWindowSurface(window);
  }
  if (!texture && !surface) {
    std::fprintf(stderr, "lander_key_reference: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }

  std::vector<std::uint32_t> picture(static_cast<std::size_t>(kW) * kH);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> star_x(0, kW - 1), star_y(50, kH - 1);
  int block = kW / 2;
  auto draw_on_surface = [&] {
    // The picture's pixels as blocks of the window's: 640x350 across the whole window.
    auto scaled = [&](int x, int y, int w, int h) {
      const int x0 = x * surface->w / kW, y0 = y * surface->h / kH;
      return SDL_Rect{x0, y0, (x + w) * surface->w / kW - x0, (y + h) * surface->h / kH - y0};
    };
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_Rect r = scaled(block, 16, 12, 12);
    SDL_FillRect(surface, &r, SDL_MapRGB(surface->format, 0x55, 0xff, 0x55));
    for (int i = 0; i < 6; ++i) {
      r = scaled(star_x(random), star_y(random), 1, 1);
      SDL_FillRect(surface, &r, SDL_MapRGB(surface->format, 0xff, 0xff, 0xff));
    }
    SDL_UpdateWindowSurface(window);
  };
  auto draw_with_renderer = [&] {
    std::fill(picture.begin(), picture.end(), 0xff000000u);
    for (int y = 16; y < 28; ++y)
      for (int x = block; x < block + 12; ++x) picture[static_cast<std::size_t>(y) * kW + x] = 0xff55ff55u;
    for (int i = 0; i < 6; ++i) picture[static_cast<std::size_t>(star_y(random)) * kW + star_x(random)] = 0xffffffffu;
    SDL_UpdateTexture(texture, nullptr, picture.data(), kW * 4);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  };
  yardstick::RunFrames(
      o,
      [&](long long) {
        if (surface) draw_on_surface();
        else draw_with_renderer();
      },
      {},
      [&](const SDL_Event& e) {
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && surface)
          surface = SDL_GetWindowSurface(window);
        if (e.type != SDL_KEYDOWN) return;
        if (e.key.keysym.sym == SDLK_LEFT) block = std::max(0, block - 5);
        if (e.key.keysym.sym == SDLK_RIGHT) block = std::min(kW - 12, block + 5);
      });
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
