// Test support: the pictures of a run at its asks.
#include "support/ask_pictures.h"

#include <algorithm>
#include <set>

#include "app/session.h"
#include "platform/display/picture.h"
#include "platform/host/headless_presenter.h"

namespace testing_support {

// Ties two runs together through the number of the ask, counted from 1. AskWatcher sits in front
// of a run's key source and stores one raw picture hash per ask, while HeadlessPicturesAt replays
// a script in a session of its own and hashes the converted picture at chosen asks. FramesAtAsks
// then picks the frames whose raw picture still stood at the next ask, which gives the ask numbers
// at which the two can be compared.
std::uint64_t WordsHash(const std::vector<std::uint32_t>& words) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint32_t w : words) {
    hash ^= w & 0xFFFFFFu;  // the colour; alpha is always opaque
    hash *= 1099511628211ull;
  }
  return hash;
}

void AskWatcher::OnAsk(platform::Keyboard& keyboard, platform::AskFor what) {
  // Hashing is skipped while the change count stands still. Until Watch is called the entry is 0,
  // but it is still stored, so that ask n stays at raw_[n - 1].
  if (screen_ && screen_->changes != last_changes_) {
    last_raw_ = platform::PictureHash(*screen_);
    last_changes_ = screen_->changes;
  }
  raw_.push_back(last_raw_);
  inner_.OnAsk(keyboard, what);
}

std::optional<std::uint64_t> AskWatcher::RawAt(std::uint64_t ask) const {
  if (ask == 0 || ask > raw_.size()) return std::nullopt;
  return raw_[ask - 1];
}

namespace {

struct NoShots : platform::ShotTaker {
  std::optional<std::string> PlayerShot() override { return std::nullopt; }
  void ReplayShot(const std::string&) override {}
};

// Hashes the picture at the beginning of the asks wanted.
class PictureTaker : public platform::KeySource {
 public:
  PictureTaker(platform::KeySource& inner, std::set<std::uint64_t> wanted) : inner_(inner), wanted_(std::move(wanted)) {}
  void OnAsk(platform::Keyboard& keyboard, platform::AskFor what) override {
    // Counted before the lookup, so the first ask is 1 and a wanted 0 never matches.
    ++ask_;
    if (wanted_.count(ask_)) {
      // The screen changes between asks only by the game's drawing: a
      // picture converted once serves every ask until the next change.
      if (!last_ || screen->changes != last_changes_) {
        platform::ToRgba(*screen, words_);
        last_ = WordsHash(words_);
        last_changes_ = screen->changes;
      }
      pictures[ask_] = *last_;
    }
    inner_.OnAsk(keyboard, what);
  }
  const platform::ScreenState* screen = nullptr;
  std::map<std::uint64_t, std::uint64_t> pictures;

 private:
  platform::KeySource& inner_;
  std::set<std::uint64_t> wanted_;
  std::uint64_t ask_ = 0;
  // Empty until the first conversion: last_changes_ starts at 0, which the screen's own count may
  // equal.
  std::optional<std::uint64_t> last_;
  std::uint64_t last_changes_ = 0;
  std::vector<std::uint32_t> words_;
};

}  // namespace

std::map<std::uint64_t, std::uint64_t> HeadlessPicturesAt(const platform::ReplayScript& script,
                                                          const std::vector<std::uint64_t>& asks) {
  // The asks after the last key find none, as the run had them.
  platform::ReplayScript played = script;
  platform::ReplayEvent end;
  end.kind = platform::ReplayEvent::kEnd;
  // The gap counts from the last key, so the largest wanted ask is enough wherever that key falls:
  // for asks 3 and 40 it is 40.
  end.gap = asks.empty() ? 0 : *std::max_element(asks.begin(), asks.end());
  played.events.push_back(end);
  platform::ReplaySource replay(std::move(played));
  PictureTaker taker(replay, std::set<std::uint64_t>(asks.begin(), asks.end()));
  NoShots no_shots;
  app::SessionConfig config;
  config.keys = app::SessionConfig::Keys::kSource;
  config.source = &taker;
  config.shot_taker = &no_shots;
  config.console.out = nullptr;
  app::Session session(config);
  platform::HeadlessPresenter headless;
  session.Start(headless);
  // The screen belongs to the session, so the taker gets it only now; it is dereferenced unchecked
  // at the first wanted ask.
  taker.screen = &session.machine().screen();
  session.Play();
  return taker.pictures;
}

std::vector<std::pair<std::size_t, std::uint64_t>> FramesAtAsks(const std::vector<SeenFrame>& frames,
                                                                const AskWatcher& watcher) {
  std::vector<std::pair<std::size_t, std::uint64_t>> out;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // A frame that ended after 7 asks is held against ask 8. If the run had no ask 8, RawAt gives
    // nothing and the frame is left out.
    const auto raw = watcher.RawAt(frames[i].asks + 1);
    if (raw && *raw == frames[i].raw) out.push_back({i, frames[i].asks + 1});
  }
  return out;
}

}  // namespace testing_support
