// The fade of all display colours to black.
#pragma once

#include "state/state.h"
#include "platform/machine/machine.h"

namespace effects {

void PaletteFade(game::GameState& g, platform::Machine& m);

}  // namespace effects
