// The screens of the game flow: title, menu, story, game over and score table.
#pragma once

#include "game/chain.h"

namespace game {

Screen TitleScreen(GameState& g, platform::Machine& m);
Screen MenuScreen(GameState& g, platform::Machine& m);
Screen StoryScreen(GameState& g, platform::Machine& m);
Screen GameOverScreen(GameState& g, platform::Machine& m);
Screen ScoreScreen(GameState& g, platform::Machine& m);

}  // namespace game
