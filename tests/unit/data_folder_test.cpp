// Tests of where the title text is found: the current directory first, then the data folder (the installed one, or the sources' for the build's own game).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/data_folder.h"
#include "platform/ends/errors.h"
#include "platform/files/text_file.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using platform::RuntimeError;
using platform::TextFile;
using testing_support::TempFolder;

// Runs in a folder of its own (the current directory is what the game
// reads first) with an installed data folder beside it.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::create_directory(temp_.path() / "here");
    fs::create_directory(temp_.path() / "installed");
    fs::current_path(temp_.path() / "here");
  }
  void TearDown() override { fs::current_path(old_cwd_); }

  std::string Installed() const { return temp_ / "installed"; }

  // The first line read from LOGO.DIZ, or the error stop's number and message.
  std::string FirstLine(const std::string& name, const std::string& fallback) {
    TextFile file;
    file.SetFallbackFolder(fallback);
    try {
      file.Open(name);
      return file.AtEnd() ? "(empty)" : file.ReadLine();
    } catch (const RuntimeError& e) {
      return std::to_string(e.code()) + " " + e.what();
    }
  }

  TempFolder temp_{"lander-datafolder"};
  fs::path old_cwd_;
};

TEST_F(DataFolderTest, TheCurrentDirectoryFirstThenTheDataFolder) {
  struct Case {
    const char* what;
    bool here;       // LOGO.DIZ in the current directory
    bool installed;  // LOGO.DIZ in the data folder
    bool fallback;   // the data folder is given
    std::string first_line;
  };
  const Case cases[] = {
      {"both: the current directory's", true, true, true, "here"},
      {"only the current directory", true, false, true, "here"},
      {"only the data folder", false, true, true, "installed"},
      {"neither", false, false, true, "53 File not found"},
      {"no data folder given", false, true, false, "53 File not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(temp_.path() / "here" / "LOGO.DIZ");
    fs::remove(temp_.path() / "installed" / "LOGO.DIZ");
    if (c.here) temp_.Write("here/LOGO.DIZ", "here\r\n");
    if (c.installed) temp_.Write("installed/LOGO.DIZ", "installed\r\n");
    EXPECT_EQ(FirstLine("LOGO.DIZ", c.fallback ? Installed() : ""), c.first_line);
  }
}

TEST_F(DataFolderTest, OnlyAMissingFileFallsBack) {
  temp_.Write("installed/LOGO.DIZ", "installed\r\n");
  // A dangling link is no file: the data folder's is read.
  ASSERT_EQ(symlink("nowhere", "LOGO.DIZ"), 0);
  EXPECT_EQ(FirstLine("LOGO.DIZ", Installed()), "installed");
  fs::remove("LOGO.DIZ");
  // A folder or an unreadable file in the current directory is the player's
  // own: its error stop comes, not the installed title.
  fs::create_directory("LOGO.DIZ");
  EXPECT_EQ(FirstLine("LOGO.DIZ", Installed()), "75 LOGO.DIZ is a directory");
  fs::remove("LOGO.DIZ");
  // An absolute name means that file only.
  EXPECT_EQ(FirstLine((temp_.path() / "here" / "LOGO.DIZ").string(), Installed()), "53 File not found");
}

TEST_F(DataFolderTest, AnUnreadableInstalledFileNamesItsPath) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string path = temp_.Write("installed/LOGO.DIZ", "installed\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  EXPECT_EQ(FirstLine("LOGO.DIZ", Installed()), "70 " + path + " cannot be read: permission denied");
}

TEST(DataFolderBeside, FollowsTheInstallLayoutFromTheProgramsFolder) {
  const std::string folder = app::DataFolderBeside("/opt/games/lander-1/bin/lander");
  // The layout is the build's; whatever it is, it starts at the program's
  // folder and ends in the game's own data folder.
  EXPECT_EQ(fs::path(folder).filename(), "lander");
  EXPECT_EQ(folder.rfind("/opt/games/lander-1/", 0), 0u) << folder;
  EXPECT_EQ(folder, fs::path(folder).lexically_normal().string());
  EXPECT_EQ(app::DataFolderBeside(""), "");
  // The running test's own program gives a folder beside it.
  const std::string mine = app::InstalledDataFolder();
  ASSERT_FALSE(mine.empty());
  EXPECT_TRUE(fs::path(mine).is_absolute());
}

// The build's own game reads the source tree's title text; the same
// program anywhere else never looks into the sources.
TEST(DataFolderOf, TheSourcesOnlyForTheProgramInItsOwnBuildFolder) {
  const fs::path game = LANDER_BINARY;
  const std::string sources = (fs::path(LANDER_SOURCE_DIR) / "data").string();
  TempFolder temp{"lander-datafolder-of"};
  fs::create_directory_symlink(game.parent_path(), temp.path() / "link");
  struct Case {
    const char* what;
    std::string program;
    std::string data_folder;
  };
  const Case cases[] = {
      {"the build's game", game.string(), sources},
      {"its folder reached by a link", (temp.path() / "link" / "lander").string(), sources},
      {"its folder named another way", (game.parent_path() / "." / "lander").string(), sources},
      {"a copy elsewhere", (temp.path() / "lander").string(), app::DataFolderBeside((temp.path() / "lander").string())},
      {"an installed game", "/usr/games/lander", app::DataFolderBeside("/usr/games/lander")},
      {"a folder that is not there", "/nowhere/bin/lander", app::DataFolderBeside("/nowhere/bin/lander")},
      {"no program", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(app::DataFolderOf(c.program), c.data_folder);
  }
  // The test's own program lies elsewhere in the build tree: no sources.
  EXPECT_NE(app::InstalledDataFolder(), sources);
}

}  // namespace
