// Replays a recorded whole session and checks the pictures at its shots against known hashes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/display/picture.h"
#include "platform/input/replay.h"
#include "screens_check.h"

namespace {

// The raw-page hash of the picture at each shot of tests/data/session.replay,
// and of the text screen the farewell leaves ("end"). A change here means the
// session looks different: the test writes the pictures that differ as PNG
// files (it names them); look at them before taking new values.
const std::map<std::string, std::uint64_t> kExpected = {
    {"title.png", 0x6d391d5c9ea3becdull},     {"menu.png", 0x9047203e79ed10c2ull},
    {"story.png", 0xba6ef1dd5d04a312ull},     {"flight.png", 0x998b303b9c562e31ull},
    {"touchdown.png", 0x69746700afd5461aull}, {"crash.png", 0x6d290a7de1267b99ull},
    {"gameover.png", 0x9c4115a695e71ea9ull},  {"name.png", 0x72385c3a70aafcf7ull},
    {"table.png", 0x2971bad7a49db11eull},     {"farewell_typed.png", 0xdaa28fbe9d8f9cd7ull},
    {"end", 0x38ec5c4b4a1a2e1full},
};

struct Shot {
  std::uint64_t ask;  // the ask of the keyboard it is taken at, counted from 1
  std::string name;
};

// Takes the shots out of the replay, so that no files are written, and notes
// the ask each would be taken at. A shot uses no ask of its own: the event
// after it counts its gap from the shot's ask on.
std::vector<Shot> TakeOutShots(platform::ReplayScript& script) {
  std::vector<Shot> shots;
  std::vector<platform::ReplayEvent> keys;
  std::uint64_t at = 0;
  bool shared = false;
  std::uint64_t carried = 0;
  for (const auto& e : script.events) {
    at = shared ? at + e.gap : at + e.gap + 1;
    if (e.kind == platform::ReplayEvent::kShot) {
      shots.push_back({at, script.shots[e.shot]});
      carried += e.gap;
      shared = true;
      continue;
    }
    platform::ReplayEvent moved = e;
    moved.gap += carried;
    keys.push_back(moved);
    carried = 0;
    shared = false;
  }
  if (shared) {
    platform::ReplayEvent end;
    end.kind = platform::ReplayEvent::kEnd;
    end.gap = carried;
    keys.push_back(end);
  }
  script.events = std::move(keys);
  return shots;
}

// Hands every ask to the replay's feeder and hashes the picture at the
// shots; a picture that differs from the table is written as a PNG file.
class Shooter : public platform::KeyFeeder {
 public:
  Shooter(platform::KeyFeeder& inner, const platform::ScreenState& screen, std::vector<Shot> shots)
      : inner_(inner), screen_(screen), shots_(std::move(shots)) {}
  void OnAsk(platform::Keyboard& keyboard) override {
    ++asks_;
    while (next_ < shots_.size() && shots_[next_].ask == asks_) {
      Take(shots_[next_].name);
      ++next_;
    }
    inner_.OnAsk(keyboard);
  }
  void Take(const std::string& name) {
    const std::uint64_t hash = platform::PictureHash(screen_);
    taken_[name] = hash;
    const auto want = kExpected.find(name);
    if (want != kExpected.end() && want->second == hash) return;
    const std::string file = ::testing::TempDir() + "session-" + name + (name.ends_with(".png") ? "" : ".png");
    if (platform::WritePng(screen_, file)) differing_.push_back(file);
  }
  std::map<std::string, std::uint64_t> taken_;
  std::vector<std::string> differing_;  // the PNG files written

 private:
  platform::KeyFeeder& inner_;
  const platform::ScreenState& screen_;
  std::vector<Shot> shots_;
  std::size_t next_ = 0;
  std::uint64_t asks_ = 0;
};

class SessionTest : public screens_check::InDataFolder {};

TEST_F(SessionTest, RecordedSessionShowsTheSamePicturesAndEndsWithTheFarewell) {
  platform::ReplayScript script = platform::LoadReplay(std::string(LANDER_TEST_DATA) + "/session.replay");
  std::vector<Shot> shots = TakeOutShots(script);
  ASSERT_EQ(shots.size() + 1, kExpected.size());

  game::GameState g;
  testing_support::TestMachine tm;
  platform::ReplayFeeder replay(std::move(script), tm.m().screen);
  Shooter shooter(replay, tm.m().screen, shots);
  tm.m().keyboard.SetFeeder(&shooter);
  screens_check::FlightLog log;
  const auto out = screens_check::RunGame(g, tm, &log);
  shooter.Take("end");

  EXPECT_EQ(out.status, 0);
  EXPECT_FALSE(out.error);
  // The farewell ended the program, not the end of the replay.
  EXPECT_TRUE(replay.Done());
  EXPECT_EQ(tm.m().screen.mode, platform::ModeText80x25);
  EXPECT_NE(tm.ConsoleText().find("Lander"), std::string::npos);

  EXPECT_EQ(log.Count("touchdown"), 1);
  EXPECT_EQ(log.Count("crash"), 3);
  EXPECT_EQ(log.Count("gameover"), 1);
  ASSERT_EQ(g.score_count, 1);
  EXPECT_EQ(platform::FieldToText(g.score_table[0].name), "Ace                 ");
  EXPECT_EQ(g.score_table[0].wins, 1);

  for (const auto& [name, hash] : kExpected) {
    ASSERT_TRUE(shooter.taken_.count(name)) << name << " was never taken";
    EXPECT_EQ(shooter.taken_[name], hash) << name << ": 0x" << std::hex << shooter.taken_[name];
  }
  for (const auto& file : shooter.differing_) ADD_FAILURE() << "the picture that differs: " << file;
}

}  // namespace
