// The end of a lost game: GAME OVER down the flight screen, the name prompt and the score table.
#include <string>

#include "effects/fade.h"
#include "game/text_screens.h"

namespace game {

namespace {

constexpr std::int16_t kTableSize = 10;

// Stores the game just ended in the next entry of the table. The table holds
// the ten latest games in the order played: once all ten entries are written,
// the oldest game leaves, entries 2 to 10 move up one row and the new game is
// entry 10, so the player always finds the game just played at the bottom of
// the listing. Nothing outside the ten entries is ever written.
void StoreResult(GameState& g) {
  if (g.score_count < kTableSize) {
    g.score_count = static_cast<std::int16_t>(g.score_count + 1);
  } else {
    for (std::size_t k = 1; k < g.score_table.size(); ++k) g.score_table[k - 1] = g.score_table[k];
  }
  ScoreEntry& entry = g.score_table[static_cast<std::size_t>(g.score_count - 1)];
  platform::StoreInField(g.player_name, entry.name);
  entry.wins = g.wins;
}

void WaitForKey(platform::Machine& m) {
  while (m.PollKey().empty()) {
  }
}

}  // namespace

Screen GameOverScreen(GameState& g, platform::Machine& m) {
  // Each pass shows the page drawn by the pass before and writes the words
  // one row lower on the hidden page: the first pass shows the last flight
  // frame's status bar, the wait shows row 14, and row 15 is never seen.
  for (g.loop_index = 1; g.loop_index <= 15; g.loop_index = g.loop_index + 1.0f) {
    m.CopyPage(1, 0);
    m.ClearScreen();
    m.Locate(platform::RoundToInt(0.0 + g.loop_index), 35);
    m.PrintText("GAME OVER");
  }
  WaitForKey(m);
  effects::PaletteFade(g, m);
  // A real switch from the flight's mode: cleared, standard colours back.
  m.SetScreenMode(platform::Mode640x480);
  return Screen::Score;
}

Screen ScoreScreen(GameState& g, platform::Machine& m) {
  // Already in force, so this changes nothing.
  m.SetScreenMode(platform::Mode640x480);
  m.ClearScreen();
  m.SetColor(3);
  m.Locate(10, 15);
  m.PrintText("Enter Your Name:");
  m.Locate(10, 37);
  g.player_name = m.InputLine();

  m.ClearScreen();
  m.DrawBox(80, 80, 555, 390, 10);
  m.SetColor(10);
  m.Locate(7, 30);
  m.PrintText("Score Table");
  m.SetColor(7);
  StoreResult(g);

  // Every entry is listed, written or not: an unwritten name is 20 cells of
  // code 0, which show as empty cells, so ": Score " always starts at column 32.
  for (g.score_row = 1; g.score_row <= 10; g.score_row = g.score_row + 1.0f) {
    Pause(g, m);
    m.Locate(platform::RoundToInt(8.0 + g.score_row), 12);
    const ScoreEntry& entry = g.score_table[static_cast<std::size_t>(platform::RoundToInt(g.score_row) - 1)];
    m.PrintText(platform::Join(platform::Join(platform::FieldToText(entry.name), ": Score "),
                               platform::IntToText(entry.wins)));
  }
  WaitForKey(m);
  effects::PaletteFade(g, m);
  // The score table runs in the 640x480 mode already; asking for it alone
  // would change nothing and leave every colour black, so go through the
  // 320x200 mode and back, which brings the standard colours again.
  m.SetScreenMode(platform::Mode320x200);
  m.SetScreenMode(platform::Mode640x480);
  return Screen::Menu;
}

}  // namespace game
