// The bare page traffic of a flight frame, the floor the frame's page work is measured against.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace bench {

// One page of the flight's 640 x 350 mode.
inline constexpr std::size_t kFlightPageBytes = 640 * 350;

// What every flight frame must at least do to its pages, in plain memcpy
// and memset: show the hidden page, then clear it.
class BarePageTraffic {
 public:
  BarePageTraffic() : hidden_(kFlightPageBytes, 7), shown_(kFlightPageBytes, 0) {}
  void Frame() {
    std::memcpy(shown_.data(), hidden_.data(), kFlightPageBytes);
    std::memset(hidden_.data(), 0, kFlightPageBytes);
    benchmark::DoNotOptimize(shown_.data());
    benchmark::DoNotOptimize(hidden_.data());
    benchmark::ClobberMemory();
  }

 private:
  std::vector<unsigned char> hidden_, shown_;
};

}  // namespace bench
