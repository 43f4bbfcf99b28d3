// Whole games played from scripts: from the title through flights, the score table and the farewell.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/display/picture.h"
#include "platform/input/pc_keys.h"
#include "support/screens_check.h"

namespace {

using screens_check::Shows;

class GameTest : public screens_check::InDataFolder {};

// One fresh run of the program: its own state, machine and flight log.
struct Session {
  game::GameState g;
  testing_support::TestMachine tm;
  screens_check::FlightLog log;
  screens_check::Outcome Play() { return screens_check::RunGame(g, tm, &log); }
  testing_support::ScriptSource& script() { return tm.script(); }
};

TEST_F(GameTest, EveryRunShowsTheSameStarsAndStartsAtTheSameColumn) {
  std::uint64_t title_hash[2] = {};
  std::int16_t first_x[2] = {};
  for (int run = 0; run < 2; ++run) {
    Session r;
    screens_check::StartFirstGame(r.script());
    r.script().Idle(20).Char('z');
    // Takes the picture at the title's wait, the first ask of the run.
    bool taken = false;
    screens_check::StopWhen look(r.tm, [&] {
      if (!taken) title_hash[run] = platform::PictureHash(testing_support::ScreenOf(r.tm.m()));
      taken = true;
      return false;
    });
    r.Play();
    ASSERT_FALSE(r.log.rounds.empty());
    first_x[run] = r.log.rounds[0].lander_x;
  }
  EXPECT_EQ(title_hash[0], title_hash[1]);
  EXPECT_EQ(first_x[0], first_x[1]);

  // The title takes the first 1,002 values of the sequence and the first
  // descent the next one.
  platform::RandomSequence random;
  for (int k = 0; k < 1002; ++k) random.Next();
  EXPECT_EQ(first_x[0], platform::RoundToInt(static_cast<double>(random.Next()) * 600.0));
}

TEST_F(GameTest, EscInFlightLeadsToTheMenuAndTheNextGameKeepsCartDirectionAndCredit) {
  Session r;
  screens_check::StartFirstGame(r.script());
  // Thrust in every frame holds the lander at the ceiling while the cart
  // rolls to the right end of its track and turns.
  for (int k = 0; k < 1000; ++k) r.script().Ext(platform::keys::kUp);
  r.script().Char(27);
  // The menu again, then a new game; the script ends in its first frame.
  screens_check::StartAnotherGame(r.script());
  const auto out = r.Play();
  EXPECT_EQ(out.status, 0);

  ASSERT_EQ(r.log.Count("esc"), 1);
  EXPECT_EQ(r.log.Count("crash") + r.log.Count("touchdown"), 0);
  const game::GameState& at_esc = r.log.at_outcome.back();
  EXPECT_EQ(at_esc.pad_dir, 1.0f) << "the cart should have turned by now";
  EXPECT_NE(at_esc.pad_x, 0.0f);

  ASSERT_EQ(r.log.rounds.size(), 2u);
  const game::GameState& next = r.log.rounds[1];
  EXPECT_EQ(next.lives, 3);
  EXPECT_EQ(next.wins, 0);
  EXPECT_EQ(next.pad_x, 0.0f);
  EXPECT_EQ(next.pad_dir, at_esc.pad_dir);
  EXPECT_EQ(next.credit_col, at_esc.credit_col);
  EXPECT_EQ(next.credit_dir, at_esc.credit_dir);
  EXPECT_EQ(next.thrust_timer, at_esc.thrust_timer);
  EXPECT_EQ(next.score_count, 0);
}

TEST_F(GameTest, EscAtTheMenuPromptOnlyErasesTheTyping) {
  Session r;
  screens_check::PassTitle(r.script());
  r.script().Type("n").Char(27);
  screens_check::Answer(r.script(), "y");
  r.script().Char(' ');
  r.Play();
  EXPECT_EQ(r.g.answer, "y");
  ASSERT_EQ(r.log.rounds.size(), 1u);
  EXPECT_EQ(r.log.rounds[0].lives, 3);
}

TEST_F(GameTest, LostGameThenNoEndsTheProgramWithTheFarewell) {
  Session r;
  screens_check::StartFirstGame(r.script());
  screens_check::LoseGame(r.script());
  screens_check::EnterName(r.script(), "Ann");
  screens_check::Answer(r.script(), "n");
  // Keys after the farewell are never asked for.
  r.script().Char('x');
  const auto out = r.Play();
  EXPECT_EQ(out.status, 0);
  EXPECT_FALSE(out.error);
  EXPECT_FALSE(r.script().Done());
  EXPECT_EQ(testing_support::ScreenOf(r.tm.m()).mode, platform::ModeText80x25);
  EXPECT_EQ(r.g.score_count, 1);
  const std::string console = r.tm.ConsoleText();
  EXPECT_NE(console.find("Lander"), std::string::npos) << console;
}

}  // namespace
