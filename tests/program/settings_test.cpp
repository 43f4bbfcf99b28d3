// The settings file from outside the program: a bad line is named and the game plays on, a named file that is none is a wrong option, --write-config never writes over a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramResult;
using testing_support::ProgramRun;
using testing_support::Slurp;

class SettingsProgram : public ::testing::Test {
 protected:
  ProgramResult Run(std::vector<std::string> args) {
    ProgramRun run;
    run.args = std::move(args);
    // The player's own settings are this test's folder's, whatever the machine's are.
    run.env = {{"XDG_CONFIG_HOME", (folder_.path() / "config").string()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    return testing_support::RunProgram(run);
  }
  std::string Replay() {
    return folder_.Write("s.replay", testing_support::kReplayHead + testing_support::kToTheFarewell);
  }
  testing_support::TempFolder folder_{"lander-settings-program"};
  const std::string own_ = (folder_.path() / "config/lander/lander.conf").string();
};

TEST_F(SettingsProgram, ABadLineIsNamedWithItsFileAndLineAndTheGamePlaysOn) {
  const std::string conf = folder_.Write("bad.conf", "mute = yes\nscale = huge\n[keys]\nW = Jump\n");
  const ProgramResult r = Run({"--config", conf, "--headless", "--replay", Replay()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "lander: " + conf + ":2: scale needs auto or a whole number from 1 to 16, not 'huge'\n" +
                       "lander: " + conf + ":4: W = Jump: 'Jump' is no key of the game (Up, Down, Left, Right, Home, "
                       "End, PgUp, PgDn, Ins, Del, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, Esc, Enter, "
                       "Backspace, Tab, Picture, Fullscreen, Pause, Mute)\n");
  EXPECT_NE(r.out.find("Safe landings!"), std::string::npos) << r.out;
}

TEST_F(SettingsProgram, TheWindowsOwnFileThatIsNoneIsNamedAndTheGameStillTriesItsWindow) {
  fs::create_directories(own_);  // a folder where the file should be
  const ProgramResult r = Run({});
  // No display here: the window's own failure, after the word on the file.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err.rfind("lander: settings file " + own_ + ": it is a folder\n", 0), 0u) << r.err;
  // --no-config reads nothing.
  const ProgramResult none = Run({"--no-config"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err.find("settings file"), std::string::npos) << none.err;
}

TEST_F(SettingsProgram, ANamedFileThatCannotBeReadIsAWrongOption) {
  const std::string missing = (folder_.path() / "none.conf").string();
  const ProgramResult r = Run({"--config", missing, "--headless", "--replay", Replay()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "lander: settings file " + missing + ": no such file\n");
  EXPECT_EQ(r.out, "");
  const ProgramResult both = Run({"--config", missing, "--no-config"});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.err.rfind("lander: --config and --no-config do not go together\n", 0), 0u) << both.err;
}

TEST_F(SettingsProgram, WriteConfigWritesTheCommandLinesSettingsOnceAndNeverOverAFile) {
  const ProgramResult r = Run({"--fullscreen", "--scale", "3", "--write-config"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "lander: the settings are written to " + own_ + "\n");
  const std::string written = Slurp(own_);
  EXPECT_NE(written.find("\nfullscreen = yes\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\nscale = 3\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\n[keys]\n"), std::string::npos) << written;

  const ProgramResult again = Run({"--mute", "--write-config"});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.err, "lander: cannot write " + own_ + ": a file of that name exists already; nothing was written\n");
  EXPECT_EQ(Slurp(own_), written);

  // The written file is read without a word.
  const ProgramResult plays = Run({"--config", own_, "--headless", "--replay", Replay()});
  EXPECT_EQ(plays.status, 0);
  EXPECT_EQ(plays.err, "");

  const std::string other = (folder_.path() / "other.conf").string();
  const ProgramResult named = Run({"--config", other, "--write-config"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_TRUE(fs::is_regular_file(other));
}

}  // namespace
