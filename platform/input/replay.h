// Replay files: the keys of a session with the empty asks between them, read back and written.
//
// A replay is a text file. Its first line is the format and version,
// "lander-replay 1". Every other line is blank, a comment starting with #, or
// one event:
//
//   GAP key NAME        a key (Up, Esc, Ctrl+A, F1, Break, "a", char 200, ext 71 ...)
//   GAP type "TEXT"     one key per character, at consecutive asks
//   GAP shot FILE.png   writes the picture shown at that ask; uses no ask
//   GAP end             the program ends at the next ask
//
// GAP is the number of asks of the keyboard that find no key before the
// event. An event may be followed by a # comment. In a quoted text a
// backslash before a quote or before another backslash stands for that
// character. When the events are used up the program ends at the next ask.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/keyboard.h"
#include "platform/files/line_output.h"

namespace platform {

inline constexpr const char* kReplayHeader = "lander-replay 1";
// The most asks a replay may take, its gaps and keys together. At 60 frames
// a second a player idling that long would sit for about 190 days, so no
// real session comes near it; a headless run, which never waits, gets
// through it in well under a minute. More is a typing error or a hostile
// file, refused so that no replay keeps the program running for ages.
inline constexpr std::uint64_t kMaxReplayAsks = 1'000'000'000ull;
// One gap may be as long as the whole replay.
inline constexpr std::uint64_t kMaxReplayGap = kMaxReplayAsks;
// Bounds on what a replay may hold, so a huge or hostile file cannot exhaust
// memory: 2,097,152 events take 32 MiB, and played into the slowest place
// there is (a full line prompt, where each key rings the bell) they last
// under a minute.
inline constexpr std::size_t kMaxReplayEvents = std::size_t{1} << 21;
inline constexpr std::size_t kMaxReplayLine = std::size_t{1} << 16;
// The keys of all `type` events together: a player types a few thousand.
inline constexpr std::size_t kMaxReplayTypedKeys = std::size_t{1} << 20;
// The pictures a replay may take. A picture is at most 640 x 480 pixels,
// under a mebibyte as a PNG even when it is all noise (a game's picture is a
// few KiB), and takes some 15 ms to write: 256 of them stay within seconds
// and, for the game's pictures, a few MiB on the disk.
inline constexpr std::size_t kMaxReplayShots = 256;

// One event, kept small: a long session is millions of them.
struct ReplayEvent {
  enum Kind : std::uint8_t { kKey, kShot, kEnd };
  std::uint64_t gap = 0;
  Kind kind = kKey;
  KeyEvent::Kind key_kind = KeyEvent::kText;
  bool extended = false;      // code 0 and a scan code
  std::uint8_t code = 0;      // the character or the scan code
  std::uint32_t shot = 0;     // index into ReplayScript::shots

  KeyEvent Key() const;
  static ReplayEvent FromKey(const KeyEvent& key, std::uint64_t gap);
  // The asks of the keyboard the event takes: its gap, and one of its own
  // for a key or the end; a picture is taken within an ask.
  std::uint64_t Asks() const { return gap + (kind == kShot ? 0 : 1); }
};

struct ReplayScript {
  std::vector<ReplayEvent> events;
  std::vector<std::string> shots;  // file names of the shot events
};

// A replay refused before anything runs; what() is "FILE:LINE: message".
class ReplayError : public std::runtime_error {
 public:
  ReplayError(const std::string& file, std::size_t line, const std::string& message);
  std::size_t line() const { return line_; }

 private:
  std::size_t line_;
};

// Reads a replay piece by piece as its bytes come in (a file read in
// blocks, a download as it arrives): each line is checked as soon as it is
// whole, and a line grown past kMaxReplayLine is refused before the rest of
// it is read, so a bad or endless file is refused at its first bad line
// within the bounds above. `name` is the file name used in messages.
class ReplayReader {
 public:
  explicit ReplayReader(std::string name);
  ~ReplayReader();
  ReplayReader(const ReplayReader&) = delete;
  ReplayReader& operator=(const ReplayReader&) = delete;
  // The next bytes of the file; throws ReplayError at the first bad line.
  void Feed(std::string_view bytes);
  // The end of the file: its last line (without a newline), then the script.
  ReplayScript Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads a whole replay; `name` is the file name used in messages.
ReplayScript ParseReplay(std::string_view text, const std::string& name);
// Reads a replay file. A file that cannot be read is refused with line 0.
ReplayScript LoadReplay(const std::string& path);

// The replay name of a key ("Up", "Ctrl+A", "\"a\"", "char 200", "ext 71",
// "Break"); nothing for a key without a text.
std::optional<std::string> KeyName(const KeyEvent& key);
// The key of a replay name; nothing for an unknown name.
std::optional<KeyEvent> KeyFromName(std::string_view name);

// Gives the keys of a replay at the asks they were recorded at, and asks for
// its pictures at theirs. Keys typed live (in a window showing a replay) are
// dropped, so the replay stays exact. When the events are used up the
// program ends (ProgramExit 0) at the next ask.
class ReplaySource : public KeySource {
 public:
  explicit ReplaySource(ReplayScript script) : ReplaySource(std::move(script), false) {}
  void OnAsk(Keyboard& keyboard, AskFor what) override;
  bool Done() const { return next_ >= script_.events.size(); }

 protected:
  // `keep_queued_keys`: keys pushed by others stay in the queue (a script
  // built in code beside keys a check pushes itself).
  ReplaySource(ReplayScript script, bool keep_queued_keys)
      : script_(std::move(script)), keep_queued_keys_(keep_queued_keys) {}
  // What happens when the events are used up: the end of the program.
  virtual void UsedUp(Keyboard& keyboard);
  void Add(const ReplayEvent& event) { script_.events.push_back(event); }

 private:
  ReplayScript script_;
  bool keep_queued_keys_ = false;
  std::size_t next_ = 0;
  std::uint64_t waited_ = 0;
};

// Writes every ask to a replay file: the keys taken, counting the asks that
// found none (a key without a text counts as none), and the pictures the
// player asked for. Each event goes to the file whole as it is written, so a
// game that is killed still leaves a complete record, and a file that
// cannot take more ends with a whole line.
class Recorder : public AskObserver {
 public:
  // Writes the header at once; the caller owns `out`. `name` is for messages.
  Recorder(std::FILE* out, std::string name);
  void OnAsk(const std::optional<KeyEvent>& taken) override;
  // A picture taken at the start of the current ask, before its key.
  void OnShot(const std::string& file) override;
  // Writes the end event with the empty asks since the last key; once.
  void Finish();
  std::uint64_t asks() const { return asks_; }
  // The empty asks since the last event written: the gap an end written now
  // would have (a record saved while the game goes on ends with it).
  std::uint64_t gap() const { return gap_; }
  bool finished() const { return finished_; }
  // True once a line could not be written (said on standard error); the record stopped there.
  bool failed() const { return out_.failed(); }

 private:
  void Write(const std::string& line);

  LineOutput out_;
  std::uint64_t gap_ = 0;
  std::uint64_t asks_ = 0;
  bool finished_ = false;
};

}  // namespace platform
