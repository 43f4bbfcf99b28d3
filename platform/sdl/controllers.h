// The game controllers plugged into the machine: opened as they announce themselves, closed when unplugged.
#pragma once

#include <SDL.h>

#include <map>

#include "platform/sdl/sdl_handles.h"

namespace platform {

class SdlControllers {
 public:
  // Controllers plugged in now and later all announce themselves with an
  // "added" event; without the subsystem the game is keyboard only.
  void Start();
  // A controller plugged in (or there at the start), by its device index.
  void Added(int device_index);
  // A controller unplugged, by its instance number.
  void Removed(SDL_JoystickID id) { open_.erase(id); }

 private:
  bool started_ = false;
  std::map<SDL_JoystickID, ControllerHandle> open_;
};

}  // namespace platform
