// A reset machine (the fuzzers run many short runs on one) behaves as a freshly built one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/display/picture.h"
#include "platform/host/headless_presenter.h"
#include "platform/input/pc_keys.h"
#include "support/script.h"

namespace {

using testing_support::ScriptSource;
namespace keys = platform::keys;

// What a run shows at each of its asks, and what it leaves.
struct Seen {
  std::uint64_t picture;
  int cursor_row, cursor_col, foreground;
  std::uint64_t asks;
  friend bool operator==(const Seen&, const Seen&) = default;
};

// Notes the picture and the cursor at every ask, then lets the script give its key.
class Watcher : public platform::KeySource {
 public:
  const platform::Machine* machine = nullptr;
  ScriptSource* script = nullptr;
  std::vector<Seen> seen;
  void OnAsk(platform::Keyboard& keyboard, platform::AskFor what) override {
    const platform::ScreenState& s = machine->screen();
    seen.push_back({platform::PictureHash(s), s.cursor_row, s.cursor_col, s.foreground, machine->asks()});
    script->OnAsk(keyboard, what);
  }
};

class Outcomes : public flight::FlightObserver {
 public:
  std::string log;
  void OnNewRound(const game::GameState& g) override { log += "round " + std::to_string(g.lives) + "\n"; }
  void OnFrame(const game::GameState&, const char* outcome) override {
    if (std::string(outcome) != "fly") log += std::string(outcome) + "\n";
  }
};

// Counts the pictures asked for instead of writing them.
class ShotCounter : public platform::ShotTaker {
 public:
  int player = 0;
  std::optional<std::string> PlayerShot() override {
    ++player;
    return std::nullopt;
  }
  void ReplayShot(const std::string&) override {}
};

// A whole game: the title file, the menu's line input, the story, three
// descents that crash, the fade, the score table with a name, and the farewell.
void WholeGame(ScriptSource& s) {
  s.Char(' ').Type("y\r").Char(' ');
  s.Idle(150).Ext(keys::kUp).Idle(3).Ext(keys::kLeft).Idle(450).Char(' ');
  s.Type("Ace\r").Char(' ').Type("n\r");
}

// Something else first: a descent left by Esc after a fade, a half-typed
// answer, and the run ended while keys wait and a picture is asked for.
void OtherRun(ScriptSource& s) {
  s.Char(' ').Type("y\r").Char(' ').Idle(40).Ext(keys::kUp).Idle(5).Char(keys::kEsc).Type("mayb");
}

class MachineReset : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::current_path(std::filesystem::path(LANDER_SOURCE_DIR) / "data");
    app::SessionConfig config;
    config.keys = app::SessionConfig::Keys::kSource;
    config.source = &watcher_;
    config.flight_observer = &outcomes_;
    config.shot_taker = &shots_;
    config.console = platform::Console{console_.file(), true, true};
    session_ = std::make_unique<app::Session>(config);
    session_->Start(presenter_);
    watcher_.machine = &session_->machine();
  }
  void TearDown() override {
    session_.reset();
  }

  struct Run {
    int status;
    std::vector<Seen> seen;
    std::string outcomes, console;
    std::uint64_t frames;
    std::uint32_t random;
    int wins, score_count;
  };
  Run Play(ScriptSource& script) {
    watcher_.script = &script;
    watcher_.seen.clear();
    outcomes_.log.clear();
    const std::size_t console_start = console_.Text().size();
    Run run;
    run.status = session_->Play();
    run.seen = watcher_.seen;
    run.outcomes = outcomes_.log;
    run.console = console_.Text().substr(console_start);
    run.frames = session_->machine().frames();
    run.random = session_->machine().random().state();
    run.wins = session_->state().wins;
    run.score_count = session_->state().score_count;
    return run;
  }

  platform::HeadlessPresenter presenter_;
  Watcher watcher_;
  Outcomes outcomes_;
  ShotCounter shots_;
  testing_support::MemoryFile console_;
  std::unique_ptr<app::Session> session_;
};

