// The run the window keeps: the record of the run so far in the player's state folder, written as it grows, and read back to come back to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/line_output.h"
#include "platform/input/keyboard.h"
#include "platform/input/replay.h"

namespace platform {

// The kept run's file in the state folder.
inline constexpr const char* kKeptRunFile = "run.replay";

// A kept run is a replay file with two kinds of comment of its own: the
// second line names the version of the game that kept it, and "# asks N"
// lines say how far the game had gone between two keys. So the file is
// appended to and never rewritten: a game killed at any moment leaves every
// line before the one it was writing, and the reader drops a last line that
// has no end.
inline constexpr std::string_view kKeptByLine = "# kept by lander ";
inline constexpr std::string_view kAsksLine = "# asks ";

// Reads a kept run's bytes: the keys up to where the game was left, with an
// end event at that ask (for ReplayThenLive). Throws ReplayError for a file
// that is not a record, is broken, or was kept by another version than
// `version` of the game.
ReplayScript ParseKeptRun(std::string_view bytes, const std::string& name, const std::string& version);

// Whether a kept run lies at `path`, and if so the run or why it cannot come back.
struct KeptRun {
  bool found = false;
  std::optional<ReplayScript> script;
  std::string why;  // when found but not readable
};
KeptRun LoadKeptRun(const std::string& path, const std::string& version);

// How long a kept run may grow: the replay format's own limits, so that
// every kept run can be read back.
struct KeepLimits {
  std::size_t events = kMaxReplayEvents;
  std::uint64_t asks = kMaxReplayAsks;
};

// Keeps the run as it is played. The record goes first to a new file of
// its own beside the kept one, and takes the kept one's place at TakeOver
// (the first key of a new run, the first live ask of a run that came back):
// until then an older kept run stays as it was. Each line reaches the file
// whole as it is written, so a killed game loses nothing; the file goes to
// the disk itself at most once a second, so a machine that goes down loses
// at most that second.
class RunKeeper : public AskObserver {
 public:
  RunKeeper(std::string folder, std::string version, KeepLimits limits = {});
  ~RunKeeper() override;
  RunKeeper(const RunKeeper&) = delete;
  RunKeeper& operator=(const RunKeeper&) = delete;

  // Makes the folder and the new file; false with the reason when it cannot.
  bool Open(std::string* why);
  void OnAsk(const std::optional<KeyEvent>& taken) override;
  // The new record becomes the kept run (once): at the first key of a new
  // run, or, after WaitForHandOver, only when TakeOver is called (a run that
  // comes back, at its first live ask: the kept run it is played from stays
  // whole while it catches up).
  void TakeOver();
  void WaitForHandOver() { first_key_takes_over_ = false; }
  // The game was left before its end (the window closed, a signal): the
  // last ask is written and the file sent to the disk.
  void Left();
  // The run came to its end: nothing of it is kept.
  void Over();
  bool keeping() const { return out_ != nullptr; }
  std::string path() const { return folder_ + "/" + kKeptRunFile; }

 private:
  void Mark();
  // No more is kept; `forget`: the kept run goes too.
  void Stop(bool forget);

  std::string folder_;
  std::string version_;
  KeepLimits limits_;
  std::FILE* out_ = nullptr;
  std::string temp_;
  bool taken_over_ = false;
  bool first_key_takes_over_ = true;
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<LineOutput> marks_;
  std::size_t events_ = 0;
  std::uint64_t marked_ = 0;
  std::chrono::steady_clock::time_point last_mark_{};
  std::chrono::steady_clock::time_point last_sync_{};
};

}  // namespace platform
