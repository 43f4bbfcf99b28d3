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
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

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

int Usage(const char* why) {
  std::fprintf(stderr, "lander_fb_floor: %s\nusage: lander_fb_floor [--size WxH] [--seconds S] [--fps N] [--ticks]\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int win_w = 640, win_h = 480, fps = 60;
  double seconds = 10.0;
  bool ticks = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ticks") {
      ticks = true;
      continue;
    }
    if (i + 1 >= argc) return Usage("a value is missing");
    const char* v = argv[++i];
    char* end = nullptr;
    if (arg == "--size") {
      if (std::sscanf(v, "%dx%d", &win_w, &win_h) != 2 || win_w < 64 || win_h < 48 || win_w > 8192 || win_h > 8192)
        return Usage("--size needs WIDTHxHEIGHT, 64x48 to 8192x8192");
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

  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "lander_fb_floor: %s\n", SDL_GetError());
    return 1;
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "offscreen" || driver == "dummy") {
    std::fprintf(stderr, "lander_fb_floor: no display to show a window on\n");
    SDL_Quit();
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("fb floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win_w, win_h, SDL_WINDOW_RESIZABLE);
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

  const std::int64_t period = 1'000'000'000 / fps;
  std::int64_t next = NowNs();
  long long frames = 0;
  std::int64_t stop = 0;
  bool running = true;
  while (running) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) running = false;
    // A window whose size changed has a new framebuffer; it is sent as it is.
    SDL_GetWindowSurface(window);
    SDL_UpdateWindowSurface(window);
    if (ticks) {
      static const char kLine[] = "frame\n";
      if (write(STDOUT_FILENO, kLine, sizeof kLine - 1) < 0) ticks = false;
    }
    if (frames++ == 0) stop = NowNs() + static_cast<std::int64_t>(seconds * 1e9);
    next += period;
    const std::int64_t now = NowNs();
    if (next < now - period) next = now;
    if (next >= stop) break;
    SleepUntilNs(next);
  }
  std::fprintf(stderr, "fb_floor: window %dx%d, format %s, %lld frames\n", surface->w, surface->h,
               SDL_GetPixelFormatName(surface->format->format), frames);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
