// Tests of the menu, its Continue prompt and farewell, and the story screen that starts a game.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/screens_check.h"

namespace {

using screens_check::PixelAt;
using screens_check::Shows;

class MenuTest : public screens_check::GameRun {};

struct Line {
  int row, col, colour;
  const char* text;
};

const Line kMenuLines[] = {
    {7, 15, 10, "ABOUT GAME:"},
    {8, 12, 7, "That Game is Betta Version 1.0"},
    {9, 15, 7, "To new more about game, send mail to"},
    {10, 12, 2, "---------------------------------------------------------"},
    {11, 12, 7, "To Move the Lander use Left and Right Keys"},
    {12, 12, 7, "To PowerUP = Press ArrayKeyUP"},
    {13, 12, 7, "To Exit Game Press = Esc"},
    {15, 12, 3, "Continue ? Choose Y or N:"},
};

const Line kStoryLines[] = {
    {7, 15, 10, "History:"},
    {9, 12, 7, "In Russia was Geting Secret document"},
    {10, 12, 7, "In Document was secret information about 'PENTAGON'"},
    {11, 12, 7, "This document was bring on error in your Lander"},
    {12, 12, 7, "Save The Secret Document"},
    {13, 12, 7, "Bring It On >>>>>>"},
    {15, 12, 3, "Press any Key to Start The GAME:"},
};

// The cyan outline at (79,79)-(556,391) with black inside it.
void ExpectFrame(const platform::ScreenState& s) {
  for (int x = 79; x <= 556; x += 477) {
    for (int y = 79; y <= 391; ++y) EXPECT_EQ(PixelAt(s, x, y), 3) << x << "," << y;
  }
  for (int y = 79; y <= 391; y += 312) {
    for (int x = 79; x <= 556; ++x) EXPECT_EQ(PixelAt(s, x, y), 3) << x << "," << y;
  }
  EXPECT_EQ(PixelAt(s, 80, 80), 0);
  EXPECT_EQ(PixelAt(s, 555, 390), 0);
}

// A run of blank (black) cells.
::testing::AssertionResult Blank(const platform::ScreenState& s, int row, int col, int count) {
  return Shows(s, row, col, std::string(static_cast<std::size_t>(count), ' '), 0);
}

TEST_F(MenuTest, MenuShowsEveryLineInItsColourInsideTheFrame) {
  screens_check::PassTitle(script());
  Run();
  const auto& s = testing_support::ScreenOf(tm.m());
  EXPECT_EQ(s.mode, platform::Mode640x480);
  for (const auto& line : kMenuLines) EXPECT_TRUE(Shows(s, line.row, line.col, line.text, line.colour));
  // The contact address, light cyan, right after the mail line and ending at column 68.
  const std::string row9 = [&] {
    std::string cells;
    for (int col = 52; col <= 68; ++col) {
      for (int ch = 33; ch < 127; ++ch) {
        if (Shows(s, 9, col, std::string(1, static_cast<char>(ch)), 11)) {
          cells += static_cast<char>(ch);
          break;
        }
      }
    }
    return cells;
  }();
  EXPECT_EQ(row9.size(), 17u) << row9;
  EXPECT_NE(row9.find('@'), std::string::npos) << row9;
  EXPECT_TRUE(Blank(s, 9, 69, 1));
  ExpectFrame(s);
  // Everything outside the frame is black: the menu clears the title's stars.
  EXPECT_EQ(PixelAt(s, 10, 10), 0);
  EXPECT_EQ(std::count(s.VisualPage(), s.VisualPage() + 640 * 78, 0), 640 * 78);
  // The answer is awaited right after the colon.
  EXPECT_EQ(s.cursor_row, 15);
  EXPECT_EQ(s.cursor_col, 37);
}

// What became of an answer typed at the prompt.
enum class After { Story, Farewell, AskedAgain };

struct AnswerCase {
  const char* name;
  const char* typed;  // without the Enter
  After after;
  const char* answer;  // the text the prompt delivered
};

const AnswerCase kAnswers[] = {
    {"LowerY", "y", After::Story, "y"},
    {"UpperY", "Y", After::Story, "Y"},
    {"YWithBlanks", "   y  ", After::Story, "y"},
    {"QuotedY", "\"y\"", After::Story, "y"},
    {"LowerN", "n", After::Farewell, "n"},
    {"UpperN", "N", After::Farewell, "N"},
    {"NWithBlanks", "  N   ", After::Farewell, "N"},
    {"EnterAlone", "", After::AskedAgain, ""},
    {"BlankAlone", " ", After::AskedAgain, ""},
    {"Yes", "yes", After::AskedAgain, "yes"},
    {"No", "no", After::AskedAgain, "no"},
    {"OtherLetter", "q", After::AskedAgain, "q"},
    {"QuotedBlankY", "\" y\"", After::AskedAgain, " y"},
};

// Test names print the case's name, not the bytes of its struct.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class MenuAnswerTest : public MenuTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MenuAnswerTest, AnswerIsJudged) {
  const AnswerCase& c = GetParam();
  screens_check::PassTitle(script());
  screens_check::Answer(script(), c.typed);
  const auto out = Run();
  EXPECT_EQ(out.status, 0);
  EXPECT_FALSE(out.error);
  EXPECT_EQ(g.answer, c.answer);
  const auto& s = testing_support::ScreenOf(tm.m());
  switch (c.after) {
    case After::Story:
      EXPECT_EQ(s.mode, platform::Mode640x480);
      for (const auto& line : kStoryLines) EXPECT_TRUE(Shows(s, line.row, line.col, line.text, line.colour));
      break;
    case After::Farewell: {
      // Only the farewell line is left, on the text screen and in the terminal.
      EXPECT_EQ(s.mode, platform::ModeText80x25);
      const std::string console = tm.ConsoleText();
      ASSERT_FALSE(console.empty());
      EXPECT_EQ(console.back(), '\n');
      EXPECT_EQ(console.find('\n'), console.size() - 1) << console;
      EXPECT_NE(console.find("Lander"), std::string::npos) << console;
      const std::string farewell = console.substr(0, console.size() - 1);
      EXPECT_LE(farewell.size(), 80u);
      EXPECT_TRUE(Shows(s, 1, 1, farewell, 7));
      for (int row = 2; row <= 25; ++row) EXPECT_TRUE(Blank(s, row, 1, 80)) << row;
      // The fade left black registers behind; the switch brought the colours back.
      EXPECT_EQ(s.registers[7], platform::kStandardColours[7]);
      break;
    }
    case After::AskedAgain:
      // Still the menu, with the prompt open again at the same place.
      EXPECT_TRUE(Shows(s, 7, 15, "ABOUT GAME:", 10));
      EXPECT_TRUE(Shows(s, 15, 12, "Continue ? Choose Y or N:", 3));
      EXPECT_EQ(s.cursor_row, 15);
      EXPECT_EQ(s.cursor_col, 37);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, MenuAnswerTest, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, AnswerAskedAgainLeavesTheEarlierTypingInPlace) {
  screens_check::PassTitle(script());
  screens_check::Answer(script(), "yes");
  screens_check::Answer(script(), "");  // Enter alone: asked once more
  script().Type("Y");                     // typed over the first letter, not yet ended
  Run();
  const auto& s = testing_support::ScreenOf(tm.m());
  EXPECT_EQ(g.answer, "");
  EXPECT_TRUE(Shows(s, 15, 37, "Yes", 3));
  // The lines above were not drawn again and nothing below the prompt appeared.
  EXPECT_TRUE(Shows(s, 13, 12, "To Exit Game Press = Esc", 7));
  EXPECT_TRUE(Blank(s, 17, 11, 59));
}

TEST_F(MenuTest, AnswerWithACommaIsReadAgainBelowThePrompt) {
  screens_check::PassTitle(script());
  screens_check::Answer(script(), "y,n");
  const auto out = Run();
  EXPECT_EQ(out.status, 0);
  const auto& s = testing_support::ScreenOf(tm.m());
  EXPECT_TRUE(Shows(s, 15, 37, "y,n", 3));
  // The row between the answer and the message stays empty (the frame's
  // outline crosses column 10).
  EXPECT_TRUE(Blank(s, 16, 1, 9));
  EXPECT_TRUE(Blank(s, 16, 11, 59));
  EXPECT_TRUE(Shows(s, 17, 1, "Redo from start", 3));
  EXPECT_EQ(s.cursor_row, 18);
  EXPECT_EQ(s.cursor_col, 1);
}

TEST_F(MenuTest, StoryDrawsOverTheMenuAndKeepsWhatLiesLeftOfTheFrame) {
  screens_check::PassTitle(script());
  screens_check::Answer(script(), "y,n");
  screens_check::Answer(script(), "y");  // the answer read again, on row 18
  Run();
  const auto& s = testing_support::ScreenOf(tm.m());
  EXPECT_EQ(g.answer, "y");
  for (const auto& line : kStoryLines) EXPECT_TRUE(Shows(s, line.row, line.col, line.text, line.colour));
  ExpectFrame(s);
  // Row 8 is empty in the story: the menu's line there is blacked out, and
  // so is the rest of every menu line inside the frame.
  EXPECT_TRUE(Blank(s, 8, 11, 59));
  EXPECT_TRUE(Blank(s, 13, 30, 40));
  // Left of the frame's fill "Redo from " and the second answer stay visible.
  EXPECT_TRUE(Shows(s, 17, 1, "Redo from", 3));
  EXPECT_TRUE(Blank(s, 17, 11, 5));
  EXPECT_TRUE(Shows(s, 18, 1, "y", 3));
}

TEST_F(MenuTest, StoryKeyStartsANewGameWithThreeLivesAndTheCartAtZero) {
  screens_check::StartFirstGame(script());
  screens_check::FlightLog log;
  Run(&log);
  ASSERT_EQ(log.rounds.size(), 1u);
  const auto& at = log.rounds[0];
  EXPECT_EQ(at.lives, 3);
  EXPECT_EQ(at.wins, 0);
  EXPECT_EQ(at.pad_x, 0.0f);
  EXPECT_EQ(at.lander_y, 30.0f);
  EXPECT_EQ(at.fall_speed, 0.0f);
  EXPECT_EQ(at.score_count, 0);
  EXPECT_EQ(testing_support::ScreenOf(tm.m()).mode, platform::Mode640x350);
}

}  // namespace
