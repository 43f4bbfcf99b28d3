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
#include "platform/ends/errors.h"
#include "platform/names/shown_name.h"
#include "platform/web/web_presenter.h"

extern "C" {
// platform/web/lander_library.js: the next bytes of the page's replay, as
// they come in; 0 at its end, -1 when it cannot be read (why in `error`).
int lander_page_read_replay(char* buffer, int size, char* error, int error_size);
}

namespace {

// The replay as the page downloads it, each line checked as it comes, so a
// bad or endless file is refused at its first bad line with the desktop's
// own message, having kept no more of it than the desktop does.
std::optional<platform::ReplayScript> ReadPageReplay(const std::string& name) {
  try {
    platform::ReplayReader reader(name);
    std::vector<char> block(std::size_t{1} << 16);
    char why[256] = "";
    for (;;) {
      const int n = lander_page_read_replay(block.data(), static_cast<int>(block.size()), why, sizeof why);
      if (n < 0) throw platform::ReplayError(name, 0, std::string("cannot be read: ") + why);
      if (n == 0) return reader.Finish();
      reader.Feed(std::string_view(block.data(), static_cast<std::size_t>(n)));
    }
  } catch (const platform::ReplayError& e) {
    std::fprintf(stderr, "%s\n", platform::ShownName(e.what()).c_str());
    return std::nullopt;
  }
}

// The asks a replay takes, all its events' together.
std::uint64_t AsksOf(const platform::ReplayScript& script) {
  std::uint64_t asks = 0;
  for (const platform::ReplayEvent& e : script.events) asks += e.Asks();
  return asks;
}

// A timedemo never waits, so it would keep the page's only thread from the
// first ask to the last: the tab frozen, its buttons dead. Every kBreath of
// work it hands the page its turn, with the picture and how far it has
// come, and the page's Stop button ends it there, as if the replay had
// ended: the timedemo's line and the record say what was played.
class TimedemoBreather final : public platform::AskObserver {
 public:
  TimedemoBreather(platform::AskObserver& next, platform::web::WebPresenter& presenter,
                   const platform::ScreenState& screen, std::uint64_t total_asks)
      : next_(next), presenter_(presenter), screen_(screen), total_(total_asks),
        breath_at_(platform::Clock::now() + kBreath) {}

  void OnAsk(const std::optional<platform::KeyEvent>& taken) override {
    next_.OnAsk(taken);
    ++asks_;
    if (platform::Clock::now() < breath_at_) return;
    if (presenter_.Breathe(screen_, asks_, total_)) throw platform::ProgramExit{0};
    breath_at_ = platform::Clock::now() + kBreath;
  }
  void OnShot(const std::string& file) override { next_.OnShot(file); }

 private:
  static constexpr auto kBreath = std::chrono::milliseconds(40);
  platform::AskObserver& next_;
  platform::web::WebPresenter& presenter_;
  const platform::ScreenState& screen_;
  std::uint64_t total_;
  std::uint64_t asks_ = 0;
  platform::Clock::time_point breath_at_;
};

// The record in memory: the Recorder writes and flushes it like a file.
class MemoryRecord {
 public:
  MemoryRecord() : file_(open_memstream(&data_, &size_)) {}
  ~MemoryRecord() {
    if (file_) std::fclose(file_);
    std::free(data_);
  }
  MemoryRecord(const MemoryRecord&) = delete;
  MemoryRecord& operator=(const MemoryRecord&) = delete;
  std::FILE* file() { return file_; }
  // What is written so far; a record not finished gets the end it would
  // have if the game ended now, so it replays up to this very ask.
  std::string Text(const platform::Recorder& recorder) {
    std::fflush(file_);
    std::string text(data_ ? data_ : "", size_);
    if (!recorder.finished()) text += std::to_string(recorder.gap()) + " end\n";
    return text;
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

}  // namespace

int main(int argc, char** argv) {
  platform::web::WebPresenter presenter;
  app::SessionConfig config;
  bool timedemo = false;
  std::optional<std::string> replay_name;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--replay" && i + 1 < argc) {
      replay_name = argv[++i];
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
  if (config.timedemo) {
    breather.emplace(recorder, presenter, session.machine().screen(), replay_asks);
    session.machine().UseAskObserver(&*breather);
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
