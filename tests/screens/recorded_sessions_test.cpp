// Recorded sessions replayed through the Session as the program plays them: the pictures at their shots against tests/data/pictures.tsv.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/display/picture.h"
#include "platform/host/headless_presenter.h"
#include "support/screens_check.h"

namespace {

// Replays recorded sessions through a headless app::Session and checks the pictures and results
// they produce. The table is read into a map of shot name to hash for each replay, and Play runs
// one replay with a Hasher as its shot taker and an Outcomes as its flight observer. Both fill up
// while the session plays, and Play copies their contents into a Played for the tests to check.
struct Row {
  std::string replay;
  std::string shot;
  std::uint64_t hash = 0;
};

// Fields are split at tabs, and anything after the third is ignored. The hash is read as
// hexadecimal, with or without 0x; a row without one makes stoull throw.
std::vector<Row> ReadTable() {
  std::vector<Row> rows;
  std::ifstream in(std::string(LANDER_TEST_DATA) + "/pictures.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Row row;
    std::string hash;
    std::getline(fields, row.replay, '\t');
    std::getline(fields, row.shot, '\t');
    std::getline(fields, hash, '\t');
    row.hash = std::stoull(hash, nullptr, 16);
    rows.push_back(row);
  }
  return rows;
}

// Hashes the picture at each of the replay's shots instead of writing it;
// a picture whose hash is not the table's is written where the test's files
// go, for a look.
class Hasher : public platform::ShotTaker {
 public:
  std::string replay;
  // Borrowed, like screen: both must be set before the first shot, since Take dereferences them
  // unchecked.
  const std::map<std::string, std::uint64_t>* expected = nullptr;
  const platform::ScreenState* screen = nullptr;
  std::map<std::string, std::uint64_t> taken;

  std::optional<std::string> PlayerShot() override { return std::nullopt; }
  void ReplayShot(const std::string& file) override { Take(file); }
  void Take(const std::string& name) {
    const std::uint64_t hash = platform::PictureHash(*screen);
    // Stored before the comparison, so shots that match, differ or have no row all reach the
    // caller. A name taken twice keeps its last hash.
    taken[name] = hash;
    const auto want = expected->find(name);
    if (want == expected->end() || want->second == hash) return;
    // For example, shot "end" of session.replay becomes session.replay-end.png.
    const std::string file = ::testing::TempDir() + replay + "-" + name + (name.ends_with(".png") ? "" : ".png");
    if (platform::WritePng(*screen, file)) ADD_FAILURE() << "the picture that differs: " << file;
  }
};

// Counts what the flight reports.
struct Outcomes : flight::FlightObserver {
  std::map<std::string, int> count;
  // The outcome's text is the key, and a new key starts at zero.
  void OnFrame(const game::GameState&, const char* outcome) override { ++count[outcome]; }
};

struct Played {
  int status = -1;
  std::map<std::string, std::uint64_t> taken;
  std::map<std::string, int> outcomes;
  game::GameState state;
  std::string console;
};

// Plays one recorded session headless, from the title, in the data folder.
Played Play(const std::string& replay, const std::map<std::string, std::uint64_t>& expected) {
  testing_support::MemoryFile console;
  Hasher hasher;
  hasher.replay = replay;
  hasher.expected = &expected;
  Outcomes outcomes;
  app::SessionConfig config;
  config.keys = app::SessionConfig::Keys::kReplay;
  config.replay = std::string(LANDER_TEST_DATA) + "/" + replay;
  config.shot_taker = &hasher;
  config.flight_observer = &outcomes;
  config.console = {console.file(), true, true};
  Played played;
  {
    platform::HeadlessPresenter presenter;
    app::Session session(config);
    int status = 0;
    // ASSERT_TRUE would not compile here because Play returns a value, so a failed Prepare is
    // recorded and the run goes on.
    EXPECT_TRUE(session.Prepare(&status)) << replay;
    session.Start(presenter);
    // The screen belongs to the session's machine, so it is hooked up once the session has started
    // and before Play can take a shot.
    hasher.screen = &session.machine().screen();
    played.status = session.Play();
    // One more picture under the fixed name "end", taken after play stops but while the session's
    // screen still exists.
    hasher.Take("end");
    // Copied out because the session is destroyed at the end of this block.
    played.state = session.state();
  }
  played.console = console.Text();
  played.taken = hasher.taken;
  played.outcomes = outcomes.count;
  return played;
}

class RecordedSessions : public screens_check::InDataFolder {};

TEST_F(RecordedSessions, EveryShotShowsThePictureInTheTable) {
  std::map<std::string, std::map<std::string, std::uint64_t>> by_replay;
  // If a replay and shot appear twice in the table, the later row wins.
  for (const Row& row : ReadTable()) by_replay[row.replay][row.shot] = row.hash;
  ASSERT_FALSE(by_replay.empty()) << "tests/data/pictures.tsv has no rows";
  for (const auto& [replay, expected] : by_replay) {
    const Played played = Play(replay, expected);
    EXPECT_EQ(played.status, 0) << replay;
    for (const auto& [name, hash] : expected) {
      const auto got = played.taken.find(name);
      // Fatal, because got is dereferenced next; the remaining replays are then not played.
      ASSERT_NE(got, played.taken.end()) << replay << ": " << name << " was never taken";
      EXPECT_EQ(got->second, hash) << replay << ": " << name << " is 0x" << std::hex << got->second;
    }
    // The reverse check: a picture without a row fails too, so each replay listed also needs a row
    // for "end".
    for (const auto& [name, hash] : played.taken) {
      EXPECT_TRUE(expected.count(name)) << replay << ": " << name << " has no row (0x" << std::hex << hash << ")";
    }
  }
}

// What tests/data/session.replay plays: a touchdown, three crashes, GAME
// OVER, a name in the table and the farewell, which ends it.
TEST_F(RecordedSessions, TheWholeSessionPlaysAGameToTheFarewell) {
  // With an empty map no picture is compared or written; only the results count.
  const Played played = Play("session.replay", {});
  EXPECT_EQ(played.status, 0);
  EXPECT_NE(played.console.find("Lander"), std::string::npos);
  // at() throws if an outcome was never reported, which also fails the test.
  EXPECT_EQ(played.outcomes.at("touchdown"), 1);
  EXPECT_EQ(played.outcomes.at("crash"), 3);
  EXPECT_EQ(played.outcomes.at("gameover"), 1);
  ASSERT_EQ(played.state.score_count, 1);
  // The stored name keeps its trailing blanks, so the expected text includes them.
  EXPECT_EQ(platform::FieldToText(played.state.score_table[0].name), "Ace                 ");
  EXPECT_EQ(played.state.score_table[0].wins, 1);
}

}  // namespace
