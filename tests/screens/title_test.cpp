// Tests of the title screen: the star field, the lines of LOGO.DIZ and where they land.
#include <gtest/gtest.h>

#include <ostream>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display/picture.h"
#include "platform/input/pc_keys.h"
#include "platform/files/text_file.h"
#include "support/screens_check.h"
#include "support/files.h"

namespace {

using screens_check::Shows;
namespace fs = std::filesystem;

// Runs the title in a fresh directory of its own, holding LOGO.DIZ with
// `content` (or no file at all), until it waits for its key.
class TitleTest : public ::testing::Test {
 protected:
  testing_support::WorkingFolder folder_{"lander-title"};
  const fs::path& dir_ = folder_.path();

  void WriteLogo(const std::string& content) {
    std::ofstream(dir_ / "LOGO.DIZ", std::ios::binary) << content;
  }

  screens_check::Outcome RunTitle(game::GameState& g, testing_support::TestMachine& tm) {
    return screens_check::RunGame(g, tm);
  }

};

std::string Lines(int count) {
  std::string s;
  for (int k = 1; k <= count; ++k) s += "Line " + std::to_string(k) + "\r\n";
  return s;
}

// The pixels of text rows first..last (1-based, 16-pixel rows) of the visual page.
std::vector<std::uint8_t> Band(const platform::ScreenState& s, int first, int last) {
  const std::uint8_t* p = s.VisualPage();
  return {p + (first - 1) * 16 * 640, p + last * 16 * 640};
}

TEST_F(TitleTest, EmptyFileShowsTheStarsAloneAndWaits) {
  WriteLogo("");
  game::GameState g;
  testing_support::TestMachine tm;
  const auto out = RunTitle(g, tm);
  EXPECT_EQ(out.status, 0);
  EXPECT_FALSE(out.error);
  const auto& s = testing_support::ScreenOf(tm.m());
  EXPECT_EQ(s.mode, platform::Mode640x480);
  EXPECT_EQ(g.lives, 0);
  EXPECT_EQ(g.loop_index, 501.0f);
  EXPECT_FALSE(tm.m().FileIsOpen());

  // Grey points only, none in the bottom 19 pixel rows, nearly 501 of them
  // (a few fall on each other or beyond the right edge).
  int stars = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int c = screens_check::PixelAt(s, x, y);
      ASSERT_TRUE(c == 0 || c == 7) << x << "," << y;
      if (c == 7) {
        ++stars;
        EXPECT_LE(y, 460);
      }
    }
  }
  EXPECT_GT(stars, 480);
  EXPECT_LE(stars, 501);
}

