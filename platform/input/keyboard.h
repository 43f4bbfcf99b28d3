// The keyboard queue and the ask clock: every key from every source enters here, every ask is one Take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <optional>
#include <string>

namespace platform {

// A typed line holds at most this many characters, from the keyboard or a stream.
inline constexpr std::size_t kMaxInputLine = 255;

// One key as it waits in the queue.
struct KeyEvent {
  enum Kind : std::uint8_t {
    kText,    // a key with a key text: one character, or code 0 and a scan code
    kNoText,  // a key that yields no text: taken and lost
    kBreak,   // Ctrl+Break: skipped by PollKey, a break in InputLine
    kLine,    // a whole typed line (redirected standard input): the text, without its end
  };
  Kind kind = kText;
  std::string text;  // for kText and kLine

  static KeyEvent Text(std::string t) { return {kText, std::move(t)}; }
  static KeyEvent Char(unsigned char c) { return {kText, std::string(1, static_cast<char>(c))}; }
  static KeyEvent Ext(unsigned char scan) {
    return {kText, std::string{'\0', static_cast<char>(scan)}};
  }
  static KeyEvent Line(std::string t) { return {kLine, std::move(t)}; }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// What an ask waits for: a key (PollKey, a key of the line editor) or a
// whole line (InputLine when the source gives lines whole).
enum class AskFor : std::uint8_t { kKey, kLine };

class Keyboard;

// Something that gives keys at the moment the game asks for one: a replay
// file, redirected standard input, a test script. Called at the start of
// every ask, before the queue is looked at; it may push a key and ask for
// replay pictures. Throws ProgramExit (or a RuntimeError) when it is used up.
// Without a source the queue holds what the presenter pushed (the window's keys).
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual void OnAsk(Keyboard& keyboard, AskFor what) = 0;
  // True for a source that gives typed lines whole (standard input): then
  // InputLine asks once for a kLine event instead of editing key by key.
  virtual bool GivesLines() const { return false; }
  // True while the source plays keys kept from earlier at full speed to
  // bring a run back (ReplayThenLive): nothing waits and no picture is shown
  // until it hands over to the live keys.
  virtual bool CatchingUp() const { return false; }
};

// Sees every ask and every picture the player took (for recording).
class AskObserver {
 public:
  virtual ~AskObserver() = default;
  virtual void OnAsk(const std::optional<KeyEvent>& taken) = 0;
  // A picture the player asked for, written as `file` at the start of the current ask.
  virtual void OnShot(const std::string& /*file*/) {}
};

// Writes pictures at the moment of an ask: the one way a picture leaves the game.
class ShotTaker {
 public:
  virtual ~ShotTaker() = default;
  // A picture the player asked for, under the next free name; the name
  // written, or nothing when it could not be (said on standard error).
  virtual std::optional<std::string> PlayerShot() = 0;
  // A picture a replay names.
  virtual void ReplayShot(const std::string& file) = 0;
};

class Keyboard {
 public:
  // Keys beyond this many waiting are dropped (the PC's keyboard buffer also
  // refused keys when full); a flood cannot grow memory.
  static constexpr std::size_t kCapacity = 256;
  // Player pictures asked for and not yet taken beyond this many are dropped.
  static constexpr int kMaxPendingShots = 64;

  // Adds a key at the end of the queue; false when the queue is full.
  bool Push(KeyEvent key);
  // One ask of the keyboard: a stop signal ends the program here; pictures
  // the player asked for are taken; the source runs; then the oldest key is
  // taken and the observer told. Every PollKey call, every key awaited by
  // the line editor and every line read whole is one ask.
  std::optional<KeyEvent> Take(AskFor what = AskFor::kKey);
  // Drops every waiting key (the break, the error stop and a replay do this).
  void Discard();
  // Back to no ask made: no key waiting, no picture asked for; the source,
  // the observer and the picture taker stay.
  void Reset();
  std::size_t Waiting() const { return waiting_; }

  // The player asked for a picture (Print Screen): taken at the next ask,
  // so that a replay of the session takes it at the same moment.
  void AskForShot();
  int PendingShots() const { return pending_shots_; }
  // A picture a replay names, taken now (a source calls this inside its OnAsk).
  void ReplayShot(const std::string& file);

  void SetSource(KeySource* source) { source_ = source; }
  void SetObserver(AskObserver* observer) { observer_ = observer; }
  void SetShotTaker(ShotTaker* shots) { shots_ = shots; }
  bool SourceGivesLines() const { return source_ && source_->GivesLines(); }
  bool CatchingUp() const { return source_ && source_->CatchingUp(); }
  std::uint64_t asks() const { return asks_; }

  // The game is in its line editor (the menu's answer, the player's name)
  // and takes the keys of a typed line: a port with an on-screen keyboard
  // brings it up meanwhile. The keys are the same either way.
  void SetEditingLine(bool editing) { editing_line_ = editing; }
  bool EditingLine() const { return editing_line_; }

 private:
  // A ring of kCapacity keys, as the PC's keyboard buffer was: keys come and
  // go without taking memory, however many pass through.
  std::array<KeyEvent, kCapacity> ring_{};
  std::size_t first_ = 0;
  std::size_t waiting_ = 0;
  KeySource* source_ = nullptr;
  AskObserver* observer_ = nullptr;
  ShotTaker* shots_ = nullptr;
  std::uint64_t asks_ = 0;
  int pending_shots_ = 0;
  bool editing_line_ = false;
};

}  // namespace platform
