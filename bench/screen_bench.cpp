// Speed of the flight's per-frame page work and of the picture conversion the presenter does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/display/picture.h"
#include "platform/display/screen_state.h"
#include "platform/display/text_cells.h"

namespace {

using platform::ScreenState;

std::unique_ptr<ScreenState> FlightScreen() {
  auto s = std::make_unique<ScreenState>();
  platform::SetScreenMode(*s, platform::Mode640x350, 1, 0);
  platform::FillBox(*s, 0, 0, 639, 349, 8);
  return s;
}

constexpr std::size_t kFlightPage = 640 * 350;

// What every flight frame does to the pages: show the hidden page, then clear it.
void BM_CopyPageAndClear(benchmark::State& state) {
  auto s = FlightScreen();
  for (auto _ : state) {
    platform::CopyPage(*s, 1, 0);
    platform::ClearScreen(*s);
    benchmark::DoNotOptimize(s->pages[0].data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * kFlightPage);
}
BENCHMARK(BM_CopyPageAndClear);

// The floor: plain memcpy and memset of the same bytes.
void BM_MemcpyAndMemset(benchmark::State& state) {
  std::vector<std::uint8_t> a(kFlightPage, 8), b(kFlightPage, 0);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kFlightPage);
    std::memset(a.data(), 0, kFlightPage);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * kFlightPage);
}
BENCHMARK(BM_MemcpyAndMemset);

// Both in turn in one loop, so that the ratio is measured under the same
// conditions (caches, clock); the goal is a ratio of at most 1.5.
void BM_CopyClearRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  auto s = FlightScreen();
  std::vector<std::uint8_t> a(kFlightPage, 8), b(kFlightPage, 0);
  Clock::duration ours{}, plain{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    platform::CopyPage(*s, 1, 0);
    platform::ClearScreen(*s);
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    std::memcpy(b.data(), a.data(), kFlightPage);
    std::memset(a.data(), 0, kFlightPage);
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    ours += t1 - t0;
    plain += t2 - t1;
  }
  state.counters["ratio"] = plain.count() > 0 ? double(ours.count()) / double(plain.count()) : 0.0;
}
BENCHMARK(BM_CopyClearRatio);

// A full screen of text, as the story and score screens write it.
void BM_PrintScreenOfText(benchmark::State& state) {
  auto s = std::make_unique<ScreenState>();
  platform::SetScreenMode(*s, platform::Mode640x480);
  const std::string line(79, 'W');
  for (auto _ : state) {
    platform::Locate(*s, 1, 1);
    for (int i = 0; i < 29; ++i) platform::PrintText(*s, line, nullptr);
    benchmark::DoNotOptimize(s->pages[0].data());
  }
}
BENCHMARK(BM_PrintScreenOfText);

// The presenter's conversion of a 640 x 480 picture through the registers
// (goal: under 0.3 ms).
void BM_ToRgba640x480(benchmark::State& state) {
  auto s = std::make_unique<ScreenState>();
  platform::SetScreenMode(*s, platform::Mode640x480);
  for (int y = 0; y < 480; ++y) platform::DrawLine(*s, 0, y, 639, 479 - y, y % 16);
  std::vector<std::uint32_t> out;
  for (auto _ : state) {
    platform::ToRgba(*s, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ToRgba640x480)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
