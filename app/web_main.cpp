// The program in the browser: the page's arguments, then one Session that runs the game, then its end said in the page.
//
// The page passes `--replay NAME` (the replay of ?replay=URL, which the
// program reads from the page as it downloads, under NAME in messages) and
// `--timedemo`; without them the player's keys drive the game. Whatever the
// keys' source, the session is recorded in memory, so "Save replay" gives
// the replay of what the canvas showed.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "platform/input/replay.h"
#include "platform/input/replay_then_live.h"
#include "platform/web/web_presenter.h"
#include "platform/web/web_run.h"

#ifndef LANDER_VERSION
#define LANDER_VERSION "unknown"
#endif

using platform::web::AsksOf;
using platform::web::MemoryRecord;
using platform::web::PageKeeper;
using platform::web::ReadKeptRun;
using platform::web::ReadPageReplay;
using platform::web::TimedemoBreather;

int main(int argc, char** argv) {
  platform::web::WebPresenter presenter;
  app::SessionConfig config;
  bool timedemo = false;
  std::optional<std::string> replay_name;
  std::optional<std::string> resume_name;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--replay" && i + 1 < argc) {
      replay_name = argv[++i];
    } else if (arg == "--resume" && i + 1 < argc) {
      resume_name = argv[++i];
    } else if (arg == "--timedemo") {
      timedemo = true;
    } else {
      std::fprintf(stderr, "lander: the page gave an unknown argument: %s\n", argv[i]);
      presenter.Ended(2, "");
      return 2;
    }
  }
  std::unique_ptr<platform::ReplaySource> replay;
  std::uint64_t replay_asks = 0;
  if (replay_name) {
    std::optional<platform::ReplayScript> script = ReadPageReplay(*replay_name);
    if (!script) {
      presenter.Ended(2, "");
      return 2;
    }
    replay_asks = AsksOf(*script);
    replay = std::make_unique<platform::ReplaySource>(std::move(*script));
    config.keys = app::SessionConfig::Keys::kSource;
    config.source = replay.get();
  }
  // The run this tab left: played back at full speed, then the player's keys.
  std::unique_ptr<platform::ReplayThenLive> back;
  if (resume_name && !replay_name) {
    if (std::optional<platform::ReplayScript> kept = ReadKeptRun(*resume_name, LANDER_VERSION)) {
      back = std::make_unique<platform::ReplayThenLive>(std::move(*kept));
      config.keys = app::SessionConfig::Keys::kSource;
      config.source = back.get();
    }
  }
  // A timedemo plays as fast as the page can; every other run in its time.
  config.timedemo = timedemo && replay;
  config.realtime = !config.timedemo;
  // The canvas shows the text screen: there is no console to copy it to.
  config.console.out = nullptr;
  // The player's pictures are what the page shows; a replay's have the mode's own size.
  config.enlarge_player_shots = [&presenter](const platform::ScreenState& screen, std::vector<std::uint32_t>& out,
                                             int* width, int* height) {
    presenter.SeenPicture(screen, out, width, height);
  };

  app::Session session(config);
  MemoryRecord memory;
  int status = 0;
  if (!session.Prepare(&status)) {
    presenter.Ended(status, "");
    return status;
  }
  session.Start(presenter);
  platform::Recorder recorder(memory.file(), "in memory");
  std::optional<TimedemoBreather> breather;
  std::optional<PageKeeper> keeper;
  if (config.timedemo) {
    breather.emplace(recorder, presenter, session.machine().screen(), replay_asks);
    session.machine().UseAskObserver(&*breather);
  } else if (!replay) {
    // The player's own run is kept by the page as it goes; a replay is not.
    keeper.emplace(recorder, back.get(), LANDER_VERSION);
    session.machine().UseAskObserver(&*keeper);
  } else {
    session.machine().UseAskObserver(&recorder);
  }
  presenter.SetRecord([&memory, &recorder] { return memory.Text(recorder); });

  status = session.Play();
  recorder.Finish();
  // The last screen stays in the canvas: the farewell, the error stop's lines.
  presenter.Show(session.machine().screen());
  presenter.Ended(status, memory.Text(recorder));
  return status;
}
