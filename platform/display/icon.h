// The game's icon, drawn with the game's own drawing operations: the lander over its cart under a few stars.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// The icon at `size` x `size` pixels (16 to 256), rows of 0xAARRGGBB words:
// the picture's black is transparent, everything drawn is opaque.
std::vector<std::uint32_t> DrawIcon(int size);

}  // namespace platform
