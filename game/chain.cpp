// The chain of screens and the pause between text lines.
#include "game/chain.h"

#include "flight/flight.h"
#include "game/text_screens.h"

namespace game {

void Pause(GameState& g, platform::Machine& m) {
  // 70,000 empty passes of the counter; their length in time is the pacer's.
  g.pause_counter = 70001.0f;
  m.Pause();
}

Screen RunScreen(Screen screen, GameState& g, platform::Machine& m, flight::FlightObserver* observer) {
  switch (screen) {
    case Screen::Title: return TitleScreen(g, m);
    case Screen::Menu: return MenuScreen(g, m);
    case Screen::Story: return StoryScreen(g, m);
    case Screen::NewRound: return flight::NewRound(g, m, observer);
    case Screen::Flight: return flight::FlightFrame(g, m, observer);
    case Screen::GameOver: return GameOverScreen(g, m);
    case Screen::Score: return ScoreScreen(g, m);
  }
  return Screen::Title;
}

void RunChain(GameState& g, platform::Machine& m, flight::FlightObserver* observer, Screen first) {
  // No screen calls the next one: each names it, and this loop runs it, so a
  // run of any number of games keeps a constant stack depth.
  Screen next = first;
  for (;;) next = RunScreen(next, g, m, observer);
}

}  // namespace game
