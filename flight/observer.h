// The observer that sees the flight.
#pragma once

#include "state/state.h"

namespace flight {

// Sees the flight as it runs (the frame trace, the timedemo's count).
class FlightObserver {
 public:
  virtual ~FlightObserver() = default;
  virtual void OnNewRound(const game::GameState&) {}
  // Every flight frame that reaches its lives test, with the values at the
  // end of the frame; outcome is "fly", "touchdown", "crash", "esc" or "gameover".
  virtual void OnFrame(const game::GameState&, const char* /*outcome*/) {}
};

}  // namespace flight
