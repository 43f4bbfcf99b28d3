// The window's size: the largest whole multiple of 640x480 the usable screen holds, and a scale asked for lowered to it.
#include "platform/sdl/window_size.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  int requested;
  int width, height;  // the usable screen; 0 x 0 not known
  int scale;
  const char* lowered;  // the line that says so, or nothing
};

const Case kCases[] = {
    // Nothing asked: the largest that fits with room for a title bar.
    {0, 1920, 1080, 2, ""},
    {0, 3840, 2160, 4, ""},
    {0, 1280, 1024, 2, ""},
    {0, 800, 600, 1, ""},
    // A screen too small even for once: once, as small as the game shows.
    {0, 640, 400, 1, ""},
    {0, 0, 0, 2, ""},
    // Asked for: kept while it fits, at either end of the range.
    {1, 1920, 1080, 1, ""},
    {2, 1920, 1080, 2, ""},
    {16, 10240, 7680 + 48, 16, ""},
    {1, 640, 400, 1, ""},
    {3, 0, 0, 3, ""},
    // Too large: lowered to the largest that fits, in one line.
    {3, 1920, 1080, 2,
     "scale 3 (1920x1440) does not fit the screen (1920x1080 usable); the window opens at scale 2 (1280x960)"},
    {16, 1920, 1080, 2,
     "scale 16 (10240x7680) does not fit the screen (1920x1080 usable); the window opens at scale 2 (1280x960)"},
    {16, 10240, 7680, 15,
     "scale 16 (10240x7680) does not fit the screen (10240x7680 usable); the window opens at scale 15 (9600x7200)"},
    {2, 800, 600, 1, "scale 2 (1280x960) does not fit the screen (800x600 usable); the window opens at scale 1 (640x480)"},
};

TEST(WindowSize, TheScaleFitsTheUsableScreen) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.requested) + " on " + std::to_string(c.width) + "x" + std::to_string(c.height));
    const platform::WindowScale got = platform::FitScale(c.requested, c.width, c.height);
    EXPECT_EQ(got.scale, c.scale);
    EXPECT_EQ(got.lowered, c.lowered);
  }
}

}  // namespace
