// Tests of the kept run: what a killed game may have left is read back to the last whole line, another game's or version's is refused, and the keeper keeps, replaces and forgets at the right moments.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/kept_run.h"
#include "platform/input/replay_then_live.h"
#include "platform/system/system.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using platform::KeyEvent;
using platform::ReplayEvent;

// The two opening lines that the keeper tests and most read cases build on. The 9.9 here must stay
// equal to ReadKept's default version and to the version the keepers below are given, or these
// runs are refused as another version's.
const std::string kHead = "lander-replay 1\n# kept by lander 9.9\n";

// The keys of a script by their replay names, and the ask its end is at.
struct Read {
  // One entry per key, its gap and then its name: "3 Up" is three asks that found no key, then the
  // ask that got Up.
  std::vector<std::string> keys;
  std::uint64_t left_at = 0;
  // Empty unless the run was refused; a case that expects a good run checks this first.
  std::string error;
};
// Parses the bytes as a kept run and turns a ReplayError into text, so that one table loop can go
// through good and refused runs alike.
Read ReadKept(const std::string& bytes, const std::string& version = "9.9") {
  Read r;
  try {
    const platform::ReplayScript s = platform::ParseKeptRun(bytes, "run.replay", version);
    for (const ReplayEvent& e : s.events) {
      if (e.kind == ReplayEvent::kKey) r.keys.push_back(std::to_string(e.gap) + " " + *platform::KeyName(e.Key()));
    }
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void; the test below it
    // therefore has to guard back() on an empty script.
    EXPECT_FALSE(s.events.empty());
    if (!s.events.empty()) {
      EXPECT_EQ(s.events.back().kind, ReplayEvent::kEnd);
    }
    r.left_at = platform::AsksBeforeEnd(s);
  } catch (const platform::ReplayError& e) {
    r.error = e.what();
  }
  return r;
}

// Each key costs its gap plus the ask that delivers it, so "3 key Up" and "0 key y" end at 3+1+0+1
// = 5. A mark gives the total count so far, and a later key counts on from it: mark 40, then gap
// 50 and the key, ends at 3+1+50+1 = 55, because the gap runs from the previous key and not from
// the mark. An end line adds its own gap: 3+1+2 = 6.
TEST(KeptRunRead, WhatAKilledGameLeftIsReadToItsLastWholeLine) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> keys;
    std::uint64_t left_at;
  };
  const Case cases[] = {
      {"keys only: left at the last key", kHead + "3 key Up\n0 key \"y\"\n", {"3 Up", "0 \"y\""}, 5},
      {"a mark after the keys", kHead + "3 key Up\n# asks 40\n", {"3 Up"}, 40},
      {"the last mark counts", kHead + "3 key Up\n# asks 40\n# asks 90\n", {"3 Up"}, 90},
      {"a key after a mark", kHead + "3 key Up\n# asks 40\n50 key Left\n", {"3 Up", "50 Left"}, 55},
      // F1 cut from F10 would be another key; a mark cut short another ask.
      {"a key cut in its writing", kHead + "3 key Up\n0 key F1", {"3 Up"}, 4},
      {"a mark cut in its writing", kHead + "3 key Up\n# asks 4", {"3 Up"}, 4},
      {"nothing but the head", kHead, {}, 0},
      {"an end in it: the keys up to it", kHead + "3 key Up\n2 end\n0 key Left\n", {"3 Up"}, 6},
      {"a mark before the keys' own asks is no step back", kHead + "# asks 2\n30 key Up\n", {"30 Up"}, 31},
      {"lines of Windows", "lander-replay 1\r\n# kept by lander 9.9\r\n3 key Up\r\n# asks 9\r\n", {"3 Up"}, 9},
  };
  for (const Case& c : cases) {
    const Read r = ReadKept(c.bytes);
    EXPECT_EQ(r.error, "") << c.what;
    EXPECT_EQ(r.keys, c.keys) << c.what;
    EXPECT_EQ(r.left_at, c.left_at) << c.what;
  }
}

