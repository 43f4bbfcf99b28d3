// Soak test: many games of random keys, headless; memory stays flat and the same keys give the same trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/session.h"
#include "platform/input/pc_keys.h"
#include "platform/host/headless_presenter.h"
#include "flight/trace.h"
#include "game/chain.h"
#include "state/state.h"
#include "platform/ends/errors.h"
#include "platform/host/headless_presenter.h"
#include "platform/machine/machine.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

// A million flight frames in an optimised build; a tenth of that where the
// sanitizers or a debug build make every frame many times slower.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr std::uint64_t kFrames = 100'000;
constexpr bool kMeasureMemory = false;  // the sanitizer's quarantine holds freed memory on purpose
#else
constexpr std::uint64_t kFrames = 1'000'000;
constexpr bool kMeasureMemory = true;
#endif
constexpr std::uint64_t kWarmUpFrames = kFrames / 10;
constexpr long kSlack = 1 << 20;  // resident memory may move this much after warm-up

long ResidentBytes() {
  long pages_total = 0;
  long pages_resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  const int n = std::fscanf(f, "%ld %ld", &pages_total, &pages_resident);
  std::fclose(f);
  return n == 2 ? pages_resident * sysconf(_SC_PAGESIZE) : -1;
}

// The trace goes through a FILE* that keeps only a running hash and a byte
// count, so a million lines cost no memory.
struct TraceHash {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a, 64 bits
  std::uint64_t bytes = 0;

  static ssize_t Write(void* cookie, const char* data, std::size_t size) {
    auto* self = static_cast<TraceHash*>(cookie);
    for (std::size_t i = 0; i < size; ++i) {
      self->hash = (self->hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
    }
    self->bytes += size;
    return static_cast<ssize_t>(size);
  }
  std::FILE* Open() {
    cookie_io_functions_t io{};
    io.write = &TraceHash::Write;
    return fopencookie(this, "w", io);
  }
};

// Keys a restless player might press anywhere: mostly the flight's keys,
// some typing for the prompts. No "n" and no Ctrl+C or break, which end
// the program, and Esc only now and then, so most games run to GAME OVER.
class RandomPlayer : public platform::KeySource {
 public:
  explicit RandomPlayer(std::uint64_t seed) : state_(seed) {}

  void OnAsk(platform::Keyboard& keyboard, platform::AskFor) override {
    if (stop_at_ && frames_ && *frames_ >= stop_at_) throw platform::ProgramExit{0};
    const std::uint32_t r = Next() % 100'000;
    if (r < 8'000) {
      keyboard.Push(KeyFor(r));  // most asks find no key
    } else if (g_ && rounds_ && *rounds_ % 2 == 0 && r < 30'000) {
      // Every other descent the player also tries to land: over the cart,
      // slow near the ground. Now and then it works.
      const game::GameState& g = *g_;
      if (g.lander_y > 150 && g.fall_speed >= 0.6f) {
        keyboard.Push(platform::KeyEvent::Ext(platform::keys::kUp));
      } else if (g.lander_x < g.pad_x + 12) {
        keyboard.Push(platform::KeyEvent::Ext(platform::keys::kRight));
      } else if (g.lander_x > g.pad_x + 28) {
        keyboard.Push(platform::KeyEvent::Ext(platform::keys::kLeft));
      }
    }
  }
  void StopAfter(const std::uint64_t* frames, std::uint64_t count) {
    frames_ = frames;
    stop_at_ = count;
  }
  void Watch(const game::GameState* g, const std::uint64_t* rounds) {
    g_ = g;
    rounds_ = rounds;
  }

