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
#include "platform/input/kept_run.h"
#include "platform/input/replay.h"
#include "platform/input/replay_then_live.h"
#include "platform/values/errors.h"
#include "platform/values/shown_name.h"
#include "platform/web/web_presenter.h"

extern "C" {
// platform/web/lander_library.js: the next bytes of the page's replay, as
// they come in; 0 at its end, -1 when it cannot be read (why in `error`).
int lander_page_read_replay(char* buffer, int size, char* error, int error_size);
// The run's record as it grows, for the page to keep (size -1: too long to
// keep), and the asks made so far.
void lander_page_keep_run(const char* record, int size);
void lander_page_keep_asks(double asks);
}

#ifndef LANDER_VERSION
#define LANDER_VERSION "unknown"
#endif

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

// The run this tab left unfinished, as the page kept it: read whole (the
// page's storage holds a few MiB), then checked as the desktop checks its
// kept run. A run that cannot come back is said, and a new one starts.
std::optional<platform::ReplayScript> ReadKeptRun(const std::string& name) {
  std::string bytes;
  std::vector<char> block(std::size_t{1} << 16);
  char why[256] = "";
  try {
    for (;;) {
      const int n = lander_page_read_replay(block.data(), static_cast<int>(block.size()), why, sizeof why);
      if (n < 0) throw platform::ReplayError(name, 0, std::string("cannot be read: ") + why);
      if (n == 0) break;
      bytes.append(block.data(), static_cast<std::size_t>(n));
    }
    return platform::ParseKeptRun(bytes, name, LANDER_VERSION);
  } catch (const platform::ReplayError& e) {
    std::fprintf(stderr, "lander: the run left unfinished cannot come back: %s; a new one starts\n",
                 platform::ShownName(e.what()).c_str());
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
  // What is written so far, as it is.
  std::string Text() {
    std::fflush(file_);
    return std::string(data_ ? data_ : "", size_);
  }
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

// Keeps the run for the page: a record of its own, with the line that says
// which game kept it, handed to the page whole at every key the game reads
// and the count of asks at every ask, so the page can write it to its
// storage at any moment. While a run that came back catches up, the page
// still holds what it is being played from: it gets the record at the first
// live ask. Past the record's limits the page is told once, and no more.
class PageKeeper final : public platform::AskObserver {
 public:
  PageKeeper(platform::AskObserver& next, const platform::ReplayThenLive* back)
      : next_(next), back_(back), recorder_(memory_.file(), "kept run") {
    std::fputs((std::string(platform::kKeptByLine) + LANDER_VERSION + "\n").c_str(), memory_.file());
  }
  void OnAsk(const std::optional<platform::KeyEvent>& taken) override {
    next_.OnAsk(taken);
    if (stopped_) return;
    if ((taken && platform::KeyName(*taken) && ++events_ >= platform::kMaxReplayEvents) ||
        recorder_.asks() + 1 >= platform::kMaxReplayAsks) {
      stopped_ = true;
      lander_page_keep_run(nullptr, -1);
      return;
    }
    recorder_.OnAsk(taken);
    const bool catching_up = back_ && back_->CatchingUp();
    if (!catching_up && (recorder_.gap() == 0 || (back_ && !handed_))) {
      handed_ = true;
      const std::string text = memory_.Text();
      lander_page_keep_run(text.data(), static_cast<int>(text.size()));
    }
    lander_page_keep_asks(static_cast<double>(recorder_.asks()));
  }
  void OnShot(const std::string& file) override { next_.OnShot(file); }

 private:
  platform::AskObserver& next_;
  const platform::ReplayThenLive* back_;
  MemoryRecord memory_;
  platform::Recorder recorder_;
  std::size_t events_ = 0;
  bool stopped_ = false;
  bool handed_ = false;
};

}  // namespace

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
    if (std::optional<platform::ReplayScript> kept = ReadKeptRun(*resume_name)) {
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
    keeper.emplace(recorder, back.get());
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
