// The names of the screens of the game flow, and the observer that sees the flight.
#pragma once

#include "game/state.h"

namespace game {

enum class Screen { Title, Menu, Story, NewRound, Flight, GameOver, Score };

// Sees the flight as it runs (the frame trace, the timedemo's count).
class FlightObserver {
 public:
  virtual ~FlightObserver() = default;
  virtual void OnNewRound(const GameState&) {}
  // Every flight frame that reaches its lives test, with the values at the
  // end of the frame; outcome is "fly", "touchdown", "crash", "esc" or "gameover".
  virtual void OnFrame(const GameState&, const char* /*outcome*/) {}
};

}  // namespace game
