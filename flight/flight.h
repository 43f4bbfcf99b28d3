// One descent: NewRound and FlightFrame with physics, scene, touchdown and crash.
#pragma once

#include "game/screen.h"
#include "game/state.h"
#include "platform/machine/machine.h"

namespace flight {

game::Screen NewRound(game::GameState& g, platform::Machine& m, game::FlightObserver* observer);
game::Screen FlightFrame(game::GameState& g, platform::Machine& m, game::FlightObserver* observer);

}  // namespace flight