TEST_F(TitleTest, TheStarFieldIsTheSameAtEveryRun) {
  WriteLogo(Lines(3));
  std::uint64_t hashes[2];
  for (auto& hash : hashes) {
    game::GameState g;
    testing_support::TestMachine tm;
    RunTitle(g, tm);
    hash = platform::PictureHash(testing_support::ScreenOf(tm.m()));
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

// Where each line of a file must be seen, and what scrolling did to the stars.
struct LogoCase {
  const char* name;
  std::string content;
  struct Cell {
    int row, col;
    std::string text;
  };
  std::vector<Cell> shown;
  int scrolls;  // times the window moved up
};

// Test names print the case's name, not the bytes of its struct.
void PrintTo(const LogoCase& c, std::ostream* os) { *os << c.name; }

class TitleLayoutTest : public TitleTest, public ::testing::WithParamInterface<LogoCase> {};

std::vector<LogoCase::Cell> Numbered(int count, int first_row) {
  std::vector<LogoCase::Cell> cells;
  for (int k = 1; k <= count; ++k) cells.push_back({first_row + k - 1, 20, "Line " + std::to_string(k)});
  return cells;
}

const std::string kLong = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";  // 62

const LogoCase kLogoCases[] = {
    {"OneLine", "Lander\r\n", {{11, 20, "Lander"}}, 0},
    {"LastLineWithoutLineEnd", "Up\r\nDown", {{11, 20, "Up"}, {12, 20, "Down"}}, 0},
    {"EmptyLineKeepsItsRow", "A\r\n\r\nB\r\n", {{11, 20, "A"}, {13, 20, "B"}}, 0},
    {"EighteenLinesNoScroll", Lines(18), Numbered(18, 11), 0},
    {"NineteenLinesScrollOnce", Lines(19), Numbered(19, 10), 1},
    // Line 20 sits on row 30, below the window, which the second scroll leaves alone.
    {"TwentyLinesScrollTwice", Lines(20),
     [] {
       auto cells = Numbered(19, 9);
       cells.push_back({30, 20, "Line 20"});
       return cells;
     }(),
     2},
    // Too long for columns 20 to 80: written whole from column 1 of the next
    // row, and the next line goes over it at column 20.
    {"SixtyTwoCharacterLine", kLong + "\r\nxy\r\n",
     {{12, 1, kLong.substr(0, 19)}, {12, 20, "xy"}, {12, 22, kLong.substr(21)}}, 0},
    // Line feeds alone do not end a line: one line, and each feed starts a new screen row.
    {"LineFeedsOnly", "ONE\nTWO\nTHREE\n", {{11, 20, "ONE"}, {12, 1, "TWO"}, {13, 1, "THREE"}}, 0},
};

TEST_P(TitleLayoutTest, LinesGoToTheirRowsInCyan) {
  const LogoCase& c = GetParam();

  // The same run with an empty file gives the star field under the text.
  WriteLogo("");
  std::vector<std::uint8_t> stars;
  {
    game::GameState g;
    testing_support::TestMachine tm;
    RunTitle(g, tm);
    stars = Band(testing_support::ScreenOf(tm.m()), 1, 30);
  }

  WriteLogo(c.content);
  game::GameState g;
  testing_support::TestMachine tm;
  const auto out = RunTitle(g, tm);
  ASSERT_FALSE(out.error) << "stopped with error " << *out.error;
  EXPECT_EQ(out.status, 0);
  const auto& s = testing_support::ScreenOf(tm.m());
  for (const auto& cell : c.shown) EXPECT_TRUE(Shows(s, cell.row, cell.col, cell.text, 3)) << c.name;
  EXPECT_EQ(g.lives, 0);
  EXPECT_EQ(g.loop_index, 501.0f);

  // Above the text the stars are where they were, moved up 16 pixels per scroll.
  const int top_rows = 8;
  const auto now = Band(s, 1, top_rows);
  const std::vector<std::uint8_t> before(stars.begin() + c.scrolls * 16 * 640,
                                         stars.begin() + (c.scrolls + top_rows) * 16 * 640);
  EXPECT_TRUE(now == before) << "the star field above the text moved " << c.name;
  // Every scroll leaves the window's bottom row black.
  if (c.scrolls > 0) {
    const auto bottom = Band(s, 29, 29);
    EXPECT_EQ(std::count(bottom.begin(), bottom.end(), 0), static_cast<long>(bottom.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TitleLayoutTest, ::testing::ValuesIn(kLogoCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TitleTest, TwentyOneLinesStopWithIllegalFunctionCall) {
  WriteLogo(Lines(21));
  game::GameState g;
  testing_support::TestMachine tm;
  const auto out = RunTitle(g, tm);
  ASSERT_TRUE(out.error);
  EXPECT_EQ(*out.error, platform::kIllegalFunctionCall);
  EXPECT_EQ(out.status, 0);
  EXPECT_NE(tm.ConsoleText().find("Illegal function call"), std::string::npos) << tm.ConsoleText();
  // The 21st line was never read: the cursor could not be placed for it.
  EXPECT_EQ(g.lives, 21);
  EXPECT_EQ(g.logo_line, "Line 20");
  EXPECT_FALSE(tm.m().FileIsOpen());
}

TEST_F(TitleTest, MissingFileStopsWithFileNotFoundAfterTheStars) {
  game::GameState g;
  testing_support::TestMachine tm;
  const auto out = RunTitle(g, tm);
  ASSERT_TRUE(out.error);
  EXPECT_EQ(*out.error, platform::kFileNotFound);
  EXPECT_EQ(out.status, 0);
  EXPECT_NE(tm.ConsoleText().find("File not found"), std::string::npos) << tm.ConsoleText();
  EXPECT_EQ(g.loop_index, 501.0f);
  const auto& s = testing_support::ScreenOf(tm.m());
  EXPECT_GT(std::count(s.VisualPage(), s.VisualPage() + 640 * 480, 7), 480);
}

TEST_F(TitleTest, AnyKeyLeadsToTheMenu) {
  WriteLogo(Lines(2));
  for (const auto& key : {platform::KeyEvent::Char('q'), platform::KeyEvent::Ext(platform::keys::kUp), platform::KeyEvent::Char(27)}) {
    game::GameState g;
    testing_support::TestMachine tm;
    tm.script().Key(key, 5);
    RunTitle(g, tm);
    // The menu stands waiting for its answer.
    EXPECT_TRUE(Shows(testing_support::ScreenOf(tm.m()), 7, 15, "ABOUT GAME:", 10));
    EXPECT_EQ(g.answer, "");
  }
}

// The title text that comes with the game fits without scrolling.
TEST(ShippedTitle, FitsTheScreenWithCrLfLineEnds) {
  const fs::path file = fs::path(LANDER_SOURCE_DIR) / "data" / "LOGO.DIZ";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  int lines = 0;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = bytes.substr(start, end - start);
    EXPECT_LE(line.size(), 61u) << line;
    for (unsigned char ch : line) EXPECT_TRUE(ch >= 32 && ch <= 126) << line;
    ++lines;
    start = end + 2;
  }
  EXPECT_LE(lines, 18);
}

}  // namespace
