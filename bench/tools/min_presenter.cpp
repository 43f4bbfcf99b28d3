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
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {


double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void SleepUntilNs(std::int64_t t) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(t / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(t % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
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

int Usage(const char* why) {
  std::fprintf(stderr,
               "lander_min_presenter: %s\nusage: lander_min_presenter [--size WxH] [--seconds S] [--fps N] [--ticks]"
               " [--picture WxH] [--sharp]\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int win_w = 640, win_h = 480, pic_w = 640, pic_h = 480, fps = 60;
  double seconds = 10.0;
  bool ticks = false, sharp = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ticks" || arg == "--sharp") {
      (arg == "--ticks" ? ticks : sharp) = true;
      continue;
    }
    if (i + 1 >= argc) return Usage("a value is missing");
    const char* v = argv[++i];
    char* end = nullptr;
    if (arg == "--size") {
      if (std::sscanf(v, "%dx%d", &win_w, &win_h) != 2 || win_w < 64 || win_h < 48 || win_w > 8192 || win_h > 8192)
        return Usage("--size needs WIDTHxHEIGHT, 64x48 to 8192x8192");
    } else if (arg == "--picture") {
      if (std::sscanf(v, "%dx%d", &pic_w, &pic_h) != 2 || pic_w < 1 || pic_h < 1 || pic_w > 4096 || pic_h > 4096)
        return Usage("--picture needs WIDTHxHEIGHT, 1x1 to 4096x4096");
    } else if (arg == "--seconds") {
      seconds = std::strtod(v, &end);
      if (end == v || *end != '\0' || !(seconds > 0.0 && seconds <= 3600.0)) return Usage("--seconds needs 0 to 3600");
    } else if (arg == "--fps") {
      const long f = std::strtol(v, &end, 10);
      if (end == v || *end != '\0' || f < 1 || f > 1000) return Usage("--fps needs 1 to 1000");
      fps = static_cast<int>(f);
    } else {
      return Usage("unknown option");
    }
  }

  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "lander_min_presenter: %s\n", SDL_GetError());
    return 1;
  }
  // Without a display SDL falls back on drivers that show nothing; a window
  // nobody sees measures nothing, so those serve only when asked for.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((driver == "offscreen" || driver == "dummy") && !(asked && std::string(asked).find(driver) != std::string::npos)) {
    std::fprintf(stderr, "lander_min_presenter: no display to show a window on\n");
    SDL_Quit();
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("min presenter", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win_w, win_h,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE) : nullptr;
  if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                      pic_w, pic_h)
                                  : nullptr;
  // The whole multiple of the picture that fits the window.
  const int kx = std::max(1, win_w / pic_w), ky = std::max(1, win_h / pic_h);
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
  const std::int64_t period = 1'000'000'000 / fps;
  std::int64_t next = NowNs();
  long long frames = 0;
  double cpu0 = 0.0;
  std::int64_t start = 0, stop = 0;
  bool running = true;
  while (running) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) running = false;
    SDL_UpdateTexture(texture, nullptr, pictures[frames % 2].data(), pic_w * 4);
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
    if (ticks) {
      static const char kLine[] = "frame\n";
      if (write(STDOUT_FILENO, kLine, sizeof kLine - 1) < 0) ticks = false;
    }
    if (frames++ == 0) {
      cpu0 = CpuSeconds();
      start = NowNs();
      stop = start + static_cast<std::int64_t>(seconds * 1e9);
    }
    // The next tick of a steady beat; after a stall the beat starts again.
    next += period;
    const std::int64_t now = NowNs();
    if (next < now - period) next = now;
    if (next >= stop) break;
    SleepUntilNs(next);
  }
  const double cpu = CpuSeconds() - cpu0;
  const double wall = static_cast<double>(NowNs() - start) * 1e-9;
  std::fprintf(stderr,
               "min_presenter: renderer %s, window %dx%d, picture %dx%d%s, %lld frames in %.3f s, own CPU %.3f s"
               " (%.2f%% of a core)\n",
               info.name ? info.name : "?", win_w, win_h, pic_w, pic_h, target ? " sharp" : "", frames, wall, cpu,
               wall > 0 ? 100.0 * cpu / wall : 0.0);
  if (target) SDL_DestroyTexture(target);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
