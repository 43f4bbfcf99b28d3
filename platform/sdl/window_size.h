// The window's size on the screen: a whole multiple of 640x480 that fits the usable screen with room for a title bar.
#pragma once

#include <string>

namespace platform {

// A title bar's room above the window, which the usable screen does not leave out.
inline constexpr int kTitleBarRoom = 48;

struct WindowScale {
  int scale = 1;
  // The scale asked for did not fit and was lowered: what to tell the player, in one line.
  std::string lowered;
};

// The window's scale on a usable screen of `usable_width` x `usable_height`
// (0 x 0: not known). `requested` 0 is the largest multiple that fits; a
// larger one than fits is lowered to it; at least 1 whatever the screen.
WindowScale FitScale(int requested, int usable_width, int usable_height);

}  // namespace platform