 private:
  // One Up in a hundred frames keeps the lander falling most of the time
  // (each Up holds gravity off for 30 frames), so descents end by the
  // hundred; an Esc once in 20,000 asks leaves a game now and then.
  static platform::KeyEvent KeyFor(std::uint32_t r) {  // r in 0..7999
    using platform::KeyEvent;
    if (r < 1'000) return KeyEvent::Ext(platform::keys::kUp);  // Up
    if (r < 2'000) return KeyEvent::Ext(platform::keys::kLeft);  // Left
    if (r < 3'000) return KeyEvent::Ext(platform::keys::kRight);  // Right
    if (r < 4'600) return KeyEvent::Char('y');
    if (r < 6'400) return KeyEvent::Char('\r');
    if (r < 6'800) return KeyEvent::Char('a');
    if (r < 7'000) return KeyEvent::Char('\b');
    if (r < 7'200) return KeyEvent::Ext(platform::keys::kDown);  // Down: a bell at the prompts
    if (r < 7'700) return KeyEvent::Char(' ');
    if (r < 7'995) return KeyEvent{KeyEvent::kNoText, {}};
    return KeyEvent::Char(27);  // Esc: leaves a game, or clears a typed line
  }
  std::uint32_t Next() {  // xorshift64*: the same keys on every machine
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<std::uint32_t>((state_ * 2685821657736338717ull) >> 32);
  }

  std::uint64_t state_;
  const std::uint64_t* frames_ = nullptr;
  std::uint64_t stop_at_ = 0;
  const game::GameState* g_ = nullptr;
  const std::uint64_t* rounds_ = nullptr;
};

// Watches every frame: the game's counts stay in their ranges, and the
// resident memory is sampled once warm.
// The runs side by side, and how many of them are past their warm-up.
constexpr int kRuns = 2;
std::atomic<int> g_runs_warm{0};

class Watch : public flight::FlightObserver {
 public:
  explicit Watch(std::FILE* trace) : trace_(trace) {}
  void OnNewRound(const game::GameState& g) override {
    trace_.OnNewRound(g);
    ++rounds;
  }
  void OnFrame(const game::GameState& g, const char* outcome) override {
    trace_.OnFrame(g, outcome);
    ++frames;
    if (g.lives < 0 || g.lives > 3 || g.score_count < 0 || g.score_count > 10) ++bad_counts;
    const std::string_view o(outcome);
    touchdowns += o == "touchdown";
    crashes += o == "crash";
    games_over += o == "gameover";
    escapes += o == "esc";
    if (kMeasureMemory && frames % (kFrames / 20) == 0) {
      if (frames == kWarmUpFrames) g_runs_warm.fetch_add(1);
      // The process's memory is both runs': the flat part starts once both
      // have warmed up, whichever a busy machine let run ahead.
      if (frames < kWarmUpFrames || g_runs_warm.load() < kRuns) return;
      const long rss = ResidentBytes();
      if (rss_warm < 0) rss_warm = rss;
      if (rss > rss_max) rss_max = rss;
    }
  }

  flight::TraceWriter trace_;
  std::uint64_t frames = 0;
  std::uint64_t rounds = 0;
  std::uint64_t touchdowns = 0, crashes = 0, games_over = 0, escapes = 0;
  std::uint64_t bad_counts = 0;
  long rss_warm = -1;
  long rss_max = -1;
};

struct SoakResult {
  std::uint64_t hash = 0;
  std::uint64_t bytes = 0;
  std::uint64_t frames = 0;
  std::uint64_t rounds = 0, touchdowns = 0, crashes = 0, games_over = 0, escapes = 0, bad_counts = 0;
  std::int16_t score_count = 0;
  long rss_warm = -1, rss_max = -1;
  int status = -1;
  std::string error;
};

SoakResult Soak(std::uint64_t seed, std::uint64_t frames) {
  TraceHash sink;
  std::FILE* trace = sink.Open();
  SoakResult out;
  {
    RandomPlayer player(seed);
    Watch watch(trace);
    app::SessionConfig config;
    config.keys = app::SessionConfig::Keys::kSource;
    config.source = &player;
    config.flight_observer = &watch;
    config.console = {nullptr, true, true};  // bells and texts of a million frames go nowhere
    platform::HeadlessPresenter presenter;
    auto session = std::make_unique<app::Session>(config);
    session->Start(presenter);
    game::GameState* g = &session->state();
    player.StopAfter(&watch.frames, frames);
    player.Watch(g, &watch.rounds);
    out.status = session->Play();
    if (session->error_stopped()) out.error = "run-time error " + std::to_string(*session->error_stopped());
    out.frames = watch.frames;
    out.rounds = watch.rounds;
    out.touchdowns = watch.touchdowns;
    out.crashes = watch.crashes;
    out.games_over = watch.games_over;
    out.escapes = watch.escapes;
    out.bad_counts = watch.bad_counts;
    out.rss_warm = watch.rss_warm;
    out.rss_max = watch.rss_max;
    out.score_count = g->score_count;
  }
  std::fclose(trace);
  out.hash = sink.hash;
  out.bytes = sink.bytes;
  return out;
}

class SoakTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy_file(testing_support::DataFolder() / "LOGO.DIZ", folder_.path() / "LOGO.DIZ"); }
  testing_support::WorkingFolder folder_{"lander-soak"};
};

TEST_F(SoakTest, ManyGamesOfRandomKeysStayInBoundsAndFlat) {
  // Two runs with the same keys, side by side: the game keeps no state
  // outside its machine and its GameState, so they must not disturb each other.
  SoakResult a;
  SoakResult b;
  {
    g_runs_warm = 0;
    std::thread other([&b] { b = Soak(20240601, kFrames); });
    a = Soak(20240601, kFrames);
    other.join();
  }
  std::printf("soak: %llu frames, %llu descents, %llu touchdowns, %llu crashes, %llu games over, "
              "%llu escapes, %llu trace bytes\n",
              static_cast<unsigned long long>(a.frames), static_cast<unsigned long long>(a.rounds),
              static_cast<unsigned long long>(a.touchdowns), static_cast<unsigned long long>(a.crashes),
              static_cast<unsigned long long>(a.games_over), static_cast<unsigned long long>(a.escapes),
              static_cast<unsigned long long>(a.bytes));
  if (kMeasureMemory) {
    std::printf("soak: resident %ld KiB after warm-up, at most %ld KiB after it\n", a.rss_warm / 1024,
                a.rss_max / 1024);
  }
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.error, "");
  EXPECT_EQ(a.frames, kFrames);
  EXPECT_EQ(a.bad_counts, 0u);
  // The keys must really play: games end, descents both land and crash, and
  // the score table fills up and keeps working when full.
  EXPECT_GT(a.games_over, 10u);
  EXPECT_GT(a.touchdowns, 0u);
  EXPECT_GT(a.crashes, 30u);
  EXPECT_GT(a.escapes, 0u);
  EXPECT_EQ(a.score_count, 10);
  if (kMeasureMemory) {
    ASSERT_GT(a.rss_warm, 0);
    EXPECT_LE(a.rss_max - a.rss_warm, kSlack);
  }

  // The other run had the same keys: the same trace, byte for byte.
  EXPECT_EQ(b.frames, a.frames);
  EXPECT_EQ(b.bytes, a.bytes);
  EXPECT_EQ(b.hash, a.hash);
}

}  // namespace
