// The steps of a flight frame, one function each, so they can be run and checked alone.
#pragma once

#include <string>

#include "state/state.h"
#include "platform/machine/machine.h"

namespace flight {

// The key texts a frame acts on: extended keys are code 0 and the scan code.
inline const std::string kKeyUp = platform::keys::Ext(platform::keys::kUp);
inline const std::string kKeyRight = platform::keys::Ext(platform::keys::kRight);
inline const std::string kKeyLeft = platform::keys::Ext(platform::keys::kLeft);
inline const std::string kKeyEsc = platform::keys::Char(platform::keys::kEsc);

// The scrolling credit of the status bar: exactly 19 characters, the width
// the bar was laid out for.
inline constexpr char kCreditLine[] = "Lander by the team ";
static_assert(sizeof(kCreditLine) - 1 == 19);

inline constexpr char kLandingMessage[] = "You Land The Lander";

// Physics: the thrust count-down with gravity and its cap.
void ThrustAndGravity(game::GameState& g);
// The fall by this frame's speed.
void Fall(game::GameState& g);
// Up, Right and Left; true when the key is Esc (the caller leaves the frame).
bool ApplyKey(game::GameState& g);
// Holds the lander below the status bar.
void Ceiling(game::GameState& g);

// Scene drawing on the hidden page.
void DrawStatusBar(const game::GameState& g, platform::Machine& m);
void MoveAndPrintCredit(game::GameState& g, platform::Machine& m);
void DrawStars(game::GameState& g, platform::Machine& m);
void DrawLander(const game::GameState& g, platform::Machine& m);
void MoveCart(game::GameState& g);
void DrawCart(const game::GameState& g, platform::Machine& m);

// Landing and crash.
bool IsTouchdown(const game::GameState& g);
bool IsCrash(const game::GameState& g);
// The beep and the sliding message, then the win; the key wait is separate so
// the frame can be reported before the game waits for the player.
void TouchdownSequence(game::GameState& g, platform::Machine& m);
void WaitForAnyKey(platform::Machine& m);
void CrashSequence(game::GameState& g, platform::Machine& m);

}  // namespace flight
