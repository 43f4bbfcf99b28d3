// The program: the command line, the choice of window and key source, and the top-level catch.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/options.h"
#include "flight/trace.h"
#include "game/chain.h"
#include "game/state.h"
#include "platform/errors.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/picture.h"
#include "platform/replay.h"
#include "platform/sdl_host.h"
#include "platform/signals.h"
#include "platform/stdin_stream.h"

#ifndef LANDER_VERSION
#define LANDER_VERSION "unknown"
#endif

namespace {

// The whole game state, zero and empty at start, for the whole run.
game::GameState g_state;

int UsageError(const std::string& message) {
  std::fprintf(stderr, "lander: %s\n%s", message.c_str(), app::UsageText().c_str());
  return 2;
}

// A file the options name, opened for writing before anything runs.
struct OutFile {
  std::FILE* f = nullptr;
  ~OutFile() {
    if (f) std::fclose(f);
  }
};

bool OpenOut(const std::string& path, OutFile& out) {
  out.f = std::fopen(path.c_str(), "wb");
  if (!out.f) {
    std::fprintf(stderr, "lander: %s cannot be written: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  app::Options options;
  std::string error;
  if (!app::ParseOptions(argc, argv, options, error)) return UsageError(error);
  if (options.action == app::Options::kHelp) {
    std::fputs(app::HelpText().c_str(), stdout);
    return 0;
  }
  if (options.action == app::Options::kVersion) {
    std::printf("lander %s\n", LANDER_VERSION);
    return 0;
  }

  // Keys come from a replay, else from redirected standard input, else from
  // the keyboard of the window.
  bool from_replay = !options.replay.empty();
  bool from_stdin = !from_replay && platform::InputIsRedirected(0);
  if (options.headless && !from_replay && !from_stdin) {
    return UsageError("--headless needs --replay FILE or redirected standard input (no keyboard without a window)");
  }
  if (!options.record.empty() && from_stdin) {
    return UsageError("--record writes the keys of the keyboard, but standard input is redirected");
  }

  std::optional<platform::ReplayScript> script;
  if (from_replay) {
    try {
      script = platform::LoadReplay(options.replay);
    } catch (const platform::ReplayError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 2;
    }
  }
  OutFile record_file;
  OutFile trace_file;
  if (!options.record.empty() && !OpenOut(options.record, record_file)) return 2;
  if (!options.trace.empty() && !OpenOut(options.trace, trace_file)) return 2;

  std::unique_ptr<platform::Host> host;
  if (options.headless) {
    host = std::make_unique<platform::HeadlessHost>();
  } else {
    platform::SdlHostOptions window;
    std::string why;
    host = platform::MakeSdlHost(window, &why);
    if (!host) {
      // The window's reason usually says already what failed; say it once.
      constexpr std::string_view kWhat = "cannot open a window";
      if (why.empty()) why = "no display";
      if (std::string_view(why).substr(0, kWhat.size()) != kWhat) why = std::string(kWhat) + ": " + why;
      std::fprintf(stderr, "lander: %s\n(--headless --replay FILE plays without one)\n", why.c_str());
      return 1;
    }
  }
  // After the window: a window library may put in handlers of its own.
  platform::InstallStopSignalHandlers();

  platform::Console console;
  console.out = stdout;
  console.stdin_redirected = from_stdin;
  console.stdout_redirected = platform::OutputIsRedirected(1);
  // The headless run never waits; the window shows every frame in its time.
  bool realtime = !options.headless;
  auto machine = std::make_unique<platform::Machine>(*host, options.fps, realtime, console);
  platform::Machine& m = *machine;

  std::unique_ptr<platform::FdInputStream> input;
  if (from_stdin) {
    std::function<void()> wait;
    if (realtime) {
      // While a pipe is slow the window still shows its picture and answers.
      wait = [&m] {
        m.pacer.ShowIfChanged();
        m.host.Pump(m.keyboard, m.host.Now() + std::chrono::milliseconds(10), false);
      };
    }
    input = std::make_unique<platform::FdInputStream>(0, std::move(wait));
    m.input_stream = input.get();
  }

  std::unique_ptr<platform::ReplayFeeder> feeder;
  if (script) {
    feeder = std::make_unique<platform::ReplayFeeder>(std::move(*script), m.screen);
    m.keyboard.SetFeeder(feeder.get());
  }
  std::unique_ptr<platform::Recorder> recorder;
  if (record_file.f) {
    recorder = std::make_unique<platform::Recorder>(record_file.f, options.record);
    m.keyboard.SetObserver(recorder.get());
  }

  // At the start of every ask: a stop signal ends the program here, and a
  // picture the player asked for is taken here, so a replay takes it at the
  // same moment of the game.
  m.keyboard.before_ask = [&m, &recorder] {
    platform::ThrowIfStopSignalled();
    if (m.host.shot_requested) {
      m.host.shot_requested = false;
      std::string name = platform::NextScreenshotName();
      std::string why;
      if (platform::WritePng(m.screen, name, &why)) {
        if (recorder) recorder->RecordShot(name);
      } else {
        if (why.empty()) why = "cannot write picture " + name;
        std::fprintf(stderr, "lander: %s\n", why.c_str());
      }
    }
  };

  std::unique_ptr<flight::TraceWriter> trace;
  if (trace_file.f) trace = std::make_unique<flight::TraceWriter>(trace_file.f);
  // Counts the flight frames for the timedemo (page copies of the landing
  // message and of GAME OVER are no flight frames) and passes them on to the trace.
  struct FrameCounter : game::FlightObserver {
    game::FlightObserver* next = nullptr;
    std::uint64_t frames = 0;
    void OnNewRound(const game::GameState& g) override {
      if (next) next->OnNewRound(g);
    }
    void OnFrame(const game::GameState& g, const char* outcome) override {
      ++frames;
      if (next) next->OnFrame(g, outcome);
    }
  } counter;
  counter.next = trace.get();

  int status = 0;
  auto started = std::chrono::steady_clock::now();
  try {
    try {
      game::RunChain(g_state, m, &counter);
    } catch (const platform::RuntimeError& e) {
      m.ErrorStop(e);
    }
  } catch (const platform::ProgramExit& e) {
    status = e.status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lander: internal error: %s\n", e.what());
    status = 1;
  }
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fflush(stdout);
  if (recorder) recorder->Finish();

  if (options.timedemo) {
    auto frames = counter.frames;
    double rate = seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
    std::printf("%llu flight frames in %.3f seconds: %.1f frames per second\n",
                static_cast<unsigned long long>(frames), seconds, rate);
  }
  return status;
}
