// Cost of the framebuffer path's scaling alone: one 640x350 picture enlarged into a window's frame, apart from the transfer to the window system.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/display/frame_fill.h"
#include "platform/display/screen_state.h"

namespace {

// The flight's 640x350 picture with a different colour at nearly every
// pixel (no run of equal pixels makes it cheaper).
std::unique_ptr<platform::ScreenState> Flight(int shift) {
  auto s = std::make_unique<platform::ScreenState>();
  platform::SetScreenMode(*s, platform::Mode640x350);
  for (std::size_t i = 0; i < 640 * 350; ++i)
    s->pages[0][i] = static_cast<std::uint8_t>((i * 7 + i / 640 + static_cast<std::size_t>(shift)) % 16);
  return s;
}

// A whole picture into the window's frame of `fw` x `fh` (its 4:3 rectangle):
// every row converted and written, as after a change of size or colours, or
// for a picture that changed everywhere.
void BM_FillWholePicture(benchmark::State& state) {
  const int fw = static_cast<int>(state.range(0)), fh = static_cast<int>(state.range(1));
  const platform::PictureRect rect = platform::FitFourByThree(fw, fh);
  const auto a = Flight(0), b = Flight(1);
  const auto colours = platform::ArgbColours(*a);
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(fw) * static_cast<std::size_t>(fh));
  std::vector<platform::RowSpan> rows;
  platform::FrameFiller filler;
  bool odd = false;
  for (auto _ : state) {
    filler.SetPicture(odd ? *b : *a, colours);
    odd = !odd;
    rows.clear();
    filler.Fill(frame.data(), fw, rect, false, rows);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rect.w) * rect.h);
}
BENCHMARK(BM_FillWholePicture)->Args({1280, 960})->Args({1920, 1080})->Args({640, 480})->Unit(benchmark::kMicrosecond);

// A flight frame: the lander and the pad moved, 60 of the 350 rows changed.
void BM_FillFlightFrame(benchmark::State& state) {
  const int fw = static_cast<int>(state.range(0)), fh = static_cast<int>(state.range(1));
  const platform::PictureRect rect = platform::FitFourByThree(fw, fh);
  const auto a = Flight(0);
  auto b = std::make_unique<platform::ScreenState>(*a);
  for (int y = 100; y < 140; ++y)
    for (int x = 300; x < 340; ++x) b->pages[0][static_cast<std::size_t>(y) * 640 + x] ^= 5;
  for (int y = 320; y < 340; ++y)
    for (int x = 0; x < 640; ++x) b->pages[0][static_cast<std::size_t>(y) * 640 + x] ^= 3;
  const auto colours = platform::ArgbColours(*a);
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(fw) * static_cast<std::size_t>(fh));
  std::vector<platform::RowSpan> rows;
  platform::FrameFiller filler;
  filler.SetPicture(*a, colours);
  filler.Fill(frame.data(), fw, rect, true, rows);
  bool odd = false;
  for (auto _ : state) {
    filler.SetPicture(odd ? *a : *b, colours);
    odd = !odd;
    rows.clear();
    filler.Fill(frame.data(), fw, rect, false, rows);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillFlightFrame)->Args({1280, 960})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
