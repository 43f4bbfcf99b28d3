// The page's own part of a run: its replay as it downloads, the run it kept, a timedemo's turns for the page, the record kept in memory.
#include "platform/web/web_run.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/ends/errors.h"
#include "platform/input/kept_run.h"
#include "platform/names/shown_name.h"
#include "platform/system/memory_output.h"

extern "C" {
// platform/web/lander_library.js: the next bytes of the page's replay, as
// they come in; 0 at its end, -1 when it cannot be read (why in `error`).
int lander_page_read_replay(char* buffer, int size, char* error, int error_size);
// The run's record as it grows, for the page to keep (size -1: too long to
// keep), and the asks made so far.
void lander_page_keep_run(const char* record, int size);
void lander_page_keep_asks(double asks);
}

namespace platform::web {

// One block of 64 KiB serves the whole download: each piece goes to the reader before the next is
// asked for, so the text is never gathered here.
std::optional<ReplayScript> ReadPageReplay(const std::string& name) {
  try {
    ReplayReader reader(name);
    std::vector<char> block(std::size_t{1} << 16);
    char why[256] = "";
    for (;;) {
      const int n = lander_page_read_replay(block.data(), static_cast<int>(block.size()), why, sizeof why);
      // A failed download leaves by the same catch as a bad line: a message on stderr and no
      // script.
      if (n < 0) throw ReplayError(name, 0, std::string("cannot be read: ") + why);
      if (n == 0) return reader.Finish();
      reader.Feed(std::string_view(block.data(), static_cast<std::size_t>(n)));
    }
  } catch (const ReplayError& e) {
    std::fprintf(stderr, "%s\n", ShownName(e.what()).c_str());
    return std::nullopt;
  }
}

// Unlike ReadPageReplay, this gathers all the bytes first, because ParseKeptRun takes the run in
// one piece.
std::optional<ReplayScript> ReadKeptRun(const std::string& name, const std::string& version) {
  std::string bytes;
  std::vector<char> block(std::size_t{1} << 16);
  char why[256] = "";
  try {
    for (;;) {
      const int n = lander_page_read_replay(block.data(), static_cast<int>(block.size()), why, sizeof why);
      if (n < 0) throw ReplayError(name, 0, std::string("cannot be read: ") + why);
      if (n == 0) break;
      bytes.append(block.data(), static_cast<std::size_t>(n));
    }
    return ParseKeptRun(bytes, name, version);
  } catch (const ReplayError& e) {
    std::fprintf(stderr, "lander: the run left unfinished cannot come back: %s; a new one starts\n",
                 ShownName(e.what()).c_str());
    return std::nullopt;
  }
}

std::uint64_t AsksOf(const ReplayScript& script) {
  std::uint64_t asks = 0;
  for (const ReplayEvent& e : script.events) asks += e.Asks();
  return asks;
}

TimedemoBreather::TimedemoBreather(AskObserver& next, WebPresenter& presenter, const ScreenState& screen,
                                   std::uint64_t total_asks)
    : next_(next), presenter_(presenter), screen_(screen), total_(total_asks), breath_at_(Clock::now() + kBreath) {}

// The ask is passed on and counted before the clock is read, so a stop that throws ProgramExit
// leaves no ask out.
void TimedemoBreather::OnAsk(const std::optional<KeyEvent>& taken) {
  next_.OnAsk(taken);
  ++asks_;
  if (Clock::now() < breath_at_) return;
  if (presenter_.Breathe(screen_, asks_, total_)) throw ProgramExit{0};
  // Counted from the end of the breath, so the time the page took is not charged to the next 40 ms
  // of work.
  breath_at_ = Clock::now() + kBreath;
}

// data_ and size_ are declared before file_, so they are already null and 0 when the stream gets
// their addresses.
MemoryRecord::MemoryRecord() : file_(system::OpenMemoryOutput(&data_, &size_)) {}

// The stream is closed before its buffer is freed, since closing can still write to it.
MemoryRecord::~MemoryRecord() {
  if (file_) std::fclose(file_);
  std::free(data_);
}

std::string MemoryRecord::Text() {
  // data_ and size_ are current only after a flush, and later writes may move the buffer, hence
  // the copy returned.
  std::fflush(file_);
  return std::string(data_ ? data_ : "", size_);
}

std::string MemoryRecord::Text(const Recorder& recorder) {
  std::fflush(file_);
  std::string text(data_ ? data_ : "", size_);
  // With a gap of 37 the copy ends in "37 end"; the stream itself is untouched, so recording can
  // go on.
  if (!recorder.finished()) text += std::to_string(recorder.gap()) + " end\n";
  return text;
}

PageKeeper::PageKeeper(AskObserver& next, const ReplayThenLive* back, const std::string& version)
    : next_(next), back_(back), recorder_(memory_.file(), "kept run") {
  std::fputs((std::string(kKeptByLine) + version + "\n").c_str(), memory_.file());
}

void PageKeeper::OnAsk(const std::optional<KeyEvent>& taken) {
  next_.OnAsk(taken);
  if (stopped_) return;
  // Tested before the recorder sees the ask: with a limit of 10 events, the ninth named key is
  // recorded and the tenth stops the keeping for good.
  if ((taken && KeyName(*taken) && ++events_ >= kMaxReplayEvents) || recorder_.asks() + 1 >= kMaxReplayAsks) {
    stopped_ = true;
    lander_page_keep_run(nullptr, -1);
    return;
  }
  // Asks are recorded during catching up too, so the record handed over later starts at the run's
  // first ask.
  recorder_.OnAsk(taken);
  const bool catching_up = back_ && back_->CatchingUp();
  // A run that came back is handed over at its first live ask even without a key; after that, a
  // gap of 0 decides.
  if (!catching_up && (recorder_.gap() == 0 || (back_ && !handed_))) {
    handed_ = true;
    const std::string text = memory_.Text();
    lander_page_keep_run(text.data(), static_cast<int>(text.size()));
  }
  lander_page_keep_asks(static_cast<double>(recorder_.asks()));
}

}  // namespace platform::web
