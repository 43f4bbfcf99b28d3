// The player's message box, or its text added to a file for a test.
#include "platform/sdl/message_box.h"

#include <SDL.h>

#include <cstdio>

#include "platform/sdl/window_core.h"
#include "platform/system/system.h"

namespace platform {

void ShowMessageBox(const std::string& text, bool error) {
  if (const std::string log = system::EnvironmentVariable("LANDER_MESSAGE_BOX_LOG"); !log.empty()) {
    if (std::FILE* f = system::OpenForAppending(log)) {
      std::fprintf(f, "-- %s --\n%s", error ? "error" : "warning", text.c_str());
      std::fclose(f);
    }
    return;
  }
  const Uint32 kind = error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING;
  // A box that cannot be shown leaves nothing else to tell the player with.
  SDL_ShowSimpleMessageBox(kind, kWindowTitle, text.c_str(), nullptr);
}

}  // namespace platform
