// The flight scene: status bar, scrolling credit, stars, lander and the rolling cart.
#include <cstdint>
#include <string>

#include "flight/steps.h"

namespace flight {

using game::GameState;
using platform::Machine;

namespace {

// Colour numbers of the scene.
constexpr int kBarColour = 3;
constexpr int kCartOutline = 7;
constexpr int kBodyColour = 10;
constexpr int kLegColour = 12;
constexpr int kCartColour = 12;
constexpr int kCreditColour = 14;
constexpr int kWhite = 15;

constexpr float kCreditStep = 0.1f;
constexpr float kCreditTop = 10.0f;
constexpr float kCartStep = 0.7f;
constexpr float kCartTurn = 610.0f;
constexpr float kCartWidth = 40.0f;

// x offsets from the lander's reference point are 16-bit sums, as the column is.
double ColumnPlus(std::int16_t x, int offset) { return static_cast<std::int16_t>(x + offset); }
// y offsets and the cart's corners are single-precision sums, which the
// screen then rounds to whole pixels.
double FloatPlus(float v, float offset) {
  const float sum = v + offset;
  return sum;
}

}  // namespace

void DrawStatusBar(const GameState& g, Machine& m) {
  m.DrawBox(0, 0, 630, 20, kBarColour);
  m.Locate(2, 5);
  m.PrintText(platform::Join(" Lives: ", platform::IntToText(g.lives)));
  m.Locate(2, 20);
  m.PrintText(platform::Join(" Wins: ", platform::IntToText(g.wins)));
}

void MoveAndPrintCredit(GameState& g, Machine& m) {
  if (g.credit_dir == 1.0f) g.credit_col = g.credit_col + kCreditStep;
  if (g.credit_dir == 0.0f) g.credit_col = g.credit_col + (-kCreditStep);
  if (g.credit_col <= 0.0f) g.credit_dir = 1.0f;
  if (g.credit_col >= kCreditTop) g.credit_dir = 0.0f;
  m.SetColor(kCreditColour);
  m.Locate(2, platform::RoundToInt(40.0 + static_cast<double>(g.credit_col)));
  m.PrintText(kCreditLine);
  // The lives and wins texts of the next frame and the cart's wheels are
  // drawn in the foreground colour: white.
  m.SetColor(kWhite);
}

void DrawStars(GameState& g, Machine& m) {
  for (g.star_index = 0.0f; g.star_index <= 5.0f; g.star_index = g.star_index + 1.0f) {
    // x draws its random value before y; each coordinate is rounded to
    // single precision once, from the exact product and sum.
    const float x = static_cast<float>(static_cast<double>(m.Random()) * 627.0 + g.star_index);
    const float y = static_cast<float>(static_cast<double>(m.Random()) * 427.0 + 50.0);
    m.PlotPoint(x, y, kWhite);
  }
}

void DrawLander(const GameState& g, Machine& m) {
  // The reference point is the top of the right leg; the body sits up and
  // to the left of it.
  m.DrawCircle(ColumnPlus(g.lander_x, -3), FloatPlus(g.lander_y, -3.0f), 6.0f, kBodyColour);
  m.DrawLine(ColumnPlus(g.lander_x, -6), FloatPlus(g.lander_y, 1.0f), ColumnPlus(g.lander_x, -10), FloatPlus(g.lander_y, 10.0f),
             kLegColour);
  m.DrawLine(g.lander_x, FloatPlus(g.lander_y, 1.0f), ColumnPlus(g.lander_x, 5), FloatPlus(g.lander_y, 10.0f), kLegColour);
}

void MoveCart(GameState& g) {
  if (g.pad_dir == 0.0f) g.pad_x = g.pad_x + kCartStep;
  if (g.pad_dir == 1.0f) g.pad_x = g.pad_x + (-kCartStep);
  if (g.pad_x >= kCartTurn) g.pad_dir = 1.0f;
  if (g.pad_x <= 0.0f) g.pad_dir = 0.0f;
}

void DrawCart(const GameState& g, Machine& m) {
  const float right = g.pad_x + kCartWidth;
  m.FillBox(g.pad_x, 310, right, 320, kCartColour);
  m.DrawBox(g.pad_x, 310, right, 320, kCartOutline);
  // The wheels take the foreground colour the credit left behind.
  m.DrawCircle(FloatPlus(g.pad_x, 5.0f), 325, 5.0f);
  m.DrawCircle(FloatPlus(g.pad_x, 35.0f), 325, 5.0f);
}

}  // namespace flight
