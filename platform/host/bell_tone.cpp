// The bell's sound: a square wave like the PC speaker's, about 800 Hz for a quarter second.
#include "platform/host/bell_tone.h"

namespace platform {

namespace {
constexpr int kBellHz = 800;
constexpr std::int16_t kBellLevel = 6000;
}  // namespace

std::vector<std::int16_t> BellTone(int rate) {
  std::vector<std::int16_t> tone(static_cast<std::size_t>(rate / 4));
  for (std::size_t i = 0; i < tone.size(); ++i) {
    const bool high = (static_cast<long>(i) * 2 * kBellHz / rate) % 2 == 0;
    tone[i] = high ? kBellLevel : static_cast<std::int16_t>(-kBellLevel);
  }
  return tone;
}

}  // namespace platform
