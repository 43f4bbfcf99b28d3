// How the window chooses between the graphics card's renderer and its own framebuffer at the start: the option, the environment, and what the machine has.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstring>
#include <memory>
#include <string>

#include "platform/sdl/open_window.h"
#include "platform/sdl/window_core.h"
#include "support/window/xvfb.h"

namespace {

using platform::SdlWindowOptions;
using testing_support::ChildProcess;

// Nothing OpenGL could draw with on a graphics card, as the window judges it.
bool NoGraphicsDevice() {
  if (access("/dev/nvidia0", F_OK) == 0) return false;
  DIR* dri = opendir("/dev/dri");
  if (!dri) return true;
  bool found = false;
  while (const dirent* e = readdir(dri))
    found |= std::strncmp(e->d_name, "renderD", 7) == 0 || std::strncmp(e->d_name, "card", 4) == 0;
  closedir(dri);
  return !found;
}

struct Case {
  const char* name;
  SdlWindowOptions::Path option;
  const char* presenter;      // LANDER_PRESENTER, or null for none
  const char* render_driver;  // SDL_RENDER_DRIVER, or null for none
  const char* want;           // the path, or the start of the error
};

class PathTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_.Start("800x600x24");
  }
  static void TearDownTestSuite() {
    server_.Stop();
  }
  void SetUp() override {
    if (!testing_support::ProgramInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server_) << server_.error();
  }

  // The path a window opened as `c` says takes, or its error.
  static std::string Opened(const Case& c) {
    const std::string display = server_->display();
    ChildProcess child([&c, display](const ChildProcess::Link& link) {
      setenv("DISPLAY", display.c_str(), 1);
      setenv("SDL_VIDEODRIVER", "x11", 1);
      unsetenv("LANDER_PRESENTER");
      unsetenv("SDL_RENDER_DRIVER");
      if (c.presenter) setenv("LANDER_PRESENTER", c.presenter, 1);
      if (c.render_driver) setenv("SDL_RENDER_DRIVER", c.render_driver, 1);
      SdlWindowOptions options;
      options.sound = false;
      options.path = c.option;
      std::string error;
      auto window = platform::OpenSdlWindow(options, &error);
      if (!window) {
        link.WriteLine("error " + error);
        return 0;
      }
      // Whether an OpenGL driver was loaded on the way.
      std::ifstream maps("/proc/self/maps");
      const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
      const bool gl = mapped.find("libGLX") != std::string::npos || mapped.find("_dri.so") != std::string::npos;
      link.WriteLine(platform::SdlWindowPath() + (gl ? " with OpenGL" : ""));
      return 0;
    });
    std::string line;
    if (!child.Receive(line)) return "no answer";
    child.Wait();
    return line;
  }

  static inline testing_support::SuiteServer server_;
};


TEST_F(PathTest, TheOptionThenTheEnvironmentThenTheMachineDecide) {
  const Case cases[] = {
      {"card asked for", SdlWindowOptions::kCard, nullptr, nullptr, "card"},
      {"framebuffer asked for", SdlWindowOptions::kFramebuffer, nullptr, nullptr, "framebuffer"},
      {"the environment asks for the card", SdlWindowOptions::kAuto, "card", nullptr, "card"},
      {"the environment asks for the framebuffer", SdlWindowOptions::kAuto, "framebuffer", nullptr, "framebuffer"},
      {"the option beats the environment", SdlWindowOptions::kCard, "framebuffer", nullptr, "card"},
      {"auto in the environment, as nothing asked for", SdlWindowOptions::kAuto, "auto", nullptr, nullptr},
      {"SDL's software renderer is the CPU", SdlWindowOptions::kAuto, nullptr, "software", "framebuffer"},
      {"a word the window does not know", SdlWindowOptions::kAuto, "gpu",  nullptr,
       "error LANDER_PRESENTER must be auto, card or framebuffer, not \"gpu\""},
      // Under Xvfb OpenGL is Mesa's software rasteriser whatever the machine
      // has, so the choice by the renderer string gives the framebuffer too.
      {"nothing asked for", SdlWindowOptions::kAuto, nullptr, nullptr, nullptr},
  };
  // On a machine with no graphics device the window knows before it loads
  // OpenGL; elsewhere it asks the renderer SDL makes.
  const std::string automatic = NoGraphicsDevice() ? "framebuffer" : "framebuffer with OpenGL";
  for (const Case& c : cases) {
    const std::string want = c.want ? c.want : automatic;
    const std::string got = Opened(c);
    if (want == "card")
      EXPECT_EQ(got, "card with OpenGL") << c.name;
    else
      EXPECT_EQ(got, want) << c.name;
  }
}

}  // namespace
