// The end of a descent: the soft-landing test, the landing message and the crash burst.
#include <cstdint>
#include <limits>

#include "flight/steps.h"

namespace flight {

using game::GameState;
using platform::Machine;

namespace {
constexpr float kGround = 300.0f;  // height of the reference point at the cart's top
constexpr int kCrashColour = 12;
}  // namespace

bool IsTouchdown(const GameState& g) {
  // The sums are only compared, so they are taken exactly, never rounded to
  // single precision: the windows are 300 < y < 302 and pad_x <= x <= pad_x + 40.
  const double y = g.lander_y;
  const double x = g.lander_x;
  const double pad = g.pad_x;
  return g.fall_speed < 1.0f && g.fall_speed >= -1.0f && y + 10.0 > 310.0 && y + 10.0 < 312.0 &&
         x >= pad && x <= pad + 40.0;
}

bool IsCrash(const GameState& g) { return g.lander_y >= kGround; }

void TouchdownSequence(GameState& g, Machine& m) {
  m.Beep();
  // The first pass shows the landing itself; each later one shows the
  // message a column further right on a black screen.
  for (g.landing_step = 0.0f; g.landing_step <= 29.0f; g.landing_step = g.landing_step + 1.0f) {
    m.CopyPage(1, 0);
    m.ClearScreen();
    m.Locate(15, platform::RoundToInt(1.0 + static_cast<double>(g.landing_step)));
    m.PrintText(kLandingMessage);
  }
  // The counter has no limit of its own; it stops at the largest 16-bit
  // value rather than turning negative.
  if (g.wins < std::numeric_limits<std::int16_t>::max()) g.wins = static_cast<std::int16_t>(g.wins + 1);
}

void WaitForAnyKey(Machine& m) {
  // Keys left over from the descent (a held arrow) end the wait at once.
  while (m.PollKey().empty()) {
  }
}

void CrashSequence(GameState& g, Machine& m) {
  // Centred on the reference point, drawn over the scene and shown by the
  // first frame of the next descent.
  for (g.blast_radius = 0.0f; g.blast_radius <= 30.0f; g.blast_radius = g.blast_radius + 1.0f) {
    m.DrawCircle(g.lander_x, g.lander_y, g.blast_radius, kCrashColour);
  }
  g.lives = static_cast<std::int16_t>(g.lives - 1);
}

}  // namespace flight
