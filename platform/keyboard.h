// The keyboard queue: keys in typing order from the window, a replay or a test script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// One key as it waits in the queue.
struct KeyEvent {
  enum Kind : std::uint8_t {
    kText,    // a key with a key text: one character, or code 0 and a scan code
    kNoText,  // a key that yields no text: taken and lost
    kBreak,   // Ctrl+Break: skipped by PollKey, a break in InputLine
  };
  Kind kind = kText;
  std::string text;  // for kText

  static KeyEvent Text(std::string t) { return {kText, std::move(t)}; }
  static KeyEvent Char(unsigned char c) { return {kText, std::string(1, static_cast<char>(c))}; }
  static KeyEvent Ext(unsigned char scan) {
    return {kText, std::string{'\0', static_cast<char>(scan)}};
  }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Something that gives keys at the moment the game asks for one (a replay
// file, a test script). Called at the start of every ask, before the queue
// is looked at; it may push at most one key and may do other work of the
// ask (a picture for a `shot`). Throws ProgramExit when it is used up.
class KeyFeeder {
 public:
  virtual ~KeyFeeder() = default;
  virtual void OnAsk(class Keyboard& keyboard) = 0;
};

// Sees every ask: the key taken, or nothing (for recording).
class AskObserver {
 public:
  virtual ~AskObserver() = default;
  virtual void OnAsk(const std::optional<KeyEvent>& taken) = 0;
};

class Keyboard {
 public:
  // Keys beyond this many waiting are dropped (the PC's keyboard buffer also
  // refused keys when full); a flood cannot grow memory.
  static constexpr std::size_t kCapacity = 256;

  // Adds a key at the end of the queue; false when the queue is full.
  bool Push(KeyEvent key);
  // One ask of the keyboard: the feeder runs, then the oldest key is taken.
  // Every PollKey call and every key awaited by InputLine is one ask.
  std::optional<KeyEvent> Take();
  // Drops every waiting key (the break and the error stop do this).
  void Discard();
  std::size_t Waiting() const { return queue_.size(); }

  void SetFeeder(KeyFeeder* feeder) { feeder_ = feeder; }
  void SetObserver(AskObserver* observer) { observer_ = observer; }
  // Called at the start of every ask (the window host pumps its events here).
  std::function<void()> before_ask;
  std::uint64_t asks() const { return asks_; }

 private:
  std::deque<KeyEvent> queue_;
  KeyFeeder* feeder_ = nullptr;
  AskObserver* observer_ = nullptr;
  std::uint64_t asks_ = 0;
};

}  // namespace platform
