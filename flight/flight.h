// One descent: NewRound and FlightFrame with physics, scene, touchdown and crash.
#pragma once

#include "flight/observer.h"
#include "state/screen.h"
#include "state/state.h"
#include "platform/machine/machine.h"

namespace flight {

game::Screen NewRound(game::GameState& g, platform::Machine& m, flight::FlightObserver* observer);
game::Screen FlightFrame(game::GameState& g, platform::Machine& m, flight::FlightObserver* observer);

}  // namespace flight
