// The game's window: the picture in 4:3, the keyboard and game controllers, the bell and the close button.
#pragma once

#include <memory>
#include <string>

#include "platform/host/presenter.h"

namespace platform {

struct SdlWindowOptions {
  // Window size as a whole multiple of 640 x 480; 0 picks twice, or the
  // largest multiple that fits the desktop when twice does not.
  int scale = 0;
  // Start on the whole screen (Alt+Enter switches either way).
  bool fullscreen = false;
  // The bell's tone; false, or no audio device, keeps the window silent.
  bool sound = true;
};

// Opens the window. On failure (no display, no video driver) returns nullptr
// and, when `error` is given, says why. The window leaves the stop signals to
// the program (InstallStopSignalHandlers, after this); Pump reports a stop
// with status 128 + signal as soon as one has come.
std::unique_ptr<Presenter> OpenSdlWindow(const SdlWindowOptions& options, std::string* error = nullptr);

}  // namespace platform
