// The names of the screens of the game flow: each screen returns the next one's.
#pragma once

namespace game {

enum class Screen { Title, Menu, Story, NewRound, Flight, GameOver, Score };

}  // namespace game
