// One descent: NewRound and FlightFrame with physics, scene, touchdown and crash.
#pragma once

#include "flight/observer.h"
#include "game/vocabulary/screen.h"
#include "game/vocabulary/state.h"
#include "platform/machine/machine.h"

namespace flight {

game::Screen NewRound(game::GameState& g, platform::Machine& m, flight::FlightObserver* observer);
game::Screen FlightFrame(game::GameState& g, platform::Machine& m, flight::FlightObserver* observer);

}  // namespace flight
