// The bell's sound: a square wave like the PC speaker's, the one sample every port that plays sound plays.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// About 800 Hz for a quarter of a second, as mono 16-bit samples at `rate` a second.
std::vector<std::int16_t> BellTone(int rate);

}  // namespace platform
