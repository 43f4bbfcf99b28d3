// The game controllers plugged into the machine, and the check that the PC keyboard's pad table speaks SDL's numbers.
#include "platform/sdl/controllers.h"

#include "platform/input/gamepad.h"

namespace platform {

// The controller's numbers in the PC keyboard's table are SDL's.
static_assert(kPadA == SDL_CONTROLLER_BUTTON_A && kPadB == SDL_CONTROLLER_BUTTON_B &&
              kPadBack == SDL_CONTROLLER_BUTTON_BACK && kPadStart == SDL_CONTROLLER_BUTTON_START);
static_assert(kPadUp == SDL_CONTROLLER_BUTTON_DPAD_UP && kPadDown == SDL_CONTROLLER_BUTTON_DPAD_DOWN &&
              kPadLeft == SDL_CONTROLLER_BUTTON_DPAD_LEFT && kPadRight == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
static_assert(kPadLeftX == SDL_CONTROLLER_AXIS_LEFTX && kPadLeftY == SDL_CONTROLLER_AXIS_LEFTY);

void SdlControllers::Start() { started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }

void SdlControllers::Added(int device_index) {
  if (!started_) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  if (id < 0 || open_.count(id)) return;
  if (SDL_GameController* controller = SDL_GameControllerOpen(device_index)) open_[id].reset(controller);
}

}  // namespace platform
