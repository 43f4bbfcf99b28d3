// The game's icon: the lander over the cart, drawn with the game's own drawing operations.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

inline constexpr int kIconMinSize = 16;
inline constexpr int kIconMaxSize = 512;  // the page's largest icon

// A size x size picture (kIconMinSize to kIconMaxSize), row-major, four bytes
// a pixel in the order red, green, blue, alpha. What is not drawn is fully
// transparent.
std::vector<std::uint8_t> IconRgba(int size);

}  // namespace platform
