// Which way the window's pictures go, card or framebuffer, decided from what the machine has and nothing else.
//
// Chosen once at the start (SdlWindowOptions::path, or the environment
// variable LANDER_PRESENTER when the option says auto):
//   - "card" or "framebuffer" as asked; where the window system gives no
//     framebuffer of 32-bit pixels (SDL 2 has its own on X11, none on
//     Wayland) the card path serves;
//   - auto: the framebuffer path when SDL_RENDER_DRIVER asks for the
//     software renderer; under X11 or Wayland on a machine with no
//     graphics device for OpenGL to use (nothing in /dev/dri, no
//     /dev/nvidia0), where OpenGL could only draw on the CPU, without
//     loading OpenGL at all; and when the renderer SDL makes first is its
//     software renderer or an OpenGL whose renderer string names a
//     software rasteriser (llvmpipe, softpipe, swrast ...). Otherwise the
//     card path.
// The card path through a software OpenGL costs twenty to forty times the
// CPU of the framebuffer path, and a hundred MiB of the driver's memory.
#pragma once

#include <string>
#include <string_view>

#include "platform/sdl/open_window.h"

namespace platform {

// The path asked for: `option`, else `env` (LANDER_PRESENTER, null when it
// is not set). False, with `error` saying why, for a value it does not know.
bool AskedPath(SdlWindowOptions::Path option, const char* env, SdlWindowOptions::Path& path, std::string& error);

// A video driver that shows nothing (offscreen, dummy) serves only when
// `asked` (SDL_VIDEODRIVER, null when not set) names it: a game nobody can
// see or close is no window.
bool ShowsNothing(std::string_view driver, const char* asked);

// What the machine has before any renderer is made.
struct DrawingMachine {
  std::string video_driver;     // SDL's video driver: "x11", "wayland", ...
  std::string render_driver;    // SDL_RENDER_DRIVER, empty when not set
  bool graphics_device = true;  // a device node OpenGL could draw with
};

// The path before a renderer is tried: the framebuffer where the software
// renderer is asked for or only the CPU could draw; otherwise `asked`
// (auto: the renderer SDL makes first decides, by DrawsOnTheCpu).
SdlWindowOptions::Path PathBeforeRenderer(SdlWindowOptions::Path asked, const DrawingMachine& machine);

// The renderer SDL made, as it names itself.
struct RendererFacts {
  std::string name;         // SDL's name of the renderer: "opengl", "software", ...
  bool software = false;    // SDL says it draws on the CPU
  std::string gl_renderer;  // an OpenGL renderer's own renderer string, empty for others
};

// The renderer draws on the CPU: SDL's own software renderer, or an OpenGL
// whose renderer string names a software rasteriser.
bool DrawsOnTheCpu(const RendererFacts& renderer);

// An OpenGL renderer, whose renderer string says who draws.
bool IsOpenGl(std::string_view renderer_name);

}  // namespace platform
