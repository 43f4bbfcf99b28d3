// What the two yardstick programs share: their options, a window system that shows something, and a steady 60 Hz beat.
//
// The yardsticks (min_presenter, fb_floor) link nothing of the game, so that
// what they cost is SDL and the window system alone; this header is theirs.
#pragma once

#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace yardstick {

inline std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline void SleepUntilNs(std::int64_t t) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(t / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(t % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

struct Options {
  int win_w = 640, win_h = 480, fps = 60;
  double seconds = 10.0;
  bool ticks = false;  // one line per frame on standard output, as the game's trace
};

// Reads --size WxH, --seconds S, --fps N and --ticks; `more` gets every other
// option (with its value, or nullptr) and returns false when it is unknown to it
// too. On a mistake says why with `usage` and returns false.
inline bool ParseOptions(int argc, char** argv, const char* name, const char* usage, Options& o,
                         const std::function<int(const std::string& arg, const char* value)>& more = {}) {
  auto fail = [&](const char* why) {
    std::fprintf(stderr, "%s: %s\nusage: %s %s\n", name, why, name, usage);
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ticks") {
      o.ticks = true;
      continue;
    }
    // 1: a flag of the program's own, 2: an option of its own with a value, 0: unknown.
    const int own = more ? more(arg, i + 1 < argc ? argv[i + 1] : nullptr) : 0;
    if (own == 1) continue;
    if (own == 2) {
      ++i;
      continue;
    }
    if (own < 0) return fail("a bad value");
    if (i + 1 >= argc) return fail("a value is missing");
    const char* v = argv[++i];
    char* end = nullptr;
    if (arg == "--size") {
      if (std::sscanf(v, "%dx%d", &o.win_w, &o.win_h) != 2 || o.win_w < 64 || o.win_h < 48 || o.win_w > 8192 ||
          o.win_h > 8192)
        return fail("--size needs WIDTHxHEIGHT, 64x48 to 8192x8192");
    } else if (arg == "--seconds") {
      o.seconds = std::strtod(v, &end);
      if (end == v || *end != '\0' || !(o.seconds > 0.0 && o.seconds <= 3600.0)) return fail("--seconds needs 0 to 3600");
    } else if (arg == "--fps") {
      const long f = std::strtol(v, &end, 10);
      if (end == v || *end != '\0' || f < 1 || f > 1000) return fail("--fps needs 1 to 1000");
      o.fps = static_cast<int>(f);
    } else {
      return fail("unknown option");
    }
  }
  return true;
}

// SDL's video on a display that shows something: without one SDL falls back
// on drivers that show nothing, and a window nobody sees measures nothing, so
// those serve only when asked for.
inline bool StartVideo(const char* name) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "%s: %s\n", name, SDL_GetError());
    return false;
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((driver == "offscreen" || driver == "dummy") && !(asked && std::string(asked).find(driver) != std::string::npos)) {
    std::fprintf(stderr, "%s: no display to show a window on\n", name);
    SDL_Quit();
    return false;
  }
  return true;
}

// The frames of a run: `frame` shows one; the beat keeps a steady rate (after
// a stall it starts again) and ends the run `seconds` after the first frame.
// Returns the frames shown. `first` runs once, right after the first frame;
// `event` gets every event taken at a frame's start, before the frame is drawn.
inline long long RunFrames(const Options& o, const std::function<void(long long)>& frame,
                           const std::function<void()>& first = {},
                           const std::function<void(const SDL_Event&)>& event = {}) {
  const std::int64_t period = 1'000'000'000 / o.fps;
  std::int64_t next = NowNs();
  std::int64_t stop = 0;
  long long frames = 0;
  bool ticks = o.ticks;
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) return frames;
      if (event) event(e);
    }
    frame(frames);
    if (ticks) {
      static const char kLine[] = "frame\n";
      if (write(STDOUT_FILENO, kLine, sizeof kLine - 1) < 0) ticks = false;
    }
    if (frames++ == 0) {
      stop = NowNs() + static_cast<std::int64_t>(o.seconds * 1e9);
      if (first) first();
    }
    next += period;
    const std::int64_t now = NowNs();
    if (next < now - period) next = now;
    if (next >= stop) return frames;
    SleepUntilNs(next);
  }
}

}  // namespace yardstick
