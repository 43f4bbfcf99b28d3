// Tests of the program's two ends: EndProgram and the error stop with its message line and key wait.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/display/picture.h"
#include "platform/input/pc_keys.h"
#include "support/screens_check.h"
#include "support/files.h"

namespace {

using screens_check::Shows;

// Without a line end of its own, so each use adds the ones it expects. The offset after 1000: is
// the error number times 16 in hex, as error 75 with 04B0 and error 99 with 0630 show further
// down.
const std::string kNotFoundLine = "File not found in module LANDER   at address 1000:0350";

// Runs the error stop for `error` and gives the exit status.
int Stop(platform::Machine& m, const platform::RuntimeError& error) {
  // ErrorStop leaves by throwing ProgramExit, and its status becomes the return value. Should it
  // ever return normally, the caller gets -1, which fails every check against 0.
  try {
    m.ErrorStop(error);
  } catch (const platform::ProgramExit& e) {
    return e.status;
  }
  return -1;
}

TEST(ErrorStop, TheKeyWaitComesOnlyWhenNothingIsRedirected) {
  struct Case {
    bool stdin_redirected, stdout_redirected;
    std::string console;
    std::uint64_t asks;
  };
  // The prompt and the single ask for a key belong together: either redirection alone is enough to
  // drop both, while the message itself is expected in all four rows.
  const Case cases[] = {
      {false, false, "\n" + kNotFoundLine + "\n\nHit any key to return to system\n", 1},
      {true, false, "\n" + kNotFoundLine + "\n", 0},
      {false, true, "\n" + kNotFoundLine + "\n", 0},
      {true, true, "\n" + kNotFoundLine + "\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stdin " << c.stdin_redirected << ", stdout " << c.stdout_redirected);
    // A new machine for each row, so console text, typed keys and the count of asks start afresh.
    testing_support::TestMachine tm(c.stdin_redirected, c.stdout_redirected);
    platform::Machine& m = tm.m();
    m.SetScreenMode(platform::Mode640x480);
    // Keys typed before the stop are dropped; the wait takes the next one.
    testing_support::KeyboardOf(m).Push(platform::KeyEvent::Char('a'));
    testing_support::KeyboardOf(m).Push(platform::KeyEvent::Ext(platform::keys::kUp));
    // The scripted key is the one meant for the wait. If the stop took the pushed 'a' or the Up
    // key instead, 'k' would stay in the script and Done() would be false.
    tm.script().Char('k');
    EXPECT_EQ(Stop(m, platform::RuntimeError(platform::kFileNotFound)), 0);
    EXPECT_EQ(tm.ConsoleText(), c.console);
    EXPECT_EQ(testing_support::KeyboardOf(m).asks(), c.asks);
    // With no wait nothing takes the scripted key, so the script must be unfinished in the three
    // redirected rows.
    EXPECT_EQ(tm.script().Done(), c.asks == 1);
  }
}

TEST(ErrorStop, WritesItsLinesAtTheTextCursorOnTheScreen) {
  testing_support::TestMachine tm(false, false);
  platform::Machine& m = tm.m();
  m.SetScreenMode(platform::Mode640x480);
  m.SetColor(3);
  m.Locate(5, 10);
  m.PrintText("before");  // the cursor is now at row 6, column 1
  tm.script().Char(' ');
  // The message opens with a line end, so from row 6 it moves down before writing: row 6 blank,
  // row 7 the message, row 8 blank, row 9 the prompt, and its own line end leaves the cursor at
  // row 10, column 1.
  EXPECT_EQ(Stop(m, platform::RuntimeError(platform::kIllegalFunctionCall)), 0);
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m), 5, 10, "before", 3));
  // The blank rows are checked over all 80 columns, so leftover text anywhere in them would fail.
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m), 6, 1, std::string(80, ' '), 3)) << "the line end before the message";
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m), 7, 1, "Illegal function call in module LANDER   at address 1000:0050", 3));
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m), 8, 1, std::string(80, ' '), 3));
  EXPECT_TRUE(Shows(testing_support::ScreenOf(m), 9, 1, "Hit any key to return to system", 3));
  EXPECT_EQ(testing_support::ScreenOf(m).cursor_row, 10);
  EXPECT_EQ(testing_support::ScreenOf(m).cursor_col, 1);
}

