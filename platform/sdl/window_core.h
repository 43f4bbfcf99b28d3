// The open window's own part: its events, the hold, the title, the bell and the controllers, once the window and its canvas are made.
#pragma once

#include <memory>
#include <string>

#include "platform/host/presenter.h"
#include "platform/sdl/canvas.h"
#include "platform/sdl/sdl_handles.h"
#include "platform/sdl/open_window.h"

namespace platform {

// The window's name, in its title and for the sound mixers.
inline constexpr char kWindowTitle[] = "Lander";

// A window is open: SDL's video state is the process's, so only one at a time.
bool SdlWindowIsOpen();

// The path an opened window shows its pictures by: "card" or "framebuffer";
// empty when no window is open.
std::string SdlWindowPath();

// The window made by OpenSdlWindow (shown, with its canvas), as the game's
// presenter. `path_name`: "card" or "framebuffer", for SdlWindowPath.
std::unique_ptr<Presenter> MakeSdlWindow(const SdlWindowOptions& options, SdlVideo video, WindowHandle window,
                                         std::unique_ptr<Canvas> canvas, const char* path_name);

}  // namespace platform
