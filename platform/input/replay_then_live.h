// A run that comes back: the keys of a kept record at their asks, as fast as the game goes and shown to nobody, then the live keys.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/input/keyboard.h"
#include "platform/input/replay.h"

namespace platform {

// Plays a kept record of a run (the keys the game read, at the asks it read
// them) and then hands the keyboard to the player. The game is deterministic,
// so the record alone brings back every variable, the random sequence, the
// score table and the screen exactly as they were.
//
// While it catches up, CatchingUp() is true: the pacer then never waits and
// shows nothing, as in a timedemo, and keys pushed meanwhile (the window's)
// are dropped, so that only the kept keys count. The record's end event, or
// the end of its events when it has none, is where the player left: that ask
// is the first live one. At its start the source drops what was typed during
// the catch-up, calls the hand-over hook (the presenter side puts up the
// picture the player left there) and gives the ask to `live`.
//
// The pictures the record names were taken when the run was played, and are
// not taken again.
class ReplayThenLive : public KeySource {
 public:
  // `live`: the keys after the catch-up; nullptr for the keys the presenter
  // pushes (the window's, the page's). It must outlive this source.
  explicit ReplayThenLive(ReplayScript kept, KeySource* live = nullptr);

  void OnAsk(Keyboard& keyboard, AskFor what) override;
  bool GivesLines() const override { return !catching_up_ && live_ && live_->GivesLines(); }
  bool CatchingUp() const override { return catching_up_; }

  // Called once, inside the first live ask, before it looks at any key.
  void WhenLive(std::function<void()> hook) { when_live_ = std::move(hook); }

  // The asks the kept record takes before the hand-over, and how many of
  // them are played so far (for a progress bar).
  std::uint64_t KeptAsks() const { return kept_asks_; }
  std::uint64_t AsksPlayed() const { return played_; }

 private:
  void GoLive(Keyboard& keyboard, AskFor what);

  ReplayScript kept_;
  KeySource* live_;
  std::function<void()> when_live_;
  std::uint64_t kept_asks_ = 0;
  std::uint64_t played_ = 0;
  std::size_t next_ = 0;
  std::uint64_t waited_ = 0;
  bool catching_up_ = true;
};

// The asks a record takes before it ends or its events run out: the asks of
// its keys and the empty asks between and before them. A record made while
// the game went on ends with an end event at the ask the game was at.
std::uint64_t AsksBeforeEnd(const ReplayScript& script);

}  // namespace platform
