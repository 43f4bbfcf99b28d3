// The wait every port makes for the pacer: until a deadline or, when asked, a key; the port only looks at its events and blocks.
#pragma once

#include <optional>

#include "platform/host/presenter.h"
#include "platform/input/keyboard.h"

namespace platform {

// Why a port blocks: the page and the window wait alike for each.
enum class WaitFor {
  kTime,  // a timed wait: until the moment given, precisely
  kKey,   // a wait for a key: the moment given is the latest it ends
  kHeld,  // the game is held: until the port's next event, or a while
  // A frame's tick: the moment given is when it is due. A port whose display
  // has frames of its own ends the block in the display's frame in which
  // that moment falls and says so in report.frame; the others wait until
  // the moment, precisely, as for kTime.
  kFrame,
};

// What a port gives the wait. Keys go to the keyboard (a full queue refuses
// them); `report` gathers what happened: keys_queued when one went, the
// pictures asked for, a stop.
class EventPort {
 public:
  virtual ~EventPort() = default;
  virtual Clock::time_point Now() = 0;
  // Takes every event that has come, without waiting.
  virtual void Poll(Keyboard& keyboard, PumpReport& report) = 0;
  // The game is held (a hidden page, a window away or paused).
  virtual bool Held() const = 0;
  // The repeats of held keys that are due at `now`.
  virtual void Repeat(Keyboard& keyboard, PumpReport& report, Clock::time_point now) = 0;
  // The next moment the port has something of its own to do (a repeat, the end of a notice).
  virtual std::optional<Clock::time_point> NextWake() const = 0;
  // Blocks from `now` until `until` or an event, and takes that event.
  virtual void Block(Keyboard& keyboard, PumpReport& report, Clock::time_point now, Clock::time_point until,
                     WaitFor why) = 0;
  // A deadline nearer than this is not worth a block: the wait ends early.
  virtual Clock::duration Resolution() const { return Clock::duration::zero(); }
};

// Takes the port's events until `deadline` or, when `wake_on_key`, until
// a key has been queued (one waiting already counts) or a picture asked
// for. A held game waits for as long as it is held, past the deadline. A
// stop returns at once.
PumpReport WaitForDeadlineOrKey(EventPort& port, Keyboard& keyboard, Clock::time_point deadline, bool wake_on_key);
// The same for a frame due at `due` (Presenter::PumpToFrame): keys never
// end it; it ends at `due`, or earlier in the port's display frame of that
// moment (report.frame set).
PumpReport WaitForFrame(EventPort& port, Keyboard& keyboard, Clock::time_point due);

}  // namespace platform
