// A libretro state: the run's record (its keys with their asks) and where the run stood, in a block of fixed size.
//
// A state holds no picture and no memory of the game: the game is a pure
// function of the keys it read and the order it asked for them, so the keys
// with the empty asks between them (a replay, in the replay format), the
// number of asks made and the frames since the last of them bring the run
// back exactly. Loading replays the keys at full speed and goes on live.
//
// The block: the line "lander-state 1", the line "asks N", the line
// "frames D", the line "letter L" when the joypad had typed a letter at a
// line (its place among the letters), then the record as a replay file,
// then zero bytes to the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/input/keyboard.h"
#include "platform/input/replay.h"
#include "platform/input/replay_then_live.h"

namespace platform::libretro {

// The size of every state: about two hours of play, in keys.
inline constexpr std::size_t kStateSize = std::size_t{1} << 20;

// Keeps the run's record in memory as it is played: every key taken with
// the empty asks before it.
class RunRecord : public AskObserver {
 public:
  void OnAsk(const std::optional<KeyEvent>& taken) override;
  const ReplayScript& script() const { return script_; }
  std::uint64_t asks() const { return asks_; }

 private:
  ReplayScript script_;
  std::uint64_t asks_ = 0;
  std::uint64_t gap_ = 0;
};

// The keys of a loaded state: its record replayed, then the frontend's keys
// (ReplayThenLive). Played by the frame stepper's catch-up, which hands no
// frame to the frontend and converts no picture on the way, the game keeps
// its own time in frames meanwhile instead of the pacer's "nothing waits":
// so the catch-up comes to the very frame the state was saved at, in the
// middle of a pause as well, with the pacer as it stood there, and the
// frames after the load are those after the save.
class StateKeys : public KeySource {
 public:
  explicit StateKeys(ReplayScript kept) : kept_(std::move(kept)) {}
  void OnAsk(Keyboard& keyboard, AskFor what) override { kept_.OnAsk(keyboard, what); }

 private:
  ReplayThenLive kept_;
};

// Where a run stood: its keys, its asks and the frames since the last ask.
struct RunState {
  ReplayScript script;
  std::uint64_t asks = 0;
  std::uint64_t frames_since_ask = 0;
  std::optional<int> pad_letter;
};

// Writes the state into `size` bytes at `out`; false when it does not fit.
bool WriteState(const ReplayScript& script, std::uint64_t asks, std::uint64_t frames_since_ask,
                std::optional<int> pad_letter, void* out, std::size_t size);
// Reads a state; nothing for bytes that are not one (or whose record asks
// more than its asks).
std::optional<RunState> ReadState(const void* in, std::size_t size);

}  // namespace platform::libretro
