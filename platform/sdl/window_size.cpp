// The window's size: the largest whole multiple of 640x480 the usable screen holds, and a scale asked for lowered to it.
#include "platform/sdl/window_size.h"

namespace platform {

namespace {

std::string Size(int scale) { return std::to_string(640 * scale) + "x" + std::to_string(480 * scale); }

}  // namespace

WindowScale FitScale(int requested, int usable_width, int usable_height) {
  const bool known = usable_width > 0 && usable_height > 0;
  if (!known) return {requested > 0 ? requested : 2, {}};
  int fits = 1;
  while (640 * (fits + 1) <= usable_width && 480 * (fits + 1) + kTitleBarRoom <= usable_height) ++fits;
  if (requested <= 0) return {fits, {}};
  if (requested <= fits) return {requested, {}};
  return {fits, "scale " + std::to_string(requested) + " (" + Size(requested) + ") does not fit the screen (" +
                    std::to_string(usable_width) + "x" + std::to_string(usable_height) +
                    " usable); the window opens at scale " + std::to_string(fits) + " (" + Size(fits) + ")"};
}

}  // namespace platform
