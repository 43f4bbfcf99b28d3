// Headless flight frames per second, drawing included, and a frame against its bare page traffic.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/session.h"
#include "flight/flight.h"
#include "flight/trace.h"
#include "page_traffic.h"
#include "platform/host/headless_presenter.h"
#include "platform/machine/machine.h"

namespace {

using game::Screen;

// A game that runs frame after frame with no keys: the lander falls and
// crashes, and the lives are handed back when they run out. The machine is
// built by the Session, as for every run, with no key source and the console
// going nowhere.
class Flight {
 public:
  explicit Flight(flight::FlightObserver* observer = nullptr)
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
  flight::FlightObserver* observer_;
  game::GameState g_;
  Screen next_ = Screen::Flight;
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

// A frame's time over the time of its bare page traffic (the floor that
// screen_bench measures alone), both side by side in the same iterations so
// the ratio sees the same machine load.
void BM_FrameOverPageTraffic(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Flight f;
  bench::BarePageTraffic p;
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
