// The program in the browser: the page's arguments, then one Session that runs the game, then its end said in the page.
//
// The page passes `--replay FILE` (a replay it has put into the program's
// file system) and `--timedemo`; without them the player's keys drive the
// game. Whatever the keys' source, the session is recorded in memory, so
// "Save replay" gives the replay of what the canvas showed.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "platform/input/replay.h"
#include "platform/web/web_presenter.h"

namespace {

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
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--replay" && i + 1 < argc) {
      config.keys = app::SessionConfig::Keys::kReplay;
      config.replay = argv[++i];
    } else if (arg == "--timedemo") {
      timedemo = true;
    } else {
      std::fprintf(stderr, "lander: the page gave an unknown argument: %s\n", argv[i]);
      presenter.Ended(2, "");
      return 2;
    }
  }
  // A timedemo plays as fast as the page can; every other run in its time.
  config.timedemo = timedemo && config.keys == app::SessionConfig::Keys::kReplay;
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
  session.machine().UseAskObserver(&recorder);
  presenter.SetRecord([&memory, &recorder] { return memory.Text(recorder); });

  status = session.Play();
  recorder.Finish();
  // The last screen stays in the canvas: the farewell, the error stop's lines.
  presenter.Show(session.machine().screen());
  presenter.Ended(status, memory.Text(recorder));
  return status;
}
