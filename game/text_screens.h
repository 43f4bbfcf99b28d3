// The screens around the flight: title, menu, story, game over and score table.
#pragma once

#include "state/screen.h"
#include "state/state.h"
#include "platform/machine/machine.h"

namespace game {

Screen TitleScreen(GameState& g, platform::Machine& m);
Screen MenuScreen(GameState& g, platform::Machine& m);
Screen StoryScreen(GameState& g, platform::Machine& m);
Screen GameOverScreen(GameState& g, platform::Machine& m);
Screen ScoreScreen(GameState& g, platform::Machine& m);

// The pause between text lines.
void Pause(GameState& g, platform::Machine& m);

}  // namespace game