// Only a part of the message is looked for, so the wording around it may change. A run wrongly
// accepted leaves the error empty and fails here too.
TEST(KeptRunRead, ARunOfAnotherGameOrVersionOrNoRecordIsRefusedWithWhy) {
  struct Case {
    std::string bytes;
    const char* said;
  };
  const Case cases[] = {
      {"lander-replay 1\n# kept by lander 1.0\n3 key Up\n", "kept by lander 1.0, and this is lander 9.9"},
      {"lander-replay 1\n3 key Up\n", "not a run kept by this game"},
      {"lander-replay 2\n# kept by lander 9.9\n", "version \"2\" is not known"},
      {"\x89PNG\r\n\x1a\n", "not a replay file"},
      {"", "the file is empty"},
      {kHead + "3 key Nowhere\n", "unknown key name"},
  };
  for (const Case& c : cases) {
    const Read r = ReadKept(c.bytes);
    EXPECT_NE(r.error.find(c.said), std::string::npos) << r.error;
  }
}

// Three outcomes are told apart: no file gives found false, while a broken file or a folder under
// that name gives found true without a script, so it is not mistaken for having no run.
TEST(KeptRunLoad, NoFileIsNoRunAndABrokenOneSaysWhy) {
  testing_support::TempFolder folder;
  EXPECT_FALSE(platform::LoadKeptRun(folder / "run.replay", "9.9").found);
  folder.Write("run.replay", "nothing of the kind\n");
  const platform::KeptRun bad = platform::LoadKeptRun(folder / "run.replay", "9.9");
  EXPECT_TRUE(bad.found);
  EXPECT_FALSE(bad.script);
  EXPECT_NE(bad.why.find("not a replay file"), std::string::npos) << bad.why;
  fs::create_directory(folder.path() / "folder.replay");
  const platform::KeptRun folder_run = platform::LoadKeptRun(folder / "folder.replay", "9.9");
  EXPECT_TRUE(folder_run.found);
  EXPECT_FALSE(folder_run.script);
}

// The files in the keeper's folder.
std::vector<std::string> Files(const testing_support::TempFolder& folder) {
  // A directory is listed in no particular order, so compare the result only with none or one
  // name, or sort it first.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder.path())) names.push_back(e.path().filename().string());
  return names;
}

// Plays n asks that find no key, then one more that gets `then` when it is given; n is thus the
// gap the record shows for that key.
void Asks(platform::RunKeeper& keeper, int n, std::optional<KeyEvent> then = std::nullopt) {
  for (int i = 0; i < n; ++i) keeper.OnAsk(std::nullopt);
  if (then) keeper.OnAsk(then);
}

TEST(RunKeeper, AnOlderRunStaysUntilTheNewRunsFirstKeyAndALeftRunEndsAtItsLastAsk) {
  testing_support::TempFolder folder;
  const std::string older = kHead + "7 key Up\n";
  folder.Write("run.replay", older);
  {
    // The inner block destroys the keeper before the folder is listed, so the check afterwards
    // sees what is left once it is gone.
    platform::RunKeeper keeper(folder.path().string(), "9.9");
    std::string why;
    ASSERT_TRUE(keeper.Open(&why)) << why;
    Asks(keeper, 20);
    // Nothing played yet: the older run is whole, and is still there when this one is left.
    EXPECT_EQ(testing_support::Slurp(folder.path() / "run.replay"), older);
    Asks(keeper, 3, KeyEvent::Char('y'));
    // Read while the keeper is still open and before Left: a killed game never gets to call it, so
    // the key must already be in the file. The gap is 20 + 3 = 23, as asks before the first key
    // count too.
    EXPECT_EQ(ReadKept(testing_support::Slurp(folder.path() / "run.replay")).keys, std::vector<std::string>{"23 \"y\""});
    Asks(keeper, 4, KeyEvent::Ext(72));
    Asks(keeper, 10);
    keeper.Left();
  }
  // Exactly one name: nothing else of the keeper's may stay beside the run.
  EXPECT_EQ(Files(folder), std::vector<std::string>{"run.replay"});
  const Read kept = ReadKept(testing_support::Slurp(folder.path() / "run.replay"));
  EXPECT_EQ(kept.keys, (std::vector<std::string>{"23 \"y\"", "4 Up"}));
  // 23+1 asks to the first key, 4+1 to the second and 10 after it make 39; without those last 10
  // the run would come back too early.
  EXPECT_EQ(kept.left_at, 39u);
}

