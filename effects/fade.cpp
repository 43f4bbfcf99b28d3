// The fade of every colour register to black, one 6-bit step per pass.
#include "effects/fade.h"

namespace effects {

void PaletteFade(game::GameState& g, platform::Machine& m) {
  using platform::RoundToInt;
  // 66 passes: three more than the 63 steps that take any component to 0,
  // so the last passes find everything black and only take their time.
  for (g.fade_pass = 0.0f; g.fade_pass <= 65.0f; g.fade_pass = g.fade_pass + 1.0f) {
    // All 256 registers, not only the 16 the game's colours show through.
    for (g.dac_index = 0.0f; g.dac_index <= 255.0f; g.dac_index = g.dac_index + 1.0f) {
      const platform::Rgb6 c = m.ReadColorRegister(RoundToInt(g.dac_index));
      g.dac_red = c.r;
      g.dac_green = c.g;
      g.dac_blue = c.b;
      if (g.dac_red > 0.0f) g.dac_red = g.dac_red + (-1.0f);
      if (g.dac_green > 0.0f) g.dac_green = g.dac_green + (-1.0f);
      if (g.dac_blue > 0.0f) g.dac_blue = g.dac_blue + (-1.0f);
      m.WriteColorRegister(RoundToInt(g.dac_index), RoundToInt(g.dac_red), RoundToInt(g.dac_green),
                           RoundToInt(g.dac_blue));
    }
    // The pass's colours are shown before its pause; the 10,000 empty
    // counts of the pause are the pacer's time, so the counter is left where
    // the count would leave it.
    m.FadePass();
    g.fade_delay = 10001.0f;
  }
}

}  // namespace effects
