// The page's own part of a run: its replay as it downloads, the run it kept, a timedemo's turns for the page, the record kept in memory.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/display/screen_state.h"
#include "platform/host/presenter.h"
#include "platform/input/keyboard.h"
#include "platform/input/replay.h"
#include "platform/input/replay_then_live.h"
#include "platform/web/web_presenter.h"

namespace platform::web {

// The replay as the page downloads it, each line checked as it comes, so a
// bad or endless file is refused at its first bad line with the desktop's
// own message, having kept no more of it than the desktop does.
std::optional<ReplayScript> ReadPageReplay(const std::string& name);

// The run this tab left unfinished, as the page kept it: read whole (the
// page's storage holds a few MiB), then checked as the desktop checks its
// kept run, against this game's `version`. A run that cannot come back is
// said, and a new one starts.
std::optional<ReplayScript> ReadKeptRun(const std::string& name, const std::string& version);

// The asks a replay takes, all its events' together.
std::uint64_t AsksOf(const ReplayScript& script);

// A timedemo never waits, so it would keep the page's only thread from the
// first ask to the last: the tab frozen, its buttons dead. Every kBreath of
// work it hands the page its turn, with the picture and how far it has
// come, and the page's Stop button ends it there, as if the replay had
// ended: the timedemo's line and the record say what was played.
class TimedemoBreather final : public AskObserver {
 public:
  TimedemoBreather(AskObserver& next, WebPresenter& presenter, const ScreenState& screen, std::uint64_t total_asks);

  void OnAsk(const std::optional<KeyEvent>& taken) override;
  void OnShot(const std::string& file) override { next_.OnShot(file); }

 private:
  static constexpr auto kBreath = std::chrono::milliseconds(40);
  AskObserver& next_;
  WebPresenter& presenter_;
  const ScreenState& screen_;
  std::uint64_t total_;
  std::uint64_t asks_ = 0;
  Clock::time_point breath_at_;
};

// The record in memory: the Recorder writes and flushes it like a file.
class MemoryRecord {
 public:
  MemoryRecord();
  ~MemoryRecord();
  MemoryRecord(const MemoryRecord&) = delete;
  MemoryRecord& operator=(const MemoryRecord&) = delete;
  std::FILE* file() { return file_; }
  // What is written so far, as it is.
  std::string Text();
  // What is written so far; a record not finished gets the end it would
  // have if the game ended now, so it replays up to this very ask.
  std::string Text(const Recorder& recorder);

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// Keeps the run for the page: a record of its own, with the line that says
// which game (`version`) kept it, handed to the page whole at every key the
// game reads and the count of asks at every ask, so the page can write it
// to its storage at any moment. While a run that came back catches up, the
// page still holds what it is being played from: it gets the record at the
// first live ask. Past the record's limits the page is told once, and no more.
class PageKeeper final : public AskObserver {
 public:
  PageKeeper(AskObserver& next, const ReplayThenLive* back, const std::string& version);
  void OnAsk(const std::optional<KeyEvent>& taken) override;
  void OnShot(const std::string& file) override { next_.OnShot(file); }

 private:
  AskObserver& next_;
  const ReplayThenLive* back_;
  MemoryRecord memory_;
  Recorder recorder_;
  std::size_t events_ = 0;
  bool stopped_ = false;
  bool handed_ = false;
};

}  // namespace platform::web