TEST(ErrorStop, EachErrorHasItsMessageAndPlace) {
  struct Case {
    platform::RuntimeError error;
    std::string line;
  };
  // Number 75 carries its own text, which takes the place of a standard message, and 99 has no
  // message at all and falls back to "Unprintable error". The place still follows the number: 75 *
  // 16 = 1200 = 04B0 and 99 * 16 = 1584 = 0630.
  const Case cases[] = {
      {platform::RuntimeError(platform::kIllegalFunctionCall), "Illegal function call in module LANDER   at address 1000:0050"},
      {platform::RuntimeError(platform::kInputPastEnd), "Input past end of file in module LANDER   at address 1000:03E0"},
      {platform::RuntimeError(75, "LOGO.DIZ is a directory"), "LOGO.DIZ is a directory in module LANDER   at address 1000:04B0"},
      {platform::RuntimeError(99), "Unprintable error in module LANDER   at address 1000:0630"},
  };
  for (const Case& c : cases) {
    testing_support::TestMachine tm;
    EXPECT_EQ(Stop(tm.m(), c.error), 0);
    EXPECT_EQ(tm.ConsoleText(), "\n" + c.line + "\n");
  }
}

TEST(ErrorStop, OnTheTextScreenTheConsoleGetsEachLineOnce) {
  testing_support::TestMachine tm;
  // The rest only means something on the text screen, where printing to the screen and writing to
  // the console could each deliver the line. The exact comparison below fails on a second copy.
  ASSERT_EQ(testing_support::ScreenOf(tm.m()).mode, platform::ModeText80x25);
  EXPECT_EQ(Stop(tm.m(), platform::RuntimeError(platform::kFileNotFound)), 0);
  EXPECT_EQ(tm.ConsoleText(), "\n" + kNotFoundLine + "\n");
}

TEST(ErrorStop, ClosesTheFile) {
  testing_support::TestMachine tm;
  tm.m().OpenTextFile(std::string(LANDER_SOURCE_DIR) + "/data/LOGO.DIZ");
  // Without a file really open here, the last check would pass whatever the stop does.
  ASSERT_TRUE(tm.m().FileIsOpen());
  EXPECT_EQ(Stop(tm.m(), platform::RuntimeError(platform::kInputPastEnd)), 0);
  EXPECT_FALSE(tm.m().FileIsOpen());
}

TEST(EndProgram, ClosesTheFileAndLeavesTheScreenAsItIs) {
  testing_support::TestMachine tm(false, false);
  platform::Machine& m = tm.m();
  // A graphics mode, so the printed text is in the picture and the console is expected to stay
  // empty.
  m.SetScreenMode(platform::Mode640x480);
  m.Locate(3, 3);
  m.PrintText("still here");
  m.OpenTextFile(std::string(LANDER_SOURCE_DIR) + "/data/LOGO.DIZ");
  // Taken after all drawing and after the file is opened, so any difference later comes from
  // EndProgram alone.
  auto before = platform::PictureHash(testing_support::ScreenOf(m));
  const int status = testing_support::ExitStatusOf([&] { m.EndProgram(); });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(m.FileIsOpen());
  EXPECT_EQ(platform::PictureHash(testing_support::ScreenOf(m)), before);
  EXPECT_EQ(tm.ConsoleText(), "");
  // Neither stream is redirected on this machine, the one case in which the error stop does wait,
  // so zero asks shows that a normal end never prompts.
  EXPECT_EQ(testing_support::KeyboardOf(m).asks(), 0u) << "no key wait";
}

TEST(ErrorStop, AMissingTitleFileStopsTheGameAfterTheStarsAndWaitsForAKey) {
  // The game runs in a folder without the title file. The optional lets the folder be given up
  // right after the run, before the checks.
  std::optional<testing_support::WorkingFolder> empty(std::in_place, "lander-errorstop");
  game::GameState g;
  testing_support::TestMachine tm(false, false);
  tm.script().Char('x');
  auto outcome = screens_check::RunGame(g, tm);
  empty.reset();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.error, platform::kFileNotFound);
  EXPECT_EQ(tm.ConsoleText(), "\n" + kNotFoundLine + "\n\nHit any key to return to system\n");
  EXPECT_TRUE(tm.script().Done()) << "the key was taken by the wait";
  // Row 2, because the line end before the message uses up row 1.
  EXPECT_TRUE(Shows(testing_support::ScreenOf(tm.m()), 2, 1, kNotFoundLine, 3));
}

}  // namespace
