// The frame stepper: a host that steps the game a frame at a time sees the headless program's pictures at the same asks, and a catch-up lands on the frame it was asked for.
#include "platform/host/frame_stepper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/session.h"
#include "platform/display/picture.h"
#include "support/ask_pictures.h"
#include "support/screens_check.h"

namespace {

using testing_support::AskWatcher;
using testing_support::SeenFrame;

struct NoShots : platform::ShotTaker {
  std::optional<std::string> PlayerShot() override { return std::nullopt; }
  void ReplayShot(const std::string&) override {}
};

// The recorded session played by a host that steps it frame by frame.
class SteppedRun {
 public:
  explicit SteppedRun(const platform::ReplayScript& script)
      : replay_(script), watcher_(replay_) {
    config_.keys = app::SessionConfig::Keys::kSource;
    config_.source = &watcher_;
    config_.shot_taker = &no_shots_;
    config_.console.out = nullptr;
    config_.realtime = true;
    session_ = std::make_unique<app::Session>(config_);
    session_->Start(stepper_);
    watcher_.Watch(session_->machine().screen());
    stepper_.Start([this](platform::Presenter&) { return session_->Play(); });
  }
  // The game ends before the session it plays in goes.
  ~SteppedRun() { stepper_.Stop(); }
  SteppedRun(const SteppedRun&) = delete;
  SteppedRun& operator=(const SteppedRun&) = delete;
  platform::FrameStepper& stepper() { return stepper_; }
  const AskWatcher& watcher() const { return watcher_; }
  // One frame, and what the host was shown in it.
  bool Step(std::vector<SeenFrame>* seen) {
    const bool running = stepper_.Step();
    if (running && seen)
      seen->push_back({stepper_.asks(), platform::PictureHash(session_->machine().screen()),
                       testing_support::WordsHash(stepper_.picture())});
    return running;
  }

 private:
  platform::ReplaySource replay_;
  AskWatcher watcher_;
  NoShots no_shots_;
  app::SessionConfig config_;
  platform::FrameStepper stepper_{60};
  std::unique_ptr<app::Session> session_;
};

platform::ReplayScript Session() { return platform::LoadReplay(std::string(LANDER_TEST_DATA) + "/session.replay"); }

class FrameStepperTest : public screens_check::InDataFolder {};

TEST_F(FrameStepperTest, StepsTheRecordedSessionWithTheHeadlessPicturesAtTheSameAsks) {
  const platform::ReplayScript script = Session();
  SteppedRun run(script);
  std::vector<SeenFrame> seen;
  while (run.Step(&seen)) {
    ASSERT_LT(seen.size(), 100000u) << "the session should have ended";
  }
  EXPECT_EQ(run.stepper().status(), 0);
  const auto at_asks = testing_support::FramesAtAsks(seen, run.watcher());
  std::vector<std::uint64_t> asks;
  for (const auto& [index, ask] : at_asks) asks.push_back(ask);
  const auto headless = testing_support::HeadlessPicturesAt(script, asks);
  std::size_t distinct = 0;
  std::size_t kept_up = 0;
  std::uint64_t last = 0;
  for (const auto& [index, ask] : at_asks) {
    const SeenFrame& frame = seen[index];
    ASSERT_TRUE(headless.count(ask)) << "ask " << ask;
    // Where the game changes the screen after a page copy and then waits
    // for a key, the pacer leaves the page copy up for that one tick, as it
    // does in the window: the screen as it stands goes up a frame later.
    if (frame.hash != headless.at(ask) && index + 1 < seen.size() && seen[index + 1].raw == frame.raw &&
        seen[index + 1].hash == headless.at(ask)) {
      ++kept_up;
      continue;
    }
    EXPECT_EQ(frame.hash, headless.at(ask)) << "the frame after ask " << frame.asks;
    if (frame.hash != last) ++distinct;
    last = frame.hash;
  }
  EXPECT_LE(kept_up, 4u);
  // The pauses and fades take frames of their own; the waits for a key and
  // the flight one a frame each, and those are the frames compared: the
  // title, the menu, the story, every frame of four descents, the score table.
  EXPECT_GT(seen.size(), 1732u);
  EXPECT_GT(at_asks.size(), 1000u);
  EXPECT_GT(distinct, 400u);
}

TEST_F(FrameStepperTest, CatchUpComesToTheFrameAskedForAndGoesOnAsBefore) {
  const platform::ReplayScript script = Session();
  SteppedRun first(script);
  std::vector<SeenFrame> before;
  // Into the menu's lines (a pause), the story and the first descent.
  for (const int frame : {150, 400, 700}) {
    while (before.size() < static_cast<std::size_t>(frame)) ASSERT_TRUE(first.Step(&before));
    const std::uint64_t asks = first.stepper().asks();
    const std::uint64_t since = first.stepper().frames_since_ask();
    SCOPED_TRACE("asks " + std::to_string(asks) + ", frames since " + std::to_string(since));
    std::vector<SeenFrame> after;
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(first.Step(&after));
    before.insert(before.end(), after.begin(), after.end());

    SteppedRun second(script);
    second.stepper().CatchUp(asks, since);
    std::vector<SeenFrame> again;
    ASSERT_TRUE(second.Step(nullptr));
    EXPECT_TRUE(second.stepper().caught_up());
    EXPECT_EQ(second.stepper().asks(), asks);
    EXPECT_EQ(testing_support::WordsHash(second.stepper().picture()), before[frame - 1].hash) << "frame " << frame;
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(second.Step(&again));
    for (int i = 0; i < 200; ++i) EXPECT_EQ(again[i].hash, after[i].hash) << "frame " << frame + 1 + i;
  }
}

TEST_F(FrameStepperTest, AGameStoppedBetweenFramesEndsWithStatusZero) {
  SteppedRun run(Session());
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(run.Step(nullptr));
  run.stepper().Stop();
  EXPECT_TRUE(run.stepper().Ended());
  EXPECT_EQ(run.stepper().status(), 0);
  EXPECT_FALSE(run.Step(nullptr));
}

TEST_F(FrameStepperTest, AWaitForAKeyAsksOnceAFrame) {
  // The title waits for a key that does not come.
  platform::ReplayScript none;
  none.events.push_back({1000000, platform::ReplayEvent::kEnd});
  SteppedRun run(none);
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(run.Step(nullptr));
  const std::uint64_t asks = run.stepper().asks();
  EXPECT_GT(asks, 0u);
  // A wait for a key asks once a frame.
  ASSERT_TRUE(run.Step(nullptr));
  EXPECT_EQ(run.stepper().asks(), asks + 1);
  EXPECT_EQ(run.stepper().frames(), 31u);
}

}  // namespace