TEST_F(MachineReset, AfterAnotherRunAWholeGamePlaysAsOnAFreshMachine) {
  ScriptSource fresh_script;
  WholeGame(fresh_script);
  const Run fresh = Play(fresh_script);
  ASSERT_EQ(fresh.status, 0);
  ASSERT_NE(fresh.outcomes.find("crash"), std::string::npos) << "the game did not fly";
  ASSERT_EQ(fresh.score_count, 1) << "the game did not reach the score table";
  ASSERT_NE(fresh.console.find("Safe landings"), std::string::npos) << "the game did not say farewell";

  session_->Reset();
  ScriptSource other;
  OtherRun(other);
  Play(other);
  // Left behind: keys waiting, a picture asked for, the title file open.
  platform::Keyboard& keyboard = testing_support::KeyboardOf(session_->machine());
  keyboard.Push(platform::KeyEvent::Char('x'));
  keyboard.AskForShot();
  testing_support::FileOf(session_->machine()).Open("LOGO.DIZ");

  session_->Reset();
  ScriptSource again_script;
  WholeGame(again_script);
  const Run again = Play(again_script);
  EXPECT_EQ(again.status, fresh.status);
  EXPECT_EQ(again.seen.size(), fresh.seen.size());
  EXPECT_TRUE(again.seen == fresh.seen) << "a picture or the cursor differs at some ask";
  EXPECT_EQ(again.outcomes, fresh.outcomes);
  EXPECT_EQ(again.console, fresh.console);
  EXPECT_EQ(again.frames, fresh.frames);
  EXPECT_EQ(again.random, fresh.random);
  EXPECT_EQ(again.wins, fresh.wins);
  EXPECT_EQ(again.score_count, fresh.score_count);
  EXPECT_EQ(shots_.player, 0) << "a picture asked for before the reset was taken after it";
}

TEST_F(MachineReset, LeavesTheScreenAsANewMachineHasIt) {
  // Every mode and both pages of the flight's drawn on, the colours changed.
  platform::Machine& m = session_->machine();
  for (platform::ScreenMode mode : {platform::Mode640x480, platform::Mode320x200, platform::Mode640x350}) {
    m.SetScreenMode(mode, 1 % platform::InfoOf(mode).pages, 0);
    m.FillBox(0, 0, 639, 479, 12);
    m.CopyPage(platform::InfoOf(mode).pages - 1, 0);
    m.WriteColorRegister(3, 1, 2, 3);
    m.WriteColorRegister(200, 4, 5, 6);
    m.Locate(3, 7);
  }
  m.SetColor(9);
  ScriptSource keys;
  keys.Char('a');
  watcher_.script = &keys;
  m.PollKey();
  m.Random();
  session_->Reset();

  platform::HeadlessPresenter other_presenter;
  app::Session new_session(app::SessionConfig{});
  new_session.Start(other_presenter);
  const platform::ScreenState& got = m.screen();
  const platform::ScreenState& want = new_session.machine().screen();
  // Every setting (mode, pages shown and drawn on, colours, cursor, text
  // window, change counter) at once, so a new one cannot be forgotten.
  EXPECT_TRUE(got.settings() == want.settings()) << "a screen setting differs from a new machine's";
  EXPECT_EQ(got.mode, want.mode);
  EXPECT_EQ(got.foreground, want.foreground);
  EXPECT_EQ(got.cursor_row, want.cursor_row);
  EXPECT_EQ(got.cursor_col, want.cursor_col);
  EXPECT_EQ(got.changes, want.changes);
  EXPECT_TRUE(got.pages == want.pages) << "a page holds drawing from before the reset";
  EXPECT_EQ(m.asks(), 0u);
  EXPECT_EQ(m.frames(), 0u);
  EXPECT_EQ(m.random().state(), new_session.machine().random().state());
  EXPECT_EQ(session_->state().lives, 0);
}

TEST(SessionReset, IsRefusedForARunThatReadsOrWritesFiles) {
  const std::string record = ::testing::TempDir() + "reset_refused.replay";
  app::SessionConfig config;
  config.keys = app::SessionConfig::Keys::kSource;
  config.record = record;
  app::Session session(config);
  platform::HeadlessPresenter presenter;
  session.Start(presenter);
  EXPECT_THROW(session.Reset(), std::logic_error);
  std::remove(record.c_str());
}

}  // namespace