TEST(RunKeeper, ALeftRunWithoutAKeyLeavesNothingAndAnEndedRunIsForgotten) {
  testing_support::TempFolder folder;
  {
    platform::RunKeeper keeper(folder.path().string(), "9.9");
    std::string why;
    ASSERT_TRUE(keeper.Open(&why)) << why;
    // However many asks go by, without a key there is nothing worth coming back to, and Left must
    // not leave a file with only the head.
    Asks(keeper, 50);
    keeper.Left();
  }
  EXPECT_TRUE(Files(folder).empty());
  {
    platform::RunKeeper keeper(folder.path().string(), "9.9");
    std::string why;
    ASSERT_TRUE(keeper.Open(&why)) << why;
    Asks(keeper, 5, KeyEvent::Char('n'));
    Asks(keeper, 0, KeyEvent::Char(13));
    EXPECT_EQ(Files(folder), std::vector<std::string>{"run.replay"});
    // Over, unlike Left, removes a run that already has keys on disk.
    keeper.Over();
  }
  EXPECT_TRUE(Files(folder).empty());
}

TEST(RunKeeper, ARunPastTheRecordsLimitsIsNoLongerKeptAndSaysSoOnce) {
  testing_support::TempFolder folder;
  // Limits small enough for the ten keys below to pass them.
  platform::RunKeeper keeper(folder.path().string(), "9.9", {3, 1000});
  std::string why;
  ASSERT_TRUE(keeper.Open(&why)) << why;
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 10; ++i) Asks(keeper, 1, KeyEvent::Ext(72));
  keeper.Left();
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Compared whole, so a message repeated at each further key would fail. Left afterwards must not
  // bring the file back.
  EXPECT_EQ(said, "lander: this run has grown past what a record holds; it is no longer kept\n");
  EXPECT_TRUE(Files(folder).empty());
}

TEST(RunKeeper, AFolderThatCannotBeMadeIsSaid) {
  testing_support::TempFolder folder;
  folder.Write("file", "x");
  // A plain file stands where the keeper wants its folder, so Open has to fail.
  platform::RunKeeper keeper(folder / "file", "9.9");
  std::string why;
  EXPECT_FALSE(keeper.Open(&why));
  EXPECT_FALSE(why.empty());
  // Asks and Left after a failed Open must simply return; the game goes on without a record.
  Asks(keeper, 2, KeyEvent::Char('y'));
  keeper.Left();
}

}  // namespace

namespace {

// A run that comes back replays the kept run's keys first: the kept run
// stays whole until the hand-over, however many keys the catch-up plays.
TEST(RunKeeper, ARunThatComesBackTakesTheKeptRunsPlaceOnlyAtTheHandOver) {
  testing_support::TempFolder folder;
  const std::string older = kHead + "7 key Up\n3 key Left\n";
  folder.Write("run.replay", older);
  platform::RunKeeper keeper(folder.path().string(), "9.9");
  std::string why;
  ASSERT_TRUE(keeper.Open(&why)) << why;
  // Called before the first ask: otherwise the first key would replace the older run, as in the
  // test of the older run above.
  keeper.WaitForHandOver();
  Asks(keeper, 7, KeyEvent::Ext(72));
  EXPECT_EQ(testing_support::Slurp(folder.path() / "run.replay"), older);
  Asks(keeper, 3, KeyEvent::Ext(75));
  keeper.TakeOver();
  // The replayed keys are in the new record as well, and this gap counts from the last of them: 7
  // Up, 3 Left, 2 Right.
  Asks(keeper, 2, KeyEvent::Ext(77));
  keeper.Left();
  EXPECT_EQ(ReadKept(testing_support::Slurp(folder.path() / "run.replay")).keys,
            (std::vector<std::string>{"7 Up", "3 Left", "2 Right"}));
  EXPECT_EQ(Files(folder), std::vector<std::string>{"run.replay"});
}

}  // namespace

namespace {

// The state folder by the freedesktop rule: $XDG_STATE_HOME when it is an
// absolute folder, a relative one being nobody's folder; else ~/.local/state.
TEST(StateFolder, XdgStateHomeWhenAbsoluteElseTheHomesLocalState) {
  struct Case {
    const char* home;
    const char* xdg;
    const char* folder;
  };
  const Case cases[] = {
      {"/home/ann", "", "/home/ann/.local/state"},
      {"/home/ann", "/var/state/ann", "/var/state/ann"},
      {"/home/ann", "state", "/home/ann/.local/state"},
      {"/home/ann", "./state", "/home/ann/.local/state"},
      {"", "/var/state/ann", "/var/state/ann"},
      {"", "state", ""},
  };
  // With no home and only a relative XDG folder the answer is empty, not a path under the current
  // directory.
  for (const Case& c : cases) {
    EXPECT_EQ(platform::system::StateHome(c.home, c.xdg), c.folder) << c.home << " " << c.xdg;
  }
}

}  // namespace
