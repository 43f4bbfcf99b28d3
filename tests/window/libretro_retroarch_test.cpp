// The libretro core under Debian's RetroArch, in a private X server: its picture after 600 frames is the headless program's title.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ask_pictures.h"
#include "support/files.h"
#include "support/program.h"
#include "support/screens_check.h"
#include "support/window/xvfb.h"

namespace {

class RetroArchTest : public screens_check::InDataFolder {};

TEST_F(RetroArchTest, ShowsTheHeadlessTitle) {
#ifdef LANDER_SANITIZED_CORE
  GTEST_SKIP() << "a core built with the sanitizers does not load into RetroArch; the core's own frontend test runs it";
#endif
  for (const char* program : {"retroarch", "dbus-run-session"})
    if (!testing_support::ProgramInstalled(program)) GTEST_SKIP() << program << " is not installed";
  std::string why;
  const auto server = testing_support::Xvfb::Start(&why, "800x600x24");
  ASSERT_TRUE(server) << why;
  const testing_support::TempFolder home;
  const std::string config = home / "retroarch.cfg";
  const std::string picture = home / "frame600.png";
  {
    std::ofstream out(config);
    // The screenshot is the core's own picture, not the window's; no sound
    // device and no menu are needed to play.
    out << "video_driver = \"gl\"\n"
           "audio_driver = \"null\"\n"
           "menu_driver = \"null\"\n"
           "video_gpu_screenshot = \"false\"\n"
           "config_save_on_exit = \"false\"\n";
  }
  testing_support::ProgramRun run;
  run.program = "dbus-run-session";
  run.args = {"--",           "retroarch", "-c", config, "-L", LANDER_LIBRETRO_CORE,
              std::string(LANDER_SOURCE_DIR) + "/data/LOGO.DIZ", "--max-frames=600", "--max-frames-ss",
              "--max-frames-ss-path=" + picture};
  run.dir = home.path();
  // RetroArch keeps its files under HOME: the test's own folder.
  run.env = {{"DISPLAY", server->display()}, {"HOME", home.path().string()}, {"XDG_CONFIG_HOME", home / ".config"}};
  const auto result = testing_support::RunProgram(run);
  ASSERT_EQ(result.status, 0) << result.err;
  testing_support::Capture shot;
  ASSERT_TRUE(testing_support::ReadPng(picture, shot, &why)) << why << "\n" << result.err;
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 480);
  // The title waits for a key: every ask of its wait shows the same picture.
  const auto headless = testing_support::HeadlessPicturesAt({}, {3});
  EXPECT_EQ(testing_support::WordsHash(shot.pixels), headless.at(3));
}

}  // namespace
