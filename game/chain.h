// The chain of screens: one loop that runs the screen named last.
#pragma once

#include "game/state.h"
#include "platform/machine.h"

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

// The pause between text lines.
void Pause(GameState& g, platform::Machine& m);

// Runs one screen and names the next.
Screen RunScreen(Screen screen, GameState& g, platform::Machine& m, FlightObserver* observer);

// Runs the chain from `first` until the program ends (ProgramExit or
// RuntimeError propagate to the caller). Constant stack depth.
[[noreturn]] void RunChain(GameState& g, platform::Machine& m, FlightObserver* observer = nullptr,
                           Screen first = Screen::Title);

}  // namespace game
