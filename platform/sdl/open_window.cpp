// Opening the game's window: SDL started, the window made hidden, the way to draw settled, then shown.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/icon.h"
#include "platform/sdl/canvas.h"
#include "platform/sdl/draw_path.h"
#include "platform/sdl/sdl_handles.h"
#include "platform/sdl/open_window.h"
#include "platform/sdl/window_core.h"
#include "platform/sdl/window_size.h"
#include "platform/system/graphics.h"
#include "platform/system/system.h"

namespace platform {

namespace {

// The window's icon, drawn by the game.
constexpr int kIconSize = 64;

// The scale asked for, or the largest that fits, lowered to fit the usable
// screen: a window taller than the screen would put its title bar out of reach.
int ChooseScale(int requested) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{};
  const WindowScale fit = FitScale(requested, usable.w, usable.h);
  if (!fit.lowered.empty()) std::fprintf(stderr, "lander: %s\n", fit.lowered.c_str());
  return fit.scale;
}

// What `renderer` says of itself, and an OpenGL's renderer string.
RendererFacts FactsOf(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return {};
  RendererFacts facts{info.name, (info.flags & SDL_RENDERER_SOFTWARE) != 0, ""};
  if (facts.software || facts.name == "software" || !IsOpenGl(facts.name)) return facts;
  // The renderer's context is current: its renderer string says who draws.
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* text = get_string ? get_string(kGlRenderer) : nullptr;
  if (text) facts.gl_renderer = reinterpret_cast<const char*>(text);
  return facts;
}

// The window's framebuffer as the framebuffer path needs it, or nullptr.
SDL_Surface* Framebuffer(SDL_Window* window) {
  // The window's own framebuffer, not one SDL emulates with a texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (s && s->format->BytesPerPixel == 4) return s;
  return nullptr;
}

// The canvas for `path` in `window`, or nullptr with `error` saying why.
std::unique_ptr<Canvas> MakeCanvas(SDL_Window* window, SdlWindowOptions::Path path, const char*& name,
                                   std::string& error) {
  if (path != SdlWindowOptions::kFramebuffer) {
    RendererHandle renderer(SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
    if (!renderer) renderer.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE));
    if (renderer && path == SdlWindowOptions::kAuto && DrawsOnTheCpu(FactsOf(renderer.get()))) {
      renderer.reset();
    } else if (renderer) {
      name = "card";
      return MakeCardCanvas(std::move(renderer));
    } else if (path == SdlWindowOptions::kCard) {
      error = std::string("cannot draw in the window: ") + SDL_GetError();
      return nullptr;
    }
  }
  if (SDL_Surface* surface = Framebuffer(window)) {
    name = "framebuffer";
    return MakeFramebufferCanvas(window, surface);
  }
  if (RendererHandle renderer{SDL_CreateRenderer(window, -1, 0)}) {
    // A framebuffer in pixels of another size: the renderer shows the picture.
    name = "card";
    return MakeCardCanvas(std::move(renderer));
  }
  error = std::string("cannot draw in the window: ") + SDL_GetError();
  return nullptr;
}

// SDL's settings for the game's window, before SDL starts.
void SetHints() {
  // Our pacing decides when a picture goes up; waiting for the monitor's
  // refresh inside a present would break the frame timing.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Ctrl+C and kill are the program's to handle (platform/ends/stop_signals.h); SDL's
  // own handlers would turn them into a window close with exit code 0.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The name sound mixers show, and the window class the desktop entry's
  // StartupWMClass names (SDL reads it from the environment only).
  SDL_SetHint(SDL_HINT_APP_NAME, kWindowTitle);
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", "lander", 0);
#ifdef _WIN32
  // The window class is the game's own name rather than SDL's, the same in
  // every run, so that the taskbar takes the game's windows for one program.
  // SDL registers it with the program's first icon.
  static const bool registered = SDL_RegisterApp(kWindowTitle, 0, nullptr) == 0;
  (void)registered;
#endif
}

// The window, hidden until the way to draw is settled: a renderer that
// needs another kind of window makes SDL replace the first one, which would
// flash on the desktop as a window opening, closing and opening again.
WindowHandle HiddenWindow(const SdlWindowOptions& options) {
  const int scale = ChooseScale(options.scale);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  WindowHandle window(
      SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale, flags));
  if (!window) return window;
  SDL_SetWindowMinimumSize(window.get(), 320, 240);
#ifndef _WIN32
  std::vector<std::uint8_t> icon = IconRgba(kIconSize);
  if (SurfaceHandle s{SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), kIconSize, kIconSize, 32, kIconSize * 4,
                                                         SDL_PIXELFORMAT_RGBA32)}) {
    SDL_SetWindowIcon(window.get(), s.get());
  }
#endif
  // On Windows the window takes the program's own icon (its resources hold
  // the same drawing at every size the title bar and the taskbar use).
  return window;
}

}  // namespace

std::unique_ptr<Presenter> OpenSdlWindow(const SdlWindowOptions& options, std::string* error) {
  auto fail = [error](const std::string& why) -> std::unique_ptr<Presenter> {
    if (error) *error = why;
    return nullptr;
  };
  if (SdlWindowIsOpen()) return fail("cannot open a window: one is open already");
  SdlWindowOptions::Path path = SdlWindowOptions::kAuto;
  if (std::string why; !AskedPath(options.path, system::EnvironmentVariable("LANDER_PRESENTER").c_str(), path, why)) return fail(why);
  SetHints();
  SdlVideo video(SDL_Init(SDL_INIT_VIDEO) == 0);
  if (!video) return fail(std::string("cannot open a window: ") + SDL_GetError());
  // Without a display SDL falls back on drivers that show nothing; a game
  // nobody can see or close is no window. They serve only when asked for.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (ShowsNothing(driver, SDL_GetHint(SDL_HINT_VIDEODRIVER)))
    return fail("cannot open a window: no display to show it on");

  WindowHandle window = HiddenWindow(options);
  if (!window) return fail(std::string("cannot open a window: ") + SDL_GetError());
  const char* render_driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  path = PathBeforeRenderer(path, {driver, render_driver ? render_driver : "", system::HasGraphicsDevice()});
  std::string why;
  const char* name = "";
  std::unique_ptr<Canvas> canvas = MakeCanvas(window.get(), path, name, why);
  if (!canvas) return fail(why);
  SDL_ShowWindow(window.get());
  return MakeSdlWindow(options, std::move(video), std::move(window), std::move(canvas), name);
}

}  // namespace platform
