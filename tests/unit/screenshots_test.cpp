// Tests of the pictures' writer: the player's pictures folder, every Print Screen one new picture, and the names a replay may write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/display/picture.h"
#include "platform/input/keyboard.h"
#include "platform/machine/screenshots.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Slurp;
using testing_support::Spit;
using testing_support::TempFolder;

// Where the player's pictures go, for each way user-dirs.dirs may say it.
TEST(PlayerPictureFolder, FollowsUserDirsElsePictures) {
  TempFolder home("lander-home");
  const std::string h = home.path().string();
  struct Case {
    const char* what;
    std::string user_dirs;      // the file's text; empty: no file
    bool in_xdg_config = false; // in $XDG_CONFIG_HOME instead of ~/.config
    std::string want;           // under the home folder
  };
  const Case cases[] = {
      {"no user-dirs.dirs", "", false, "/Pictures/Lander"},
      {"the usual line", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", false, "/Bilder/Lander"},
      {"in XDG_CONFIG_HOME", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n", true, "/Fotos/Lander"},
      {"blanks, comments and other folders",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_PICTURES_DIR = \"$HOME/My Pictures\"\n",
       false, "/My Pictures/Lander"},
      {"an escaped quote", "XDG_PICTURES_DIR=\"$HOME/a\\\"b\"\n", false, "/a\"b/Lander"},
      {"the last line wins", "XDG_PICTURES_DIR=\"$HOME/one\"\nXDG_PICTURES_DIR=\"$HOME/two\"\n", false, "/two/Lander"},
      {"the home folder itself means none", "XDG_PICTURES_DIR=\"$HOME/\"\n", false, "/Pictures/Lander"},
      {"a relative name is not used", "XDG_PICTURES_DIR=\"pics\"\n", false, "/Pictures/Lander"},
      {"an unclosed quote is not used", "XDG_PICTURES_DIR=\"$HOME/pics\n", false, "/Pictures/Lander"},
      {"a NUL in the name is not used", std::string("XDG_PICTURES_DIR=\"/tmp/h/pics\0/x\"\n", 34), false,
       "/Pictures/Lander"},
      {"an escape in the name is not used", "XDG_PICTURES_DIR=\"$HOME/a\x1b[2Jb\"\n", false, "/Pictures/Lander"},
      {"a usable line after the bad one", std::string("XDG_PICTURES_DIR=\"/x\0\"\nXDG_PICTURES_DIR=\"$HOME/ok\"\n", 51),
       false, "/ok/Lander"},
      {"only the first 64 KiB are read", std::string(70000, '#') + "\nXDG_PICTURES_DIR=\"$HOME/late\"\n", false,
       "/Pictures/Lander"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home.path() / ".config");
    fs::remove_all(home.path() / "xdg");
    const fs::path config = home.path() / (c.in_xdg_config ? "xdg" : ".config");
    if (!c.user_dirs.empty()) {
      fs::create_directories(config);
      Spit(config / "user-dirs.dirs", c.user_dirs);
    }
    EXPECT_EQ(platform::PlayerPictureFolder(h, c.in_xdg_config ? h + "/xdg" : ""), h + c.want);
  }
  // An absolute folder as it stands, and no home at all: the current folder.
  fs::create_directories(home.path() / ".config");
  Spit(home.path() / ".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"/srv/shots\"\n");
  EXPECT_EQ(platform::PlayerPictureFolder(h, ""), "/srv/shots/Lander");
  EXPECT_EQ(platform::PlayerPictureFolder("", ""), ".");
}

TEST(StaysInCurrentFolder, OnlyNamesBelowTheCurrentFolder) {
  for (const char* name : {"a.png", "pictures/a.png", "..a.png", "a..png", "./a.png", "x/..y/a.png"}) {
    EXPECT_TRUE(platform::StaysInCurrentFolder(name)) << name;
  }
  for (const char* name : {"/tmp/a.png", "../a.png", "x/../../a.png", "..", "x/..", ""}) {
    EXPECT_FALSE(platform::StaysInCurrentFolder(name)) << name;
  }
#ifdef _WIN32
  // Backslashes part folders as well, a drive or a stream is elsewhere, and
  // dots and spaces at a name's end fall away.
  EXPECT_TRUE(platform::StaysInCurrentFolder("pictures\\a.png"));
  for (const char* name : {"..\\a.png", "x\\..\\..\\a.png", "\\a.png", "C:\\a.png", "C:a.png", "a.png:hidden",
                           "x\\... \\a.png", ".. /a.png"}) {
    EXPECT_FALSE(platform::StaysInCurrentFolder(name)) << name;
  }
#endif
}

// Twenty presses of Print Screen before one ask: twenty pictures, in a
// folder made for them, and an existing picture is never written over.
TEST(Screenshots, EveryPressMakesOneNewPictureInAFolderMadeForIt) {
  TempFolder dir("lander-shots");
  const fs::path folder = dir.path() / "Pictures" / "Lander";
  static platform::ScreenState screen;
  platform::SetScreenMode(screen, platform::Mode640x350, 1, 0);
  platform::Screenshots shots(screen, folder.string());
  std::vector<std::string> saved;
  shots.SetSaved([&saved](const std::string& file) { saved.push_back(file); });
  platform::Keyboard kb;
  kb.SetShotTaker(&shots);
  fs::create_directories(folder);
  Spit(folder / "lander-0002.png", "kept");

  for (int i = 0; i < 20; ++i) kb.AskForShot();
  kb.Take();
  ASSERT_EQ(saved.size(), 20u);
  EXPECT_EQ(saved.front(), (folder / "lander-0001.png").string());
  EXPECT_EQ(saved.back(), (folder / "lander-0021.png").string());
  EXPECT_EQ(Slurp(folder / "lander-0002.png"), "kept");
  std::size_t pictures = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() == ".png") ++pictures;
  }
  EXPECT_EQ(pictures, 21u) << "twenty new ones beside the one kept";
  struct stat st;
  ASSERT_EQ(stat(saved.front().c_str(), &st), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "a picture gets what any new file gets";
}

// The player's picture may be enlarged to what the window showed.
TEST(Screenshots, ThePlayersPictureGoesThroughTheEnlargement) {
  TempFolder dir("lander-shots");
  static platform::ScreenState screen;
  platform::SetScreenMode(screen, platform::Mode640x350, 1, 0);
  platform::Screenshots shots(screen, dir.path().string());
  shots.SetEnlarge([](const platform::ScreenState& s, std::vector<std::uint32_t>& out, int* w, int* h) {
    EXPECT_EQ(s.mode, platform::Mode640x350);
    *w = 640;
    *h = 480;
    out.assign(640 * 480, 0xFF102030u);
  });
  const auto file = shots.PlayerShot();
  ASSERT_TRUE(file.has_value());
  const std::string png = Slurp(*file);
  ASSERT_GT(png.size(), 24u);
  // The PNG header's width and height.
  auto be32 = [&png](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 640);
  EXPECT_EQ(be32(20), 480);
}

}  // namespace
