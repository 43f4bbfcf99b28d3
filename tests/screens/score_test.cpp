// Tests of GAME OVER, the name prompt and the score table, over whole lost games.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/screens_check.h"

namespace {

using screens_check::CellsShow;
using screens_check::PixelAt;
using screens_check::Shows;

class ScoreTest : public screens_check::GameRun {};

// A listed row of the table: the 20 characters of the name, ": Score " and the wins.
std::string Row(const std::string& name20, const char* wins = " 0") { return name20 + ": Score " + wins; }
const std::string kUnwritten(20, '\0');

std::string Padded(const std::string& name) { return name + std::string(20 - name.size(), ' '); }

std::string StoredName(const game::ScoreEntry& e) { return std::string(e.name.chars.data(), 20); }

TEST_F(ScoreTest, GameOverRunsDownTheFlightScreenAfterTheThirdCrash) {
  screens_check::StartFirstGame(script());
  screens_check::LoseGame(script());
  // Stop once the rows are written, while GAME OVER waits for its key.
  screens_check::StopWhen stop(tm, [&] { return g.loop_index == 16.0f; });
  screens_check::FlightLog log;
  Run(&log);

  const std::vector<std::string> expected = {"crash", "crash", "crash", "gameover"};
  EXPECT_EQ(log.outcomes, expected);
  // The last crash still started a descent before the game ended.
  EXPECT_EQ(log.rounds.size(), 4u);
  EXPECT_EQ(g.lives, 0);

  const auto& s = testing_support::ScreenOf(tm.m());
  ASSERT_EQ(s.mode, platform::Mode640x350);
  EXPECT_EQ(s.visual_page, 0);
  EXPECT_EQ(s.active_page, 1);
  // The monitor shows row 14 on black; the hidden page already holds row 15.
  EXPECT_TRUE(CellsShow(s, 0, 14, 35, "GAME OVER", 15));
  EXPECT_TRUE(CellsShow(s, 1, 15, 35, "GAME OVER", 15));
  const std::uint8_t* shown = s.pages[0].data();
  EXPECT_EQ(std::count(shown, shown + 640 * 13 * 14, 0), 640 * 13 * 14) << "rows 1 to 13 not black";
  EXPECT_EQ(std::count(shown + 640 * 14 * 14, shown + 640 * 350, 0), 640 * (350 - 14 * 14));
}

TEST_F(ScoreTest, NamePromptComesInTheStandardColoursOfTheLargeMode) {
  screens_check::StartFirstGame(script());
  screens_check::LoseGame(script());
  Run();  // the script ends at the name prompt
  const auto& s = testing_support::ScreenOf(tm.m());
  EXPECT_EQ(s.mode, platform::Mode640x480);
  EXPECT_TRUE(Shows(s, 10, 15, "Enter Your Name:", 3));
  EXPECT_EQ(s.cursor_row, 10);
  EXPECT_EQ(s.cursor_col, 37);
  for (int reg = 0; reg < 16; ++reg) EXPECT_EQ(s.registers[static_cast<std::size_t>(reg)], platform::kStandardColours[static_cast<std::size_t>(reg)]) << reg;
  EXPECT_EQ(g.score_count, 0);
}

struct NameCase {
  const char* name;
  std::string typed;
  std::string stored;  // the 20 characters of the entry
};

const NameCase kNames[] = {
    {"Short", "Ann", Padded("Ann")},
    {"TwentyFiveCutToTwenty", "ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRST"},
    {"EnterAloneIsTwentyBlanks", "", std::string(20, ' ')},
    {"BlanksAroundDropped", "   Bob  ", Padded("Bob")},
    {"QuotesKeepBlanksAndCommas", "\" Lee, Ann \"", Padded(" Lee, Ann ")},
    {"ExactlyTwenty", "Twenty Characters OK", "Twenty Characters OK"},
};

// Test names print the case's name, not the bytes of its struct.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ScoreNameTest : public ScoreTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ScoreNameTest, FirstGameIsListedOnRowNineAndTheRestEmpty) {
  const NameCase& c = GetParam();
  screens_check::StartFirstGame(script());
  screens_check::LoseGame(script());
  screens_check::Answer(script(), c.typed);  // the script ends in the table's key wait
  const auto out = Run();
  EXPECT_EQ(out.status, 0);
  ASSERT_EQ(g.score_count, 1);
  EXPECT_EQ(StoredName(g.score_table[0]), c.stored);
  EXPECT_EQ(g.score_table[0].wins, 0);
  EXPECT_EQ(g.score_row, 11.0f);

