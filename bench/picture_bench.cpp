// Speed of turning the visual page into the monitor's picture (goal: under 0.3 ms for 640x480) and of enlarging it for the window.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/display/picture.h"
#include "platform/display/screen_state.h"
#include "platform/display/sharp_scale.h"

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

// The window's sharp enlargement of a picture with a different colour at
// nearly every pixel (the worst case: no run of equal pixels to skip), to
// the texture the window fills for it: picture w x h, texture tw x th.
void BM_SharpScale(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const int tw = static_cast<int>(state.range(2)), th = static_cast<int>(state.range(3));
  std::vector<std::uint32_t> src(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = 0xff000000u | static_cast<std::uint32_t>((i * 7 + i / 640) % 16) * 0x0a0b0cu;
  std::vector<std::uint32_t> dst(static_cast<std::size_t>(tw) * th);
  platform::SharpScaler scaler;
  for (auto _ : state) {
    scaler.Scale(src.data(), w, h, tw, th, dst.data(), tw);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(dst.size()));
}
BENCHMARK(BM_SharpScale)
    ->Args({640, 350, 640, 480})    // the flight in a 640x480 window
    ->Args({640, 350, 640, 960})    // the flight in a 1280x960 window
    ->Args({320, 200, 320, 960})    // the low-resolution mode there
    ->Args({640, 350, 800, 600})    // neither axis a whole multiple
    ->Args({640, 350, 1440, 1080})  // full screen on 1920x1080
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
