// The chain of screens: one loop that runs the screen named last.
#pragma once

#include "flight/observer.h"
#include "state/screen.h"
#include "state/state.h"
#include "platform/machine/machine.h"

namespace game {

// Runs one screen and names the next.
Screen RunScreen(Screen screen, GameState& g, platform::Machine& m, flight::FlightObserver* observer);

// Runs the chain from `first` until the program ends (ProgramExit or
// RuntimeError propagate to the caller). Constant stack depth.
[[noreturn]] void RunChain(GameState& g, platform::Machine& m, flight::FlightObserver* observer = nullptr,
                           Screen first = Screen::Title);

}  // namespace game
