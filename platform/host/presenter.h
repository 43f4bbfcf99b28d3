// The presenter contract: what every port (headless, the SDL window, a browser page) fills in.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/display/screen_state.h"
#include "platform/input/keyboard.h"

namespace platform {

using Clock = std::chrono::steady_clock;

// What happened while a presenter pumped its events.
struct PumpReport {
  bool keys_queued = false;  // at least one key went to the queue
  int shots_asked = 0;       // the player asked this many times for a picture (Print Screen)
  // The program must end with this status (the window was closed: 0).
  std::optional<int> stop;
  // A wait for a frame ended in a frame of the display's own (the page's
  // animation frame): when it began, and how far apart the display's
  // frames come.
  struct DisplayFrame {
    Clock::time_point began;
    Clock::duration interval;
  };
  std::optional<DisplayFrame> frame;
};

// A presenter shows the game's pictures, brings the player's keys and sounds
// the bell. It has no data the game reads: everything it has to say comes
// back from Pump. Only the pacer calls it, and only the ports implement it.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows the visual page through the registers as they stand.
  virtual void Show(const ScreenState& screen) = 0;
  // Handles events until `deadline`, or, when `wake_on_key`, until a key has
  // been queued or a picture asked for; keys go to `keyboard` (a full queue
  // refuses them). Redraws on expose and resize. A stop signal or a closed
  // window returns at once with `stop` set.
  virtual PumpReport Pump(Keyboard& keyboard, Clock::time_point deadline, bool wake_on_key) = 0;
  // Handles events until the frame of the moment `due` may go up, as Pump
  // does without waking on keys. A port whose display takes its pictures at
  // frames of its own (the page: the browser's animation frames) ends the
  // wait in the display's frame in which `due` falls, so that the picture
  // drawn next goes up in that frame, and says which frame it was (frame);
  // the others wait until `due` itself.
  virtual PumpReport PumpToFrame(Keyboard& keyboard, Clock::time_point due) { return Pump(keyboard, due, false); }
  // Starts the short tone; never waits for it.
  virtual void Beep() = 0;
  // A short notice for the player that is no part of the game's picture
  // (the name of a saved screenshot): the window shows it in its title for
  // a few seconds. Presenters with nowhere to show it ignore it.
  virtual void Notice(const std::string& /*text*/) {}
  virtual Clock::time_point Now() = 0;
};

}  // namespace platform
