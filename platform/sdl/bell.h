// The bell: a square wave like the PC speaker's through SDL's audio, silent without a sound device.
#pragma once

#include <SDL.h>

#include "platform/host/presenter.h"

namespace platform {

class Bell {
 public:
  // Silent until opened.
  Bell() = default;
  Bell(const Bell&) = delete;
  Bell& operator=(const Bell&) = delete;
  ~Bell();

  // Opens the audio device; with no device the bell stays silent.
  void Open();
  // Starts the tone afresh, unless muted.
  void Ring();
  // Scroll Lock: true when the bell is off now.
  bool ToggleMute();
  void SetMuted(bool muted) { muted_ = muted; }
  // The hold: the bell stops with the game and does not come back after it.
  void Hold(bool held);
  // In a wait for a key that has `left` to go: an audio subsystem up
  // without a device is shut down where nobody sees how long it takes.
  void QuitUnused(Clock::duration left);

 private:
  SDL_AudioDeviceID audio_ = 0;
  bool muted_ = false;
  bool unused_ = false;  // the audio subsystem is up without a device
};

}  // namespace platform
