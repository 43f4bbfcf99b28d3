// The menu with its Continue prompt and farewell, and the story screen that starts a game.
#include <string_view>

#include "effects/fade.h"
#include "game/text_screens.h"

namespace game {

namespace {

// Where players are told to write: a reserved example domain, 17 characters
// so that it ends at column 68, inside the frame.
constexpr std::string_view kContactAddress = "pilot@example.org";
static_assert(kContactAddress.size() == 17);

constexpr std::string_view kFarewell = "Thank you for flying Lander. Safe landings!";

// The cyan outline and its black fill, one pixel inside: the fill covers
// text rows 6 to 24 and columns 11 to 69 whole, so whatever the menu wrote
// there is gone when the story draws its frame over it.
void DrawFrame(platform::Machine& m) {
  m.DrawBox(79, 79, 556, 391, 3);
  m.FillBox(80, 80, 555, 390, 0);
}

void TextAt(platform::Machine& m, int row, int col, std::string_view text) {
  m.Locate(row, col);
  m.PrintText(text);
}

// Answer n: colours down to black, then the text screen with one line left
// on it, and the program's normal end.
[[noreturn]] void Farewell(GameState& g, platform::Machine& m) {
  effects::PaletteFade(g, m);
  m.SetScreenMode(platform::ModeText80x25);
  m.ClearScreen();
  m.PrintText(kFarewell);
  m.EndProgram();
}

}  // namespace

Screen MenuScreen(GameState& g, platform::Machine& m) {
  m.ClearScreen();
  m.SetColor(10);
  DrawFrame(m);

  TextAt(m, 7, 15, "ABOUT GAME:");
  Pause(g, m);
  m.SetColor(7);
  TextAt(m, 8, 12, "That Game is Betta Version 1.0");
  Pause(g, m);
  TextAt(m, 9, 15, "To new more about game, send mail to");
  m.SetColor(11);
  TextAt(m, 9, 52, kContactAddress);
  m.SetColor(7);
  Pause(g, m);
  m.SetColor(2);
  TextAt(m, 10, 12, "---------------------------------------------------------");
  Pause(g, m);
  m.SetColor(7);
  TextAt(m, 11, 12, "To Move the Lander use Left and Right Keys");
  Pause(g, m);
  TextAt(m, 12, 12, "To PowerUP = Press ArrayKeyUP");
  Pause(g, m);
  TextAt(m, 13, 12, "To Exit Game Press = Esc");
  Pause(g, m);

  // Any answer but y or n is asked again at the same place, over whatever
  // the last answer left there; the lines above are not drawn again.
  for (;;) {
    m.SetColor(3);
    TextAt(m, 15, 12, "Continue ? Choose Y or N:");
    m.Locate(15, 37);
    g.answer = m.InputLine();
    const std::string answer = platform::ToUpper(g.answer);
    if (answer == platform::ToUpper("y")) return Screen::Story;
    if (answer == platform::ToUpper("n")) Farewell(g, m);
  }
}

Screen StoryScreen(GameState& g, platform::Machine& m) {
  // Drawn over the menu without clearing: only the inside of the frame is blacked out.
  DrawFrame(m);

  m.SetColor(10);
  TextAt(m, 7, 15, "History:");
  Pause(g, m);
  m.SetColor(7);
  TextAt(m, 9, 12, "In Russia was Geting Secret document");
  Pause(g, m);
  TextAt(m, 10, 12, "In Document was secret information about 'PENTAGON'");
  Pause(g, m);
  TextAt(m, 11, 12, "This document was bring on error in your Lander");
  Pause(g, m);
  TextAt(m, 12, 12, "Save The Secret Document");
  Pause(g, m);
  TextAt(m, 13, 12, "Bring It On >>>>>>");
  Pause(g, m);

  m.SetColor(3);
  TextAt(m, 15, 12, "Press any Key to Start The GAME:");
  while (m.PollKey().empty()) {
  }

  // A new game: the cart back at the left edge, three lives, no wins. The
  // cart's direction, the credit and the thrust timer carry over.
  g.pad_x = 0;
  g.lives = 3;
  g.wins = 0;
  return Screen::NewRound;
}

}  // namespace game
