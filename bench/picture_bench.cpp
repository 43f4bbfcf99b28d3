// Speed of turning the visual page into the monitor's picture (goal: under 0.3 ms for 640x480).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/picture.h"
#include "platform/screen.h"

namespace {

std::unique_ptr<platform::ScreenState> Screen(platform::ScreenMode mode) {
  auto s = std::make_unique<platform::ScreenState>();
  s->mode = mode;
  for (std::size_t i = 0; i < s->pages[0].size(); ++i) s->pages[0][i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
  return s;
}

void BM_ToRgba(benchmark::State& state) {
  auto s = Screen(static_cast<platform::ScreenMode>(state.range(0)));
  std::vector<std::uint32_t> out;
  for (auto _ : state) {
    platform::ToRgba(*s, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_ToRgba)->Arg(platform::Mode640x480)->Arg(platform::Mode640x350)->Unit(benchmark::kMicrosecond);

void BM_PictureHash(benchmark::State& state) {
  auto s = Screen(static_cast<platform::ScreenMode>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(platform::PictureHash(*s));
}
BENCHMARK(BM_PictureHash)->Arg(platform::Mode640x480)->Arg(platform::Mode640x350)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
