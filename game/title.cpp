// The title screen: grey stars, the lines of LOGO.DIZ, and a wait for any key.
#include "game/text_screens.h"

namespace game {

Screen TitleScreen(GameState& g, platform::Machine& m) {
  // No file is open at start; closing first makes the screen safe to rerun.
  m.CloseFile(1);
  m.ClearScreen();
  m.SetScreenMode(platform::Mode640x480);

  // 501 stars over the full width and the upper 460 rows. Each product is a
  // single-precision value handed to PlotPoint as it is; the star at x 640
  // falls off the right edge and is simply not drawn.
  for (g.loop_index = 0; g.loop_index <= 500; g.loop_index = g.loop_index + 1.0f) {
    const float x = m.Random() * 640.0f;
    const float y = m.Random() * 460.0f;
    m.PlotPoint(x, y, 7);
  }

  // Line k of the title file goes to row 10 + k, column 20, in cyan. The
  // cursor is placed before the line is read, so a 21st line stops the
  // program at Locate before anything of it is read.
  m.SetColor(3);
  m.OpenTextFile("LOGO.DIZ");
  while (m.AtEndOfFile() == 0) {
    g.lives = static_cast<std::int16_t>(g.lives + 1);
    m.Locate(g.lives + 10, 20);
    g.logo_line = m.ReadLine();
    m.PrintText(g.logo_line);
  }
  g.lives = 0;
  m.CloseFile(1);

  // Any key, ordinary or extended, ends the wait; it is thrown away.
  while (m.PollKey().empty()) {
  }
  return Screen::Menu;
}

}  // namespace game
