// Headless flight frames per second, drawing included, against the bare page traffic of a frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/session.h"
#include "flight/flight.h"
#include "flight/trace.h"
#include "platform/host/headless_presenter.h"
#include "platform/machine/machine.h"

namespace {

using game::Screen;

constexpr std::size_t kPageBytes = 640 * 350;

// A game that runs frame after frame with no keys: the lander falls and
// crashes, and the lives are handed back when they run out. The machine is
// built by the Session, as for every run, with no key source and the console
// going nowhere.
class Flight {
 public:
  explicit Flight(game::FlightObserver* observer = nullptr)
      : null_(std::fopen("/dev/null", "w")), observer_(observer) {
    app::SessionConfig config;
    config.keys = app::SessionConfig::Keys::kSource;
    config.console = platform::Console{null_, true, true};
    session_ = std::make_unique<app::Session>(std::move(config));
    session_->Start(presenter_);
    g_.lives = 3;
    next_ = flight::NewRound(g_, m(), observer_);
  }
  ~Flight() {
    session_.reset();
    std::fclose(null_);
  }

  void Frame() {
    next_ = flight::FlightFrame(g_, m(), observer_);
    if (next_ == Screen::NewRound) next_ = flight::NewRound(g_, m(), observer_);
    if (next_ == Screen::GameOver) g_.lives = 3;
  }

 private:
  platform::Machine& m() { return session_->machine(); }

  platform::HeadlessPresenter presenter_;
  std::FILE* null_;
  std::unique_ptr<app::Session> session_;
  game::FlightObserver* observer_;
  game::GameState g_;
  Screen next_ = Screen::Flight;
};

// What every frame must at least do: show the hidden page and clear it.
class PageTraffic {
 public:
  PageTraffic() : hidden_(kPageBytes, 7), shown_(kPageBytes, 0) {}
  void Frame() {
    std::memcpy(shown_.data(), hidden_.data(), kPageBytes);
    std::memset(hidden_.data(), 0, kPageBytes);
    benchmark::DoNotOptimize(shown_.data());
    benchmark::DoNotOptimize(hidden_.data());
    benchmark::ClobberMemory();
  }

 private:
  std::vector<unsigned char> hidden_, shown_;
};

void BM_FlightFrame(benchmark::State& state) {
  Flight f;
  for (auto _ : state) f.Frame();
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FlightFrame);

void BM_FlightFrameTraced(benchmark::State& state) {
  std::FILE* out = std::fopen("/dev/null", "w");
  {
    flight::TraceWriter trace(out);
    Flight f(&trace);
    for (auto _ : state) f.Frame();
  }
  std::fclose(out);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FlightFrameTraced);

void BM_PageCopyAndClear(benchmark::State& state) {
  PageTraffic p;
  for (auto _ : state) p.Frame();
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PageCopyAndClear);

// Both side by side in the same iterations, so the ratio sees the same
// machine load: a frame's time over the time of its bare page traffic.
void BM_FrameOverPageTraffic(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Flight f;
  PageTraffic p;
  constexpr int kBatch = 32;
  Clock::duration frames{}, traffic{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) f.Frame();
    auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) p.Frame();
    auto t2 = Clock::now();
    frames += t1 - t0;
    traffic += t2 - t1;
  }
  state.counters["ratio"] = std::chrono::duration<double>(frames).count() /
                            std::chrono::duration<double>(traffic).count();
}
BENCHMARK(BM_FrameOverPageTraffic);

}  // namespace

BENCHMARK_MAIN();
