// Test support: the pictures of a run at its asks, to hold a host's frames against the headless program's.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/display/screen_state.h"
#include "platform/input/keyboard.h"
#include "platform/input/replay.h"

namespace testing_support {

// A hash of a picture as 0xAARRGGBB words (what a host is shown).
std::uint64_t WordsHash(const std::vector<std::uint32_t>& words);

// Passes every ask on to `inner` and notes, as each ask begins, the raw
// picture (PictureHash): where the screen at the end of a host's frame is
// that picture, nothing the monitor shows changed before the next ask.
class AskWatcher : public platform::KeySource {
 public:
  explicit AskWatcher(platform::KeySource& inner) : inner_(inner) {}
  // The screen of the run, once the run is built.
  void Watch(const platform::ScreenState& screen) { screen_ = &screen; }
  void OnAsk(platform::Keyboard& keyboard, platform::AskFor what) override;
  bool GivesLines() const override { return inner_.GivesLines(); }
  // The raw picture at the beginning of ask `ask` (counted from 1), if it came.
  std::optional<std::uint64_t> RawAt(std::uint64_t ask) const;

 private:
  platform::KeySource& inner_;
  const platform::ScreenState* screen_ = nullptr;
  std::vector<std::uint64_t> raw_;
  std::uint64_t last_changes_ = ~0ull;
  std::uint64_t last_raw_ = 0;
};

// One frame a host was shown: after how many asks it ended, the game's raw
// picture (PictureHash) as the frame ended, and the hash of the host's picture.
struct SeenFrame {
  std::uint64_t asks = 0;
  std::uint64_t raw = 0;
  std::uint64_t hash = 0;
};

// The headless program's pictures (WordsHash) at the beginning of each of
// `asks`, playing `script` from the title in the current folder.
std::map<std::uint64_t, std::uint64_t> HeadlessPicturesAt(const platform::ReplayScript& script,
                                                          const std::vector<std::uint64_t>& asks);

// The frames that ended with the game's picture as it stands at the
// beginning of the ask after them (nothing shown changed in between), each
// by its place in `frames` and with that ask's number.
std::vector<std::pair<std::size_t, std::uint64_t>> FramesAtAsks(const std::vector<SeenFrame>& frames,
                                                              const AskWatcher& watcher);

}  // namespace testing_support
