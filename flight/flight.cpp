// One descent: its start, the frame loop in its fixed order, thrust, gravity and the controls.
#include "flight/flight.h"

#include <cstdint>

#include "effects/fade.h"
#include "flight/steps.h"

namespace flight {

using game::GameState;
using game::Screen;

namespace {

constexpr float kGravity = 0.1f;
constexpr float kThrust = -0.1f;
constexpr float kSpeedCap = 1.8f;
constexpr float kCappedSpeed = 2.0f;
constexpr float kThrustFrames = 60.0f;
constexpr float kGravityReturns = 30.0f;
constexpr float kCeiling = 25.0f;
constexpr std::int16_t kSideStep = 5;

void Report(flight::FlightObserver* observer, const GameState& g, const char* outcome) {
  if (observer) observer->OnFrame(g, outcome);
}

}  // namespace

void ThrustAndGravity(GameState& g) {
  g.thrust_timer = g.thrust_timer - 1.0f;
  if (g.thrust_timer <= 0.0f) {
    // Full gravity, with the cap: from about 1.7 the speed jumps straight to 2.
    g.fall_speed = g.fall_speed + kGravity;
    if (g.fall_speed >= kSpeedCap) g.fall_speed = kCappedSpeed;
    g.thrust_timer = -1.0f;
  } else if (g.thrust_timer < kGravityReturns) {
    // The second half of a burst lets gravity back in without the cap, so a
    // long burst can end faster than the capped speed.
    g.fall_speed = g.fall_speed + kGravity;
  }
}

void Fall(GameState& g) { g.lander_y = g.lander_y + g.fall_speed; }

bool ApplyKey(GameState& g) {
  if (g.last_key == kKeyUp) {
    g.fall_speed = g.fall_speed + kThrust;
    g.thrust_timer = kThrustFrames;
  } else if (g.last_key == kKeyRight) {
    // The column is a 16-bit value: thousands of steps one way wrap it round.
    g.lander_x = static_cast<std::int16_t>(g.lander_x + kSideStep);
  } else if (g.last_key == kKeyLeft) {
    g.lander_x = static_cast<std::int16_t>(g.lander_x - kSideStep);
  } else if (g.last_key == kKeyEsc) {
    return true;
  }
  return false;
}

void Ceiling(GameState& g) {
  // The speed is kept: a lander pressed against the top stays there until
  // gravity has turned its speed positive again.
  if (g.lander_y <= kCeiling) g.lander_y = kCeiling;
}

Screen NewRound(GameState& g, platform::Machine& m, flight::FlightObserver* observer) {
  // Only the first descent of a game really switches; later ones find the
  // mode in force and leave the hidden page (crash or landing picture) alone.
  m.SetScreenMode(platform::Mode640x350, 1, 0);
  g.lander_x = platform::RoundToInt(static_cast<double>(m.Random()) * 600.0);
  g.fall_speed = 0.0f;
  g.lander_y = 30.0f;
  if (observer) observer->OnNewRound(g);
  return Screen::Flight;
}

Screen FlightFrame(GameState& g, platform::Machine& m, flight::FlightObserver* observer) {
  // Show what the last pass drew; the page copy is where the frame is paced.
  m.CopyPage(1, 0);
  m.ClearScreen();
  g.last_key = m.PollKey();
  DrawStatusBar(g, m);
  MoveAndPrintCredit(g, m);

  if (g.lives == 0) {
    Report(observer, g, "gameover");
    return Screen::GameOver;
  }

  ThrustAndGravity(g);
  Fall(g);
  if (ApplyKey(g)) {
    effects::PaletteFade(g, m);
    m.SetScreenMode(platform::Mode640x480);
    Report(observer, g, "esc");
    return Screen::Menu;
  }

  DrawStars(g, m);
  Ceiling(g);
  DrawLander(g, m);
  MoveCart(g);
  DrawCart(g, m);

  if (IsTouchdown(g)) {
    TouchdownSequence(g, m);
    // Reported before the key wait, which changes nothing in the state, so
    // the landing is on record even when the input ends during the wait.
    Report(observer, g, "touchdown");
    WaitForAnyKey(m);
    return Screen::NewRound;
  }
  if (IsCrash(g)) {
    CrashSequence(g, m);
    Report(observer, g, "crash");
    return Screen::NewRound;
  }
  Report(observer, g, "fly");
  return Screen::Flight;
}

}  // namespace flight
