// The least a window showing a 640x480 picture 60 times a second costs: the yardstick for the game's CPU.
//
//   lander_min_presenter [--size 640x480|1280x960] [--seconds S] [--fps N] [--ticks]
//                        [--picture WxH] [--sharp]
//
// Opens a window of the given size and, at every tick of the frame rate,
// uploads a 640x480 picture to a streaming texture, copies it to the window
// and presents it, then sleeps to the next tick with an absolute monotonic
// sleep. --picture changes the picture's size (640x350 is the flight's) and
// --sharp draws it as the game's window does when the window is no whole
// multiple of it: nearest-neighbour to a whole multiple in a target texture,
// then that stretched to the window; so the cost of that pass can be told
// apart from the game's own. The window is made as the game makes its own (no vsync, the
// renderer SDL offers first), so the two differ only in what the game adds.
// With --ticks every shown frame writes one line to standard output, as the
// game's frame trace does, for a measurer outside. At the end it prints its
// own CPU time (getrusage) on standard error, counted from the first frame.
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "yardstick.h"

namespace {

double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// Two pictures of the sixteen standard colours in bands, one shifted, shown
// in turn so that every frame really uploads something new.
std::vector<std::uint32_t> Picture(int w, int h, int shift) {
  static constexpr std::uint32_t kColours[16] = {
      0xff000000, 0xff0000aa, 0xff00aa00, 0xff00aaaa, 0xffaa0000, 0xffaa00aa, 0xffaa5500, 0xffaaaaaa,
      0xff555555, 0xff5555ff, 0xff55ff55, 0xff55ffff, 0xffff5555, 0xffff55ff, 0xffffff55, 0xffffffff};
  std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[static_cast<std::size_t>(y) * w + x] = kColours[((x + y + shift) / 40) % 16];
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  yardstick::Options o;
  int pic_w = 640, pic_h = 480;
  bool sharp = false;
  auto own = [&](const std::string& arg, const char* value) {
    if (arg == "--sharp") {
      sharp = true;
      return 1;
    }
    if (arg != "--picture") return 0;
    if (!value || std::sscanf(value, "%dx%d", &pic_w, &pic_h) != 2 || pic_w < 1 || pic_h < 1 || pic_w > 4096 ||
        pic_h > 4096)
      return -1;
    return 2;
  };
  if (!yardstick::ParseOptions(argc, argv, "lander_min_presenter",
                               "[--size WxH] [--seconds S] [--fps N] [--ticks] [--picture WxH] [--sharp]", o, own))
    return 2;
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  if (!yardstick::StartVideo("lander_min_presenter")) return 1;
  SDL_Window* window = SDL_CreateWindow("min presenter", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.win_w,
                                        o.win_h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE) : nullptr;
  if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                      pic_w, pic_h)
                                  : nullptr;
  // The whole multiple of the picture that fits the window.
  const int kx = std::max(1, o.win_w / pic_w), ky = std::max(1, o.win_h / pic_h);
  SDL_Texture* target = nullptr;
  if (texture && sharp) {
    target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, pic_w * kx, pic_h * ky);
    if (!target) texture = nullptr;
    else SDL_SetTextureScaleMode(target, SDL_ScaleModeLinear);
  }
  if (!texture) {
    std::fprintf(stderr, "lander_min_presenter: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);

  const std::vector<std::uint32_t> pictures[2] = {Picture(pic_w, pic_h, 0), Picture(pic_w, pic_h, 20)};
  double cpu0 = 0.0;
  std::int64_t start = 0;
  const long long frames = yardstick::RunFrames(
      o,
      [&](long long frame) {
        SDL_UpdateTexture(texture, nullptr, pictures[frame % 2].data(), pic_w * 4);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (target) {
          SDL_SetRenderTarget(renderer, target);
          SDL_RenderCopy(renderer, texture, nullptr, nullptr);
          SDL_SetRenderTarget(renderer, nullptr);
          SDL_RenderCopy(renderer, target, nullptr, nullptr);
        } else {
          SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        }
        SDL_RenderPresent(renderer);
      },
      [&] {
        cpu0 = CpuSeconds();
        start = yardstick::NowNs();
      });
  const double cpu = CpuSeconds() - cpu0;
  const double wall = static_cast<double>(yardstick::NowNs() - start) * 1e-9;
  std::fprintf(stderr,
               "min_presenter: renderer %s, window %dx%d, picture %dx%d%s, %lld frames in %.3f s, own CPU %.3f s"
               " (%.2f%% of a core)\n",
               info.name ? info.name : "?", o.win_w, o.win_h, pic_w, pic_h, target ? " sharp" : "", frames, wall, cpu,
               wall > 0 ? 100.0 * cpu / wall : 0.0);
  if (target) SDL_DestroyTexture(target);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