  const auto& s = testing_support::ScreenOf(tm.m());
  EXPECT_TRUE(Shows(s, 7, 30, "Score Table", 10));
  EXPECT_TRUE(Shows(s, 9, 12, Row(c.stored), 7));
  for (int row = 10; row <= 18; ++row) EXPECT_TRUE(Shows(s, row, 12, Row(kUnwritten), 7)) << row;
  // The green outline; the name prompt is gone.
  EXPECT_EQ(PixelAt(s, 80, 80), 10);
  EXPECT_EQ(PixelAt(s, 555, 390), 10);
  EXPECT_EQ(PixelAt(s, 300, 80), 10);
  EXPECT_EQ(PixelAt(s, 81, 81), 0);
  EXPECT_FALSE(Shows(s, 10, 15, "Enter Your Name:", 3));
}

INSTANTIATE_TEST_SUITE_P(Names, ScoreNameTest, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScoreTest, TableLeadsBackToTheMenuInItsColours) {
  screens_check::StartFirstGame(script());
  screens_check::LoseGame(script());
  screens_check::EnterName(script(), "Ann");  // the script ends at the Continue prompt
  Run();
  const auto& s = testing_support::ScreenOf(tm.m());
  EXPECT_EQ(s.mode, platform::Mode640x480);
  EXPECT_TRUE(Shows(s, 7, 15, "ABOUT GAME:", 10));
  EXPECT_TRUE(Shows(s, 15, 12, "Continue ? Choose Y or N:", 3));
  for (int reg = 0; reg < 16; ++reg) EXPECT_EQ(s.registers[static_cast<std::size_t>(reg)], platform::kStandardColours[static_cast<std::size_t>(reg)]) << reg;
}

TEST_F(ScoreTest, TwoGamesAreListedInTheOrderPlayed) {
  screens_check::StartFirstGame(script());
  screens_check::LoseGame(script());
  screens_check::EnterName(script(), "First");
  screens_check::StartAnotherGame(script());
  screens_check::LoseGame(script());
  screens_check::Answer(script(), "Second");
  Run();
  ASSERT_EQ(g.score_count, 2);
  EXPECT_EQ(StoredName(g.score_table[0]), Padded("First"));
  EXPECT_EQ(StoredName(g.score_table[1]), Padded("Second"));
  const auto& s = testing_support::ScreenOf(tm.m());
  EXPECT_TRUE(Shows(s, 9, 12, Row(Padded("First")), 7));
  EXPECT_TRUE(Shows(s, 10, 12, Row(Padded("Second")), 7));
  EXPECT_TRUE(Shows(s, 11, 12, Row(kUnwritten), 7));
}

TEST_F(ScoreTest, GameLeftWithEscWritesNothing) {
  screens_check::StartFirstGame(script());
  script().Idle(40).Char(27);
  screens_check::StartAnotherGame(script());
  screens_check::LoseGame(script());
  screens_check::Answer(script(), "Ann");
  Run();
  ASSERT_EQ(g.score_count, 1);
  EXPECT_EQ(StoredName(g.score_table[0]), Padded("Ann"));
  EXPECT_EQ(StoredName(g.score_table[1]), kUnwritten);
}

// The table keeps the ten latest games in the order played: the eleventh
// game pushes the first out, and the newest is always the bottom row.
TEST_F(ScoreTest, EleventhAndTwelfthGamesKeepTheTenLatestInOrder) {
  auto name = [](int k) { return std::string("Pilot ") + std::to_string(k); };
  screens_check::PassTitle(script());
  for (int k = 1; k <= 12; ++k) {
    screens_check::StartAnotherGame(script());
    screens_check::LoseGame(script());
    if (k < 12) {
      screens_check::EnterName(script(), name(k));
    } else {
      screens_check::Answer(script(), name(k));
    }
  }
  Run();
  EXPECT_EQ(g.score_count, 10);
  const auto& s = testing_support::ScreenOf(tm.m());
  for (int row = 1; row <= 10; ++row) {
    const std::string want = Padded(name(row + 2));
    EXPECT_EQ(StoredName(g.score_table[static_cast<std::size_t>(row - 1)]), want) << row;
    EXPECT_TRUE(Shows(s, 8 + row, 12, Row(want), 7)) << row;
  }
  EXPECT_EQ(g.score_row, 11.0f);
}

TEST_F(ScoreTest, TenthGameWritesTheLastRow) {
  screens_check::PassTitle(script());
  for (int k = 1; k <= 10; ++k) {
    screens_check::StartAnotherGame(script());
    screens_check::LoseGame(script());
    if (k < 10) {
      screens_check::EnterName(script(), "P" + std::to_string(k));
    } else {
      screens_check::Answer(script(), "Last");
    }
  }
  Run();
  EXPECT_EQ(g.score_count, 10);
  EXPECT_EQ(StoredName(g.score_table[0]), Padded("P1"));
  EXPECT_EQ(StoredName(g.score_table[9]), Padded("Last"));
  EXPECT_TRUE(Shows(testing_support::ScreenOf(tm.m()), 18, 12, Row(Padded("Last")), 7));
}

}  // namespace
