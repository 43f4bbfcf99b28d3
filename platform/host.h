// The platform contract: what shows pictures, delivers window events and sounds the bell.
#pragma once

#include <chrono>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"

namespace platform {

using Clock = std::chrono::steady_clock;

// A presenter of a few functions: the SDL window, or the headless one that
// shows nothing. Only the host knows about SDL.
class Host {
 public:
  virtual ~Host() = default;
  // Shows the visual page through the registers as they stand.
  virtual void Present(const ScreenState& screen) = 0;
  // Handles window events until `deadline`, or until a key has been queued
  // when `wake_on_key`; keys go to `keyboard`. Redraws on expose and resize.
  // Throws ProgramExit{0} when the window is closed.
  virtual void Pump(Keyboard& keyboard, Clock::time_point deadline, bool wake_on_key) = 0;
  // Starts the short tone; never waits for it.
  virtual void Beep() = 0;
  virtual Clock::time_point Now() = 0;
  // True for the presenter that shows nothing and never waits.
  virtual bool Headless() const = 0;
  // A picture the player asked for (Print Screen) is taken at the next ask
  // so that a replay takes the same one: the host sets this, the ask clears it.
  bool shot_requested = false;
};

}  // namespace platform
