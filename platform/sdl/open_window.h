// The game's window: the picture in 4:3, the keyboard and game controllers, the bell, the hold and the close button.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/host/presenter.h"
#include "platform/sdl/sdl_keys.h"

namespace platform {

struct SdlWindowOptions {
  // Window size as a whole multiple of 640 x 480; 0 picks the largest
  // multiple that fits the desktop (with room for a title bar), at least 1.
  int scale = 0;
  // Start on the whole screen (Alt+Enter switches either way).
  bool fullscreen = false;
  // The bell's tone; false, or no audio device, keeps the window silent.
  bool sound = true;
  // Start with the bell muted (Scroll Lock switches it either way).
  bool mute = false;
  // How pictures reach the window. kAuto: through the window's own
  // framebuffer, filled by the CPU, when the graphics SDL would use draw
  // on the CPU anyway; through the graphics card's renderer when it is a
  // real card. kAuto also reads the environment variable LANDER_PRESENTER
  // (auto, card or framebuffer).
  enum Path { kAuto, kCard, kFramebuffer };
  Path path = kAuto;
  // The game goes on when the window loses the focus (a minimised window,
  // and the Pause key, still hold it).
  bool no_hold = false;
  // The player's own keys, rows on top of the window's key table.
  std::vector<KeyBinding> bindings;
};

// Opens the window. On failure (no display, no video driver) returns nullptr
// and, when `error` is given, says why. The window leaves the stop signals to
// the program (InstallStopSignalHandlers, after this); Pump reports a stop
// with status 128 + signal as soon as one has come.
std::unique_ptr<Presenter> OpenSdlWindow(const SdlWindowOptions& options, std::string* error = nullptr);

}  // namespace platform
