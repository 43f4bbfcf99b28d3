// Speed of the flight's per-frame page work against its bare floor, and of a screen of text.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "platform/display/screen_state.h"
#include "platform/display/text_cells.h"
#include "page_traffic.h"

namespace {

using platform::ScreenState;

std::unique_ptr<ScreenState> FlightScreen() {
  auto s = std::make_unique<ScreenState>();
  platform::SetScreenMode(*s, platform::Mode640x350, 1, 0);
  platform::FillBox(*s, 0, 0, 639, 349, 8);
  return s;
}

using bench::kFlightPageBytes;

// What every flight frame does to the pages through the game's own page
// operations: show the hidden page (CopyPage 1 to 0), then clear it.
void BM_CopyPageThenClearScreen(benchmark::State& state) {
  auto s = FlightScreen();
  for (auto _ : state) {
    platform::CopyPage(*s, 1, 0);
    platform::ClearScreen(*s);
    benchmark::DoNotOptimize(s->pages[0].data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * kFlightPageBytes);
}
BENCHMARK(BM_CopyPageThenClearScreen);

// The floor: the same bytes in plain memcpy and memset.
void BM_BarePageTraffic(benchmark::State& state) {
  bench::BarePageTraffic p;
  for (auto _ : state) p.Frame();
  state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * kFlightPageBytes);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BarePageTraffic);

// Both in turn in one loop, so that the ratio is measured under the same
// conditions (caches, clock); the goal is a ratio of at most 1.5.
void BM_CopyClearRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  auto s = FlightScreen();
  bench::BarePageTraffic bare;
  Clock::duration ours{}, plain{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    platform::CopyPage(*s, 1, 0);
    platform::ClearScreen(*s);
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    bare.Frame();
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

}  // namespace

BENCHMARK_MAIN();
