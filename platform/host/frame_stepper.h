// The game for a host that calls it once a frame: the game on a thread of its own, the turn handed between them, each wait of the game ending the frame.
//
// A frontend that owns the loop (a libretro frontend calls retro_run once a
// frame) cannot wait inside the game's waits. So the game runs on a thread of
// its own and the two hand one turn between them: Step gives the game the
// turn, and the game gives it back at its next wait, which is the end of the
// frame. Only one of the two ever runs, so the game stays what it is
// everywhere: a pure function of its keys and the order it asks for them.
//
// The clock is the frames stepped: every block of a wait lasts one frame, so
// the pacer's ticks, pauses and fade passes are counted in frames and a
// frontend that runs faster or slower than real time (fast-forward, slow
// motion, a paused menu) takes the game along with it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/host/presenter.h"
#include "platform/host/wait_loop.h"

namespace platform {

class FrameStepper final : public Presenter, private EventPort {
 public:
  // `fps`: the host's frames a second, which should be the pacer's, so that
  // one tick of the game is one frame of the host.
  explicit FrameStepper(int fps);
  // A game still running is told to stop: its next wait ends it (status 0).
  ~FrameStepper() override;
  FrameStepper(const FrameStepper&) = delete;
  FrameStepper& operator=(const FrameStepper&) = delete;

  // The game: runs the program with this presenter and returns its exit
  // status. It starts at the first Step.
  void Start(std::function<int(Presenter&)> game);
  // One frame: the game runs until its next wait or its end. False once it has ended.
  bool Step();
  bool Ended() const { return ended_; }
  std::optional<int> status() const { return status_; }
  // Ends a game that is still running (its next wait ends it) and waits for its end.
  void Stop();

  // Catch-up: the next Step runs the game without handing the turn back at
  // its waits, at full speed, and converts no picture on the way, until it
  // comes to the frame that ends `frames_since_ask` frames after its
  // `asks`-th ask (or to its end); the picture it shows there is converted.
  // Keys delivered are kept for after it. False from Step's caught_up() when
  // the game went past that frame without coming to it.
  void CatchUp(std::uint64_t asks, std::uint64_t frames_since_ask);
  bool caught_up() const { return caught_up_; }

  // What the host brings for the game's next turn: keys for the queue (in
  // order), and pictures asked for.
  void Deliver(const KeyEvent& key) { delivered_.push_back(key); }
  void AskForShot() { ++shots_; }

  // The picture the game showed last, as 0xAARRGGBB words at the mode's own size.
  const std::vector<std::uint32_t>& picture() const { return picture_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Bumped each time the picture changes: a host may show the last one again meanwhile.
  std::uint64_t picture_number() const { return picture_number_; }
  // Bells rung since the last call.
  int TakeBeeps();

  // Frames stepped, and where the last one ended: after how many asks of the
  // keyboard, and how many frames since the last of them.
  std::uint64_t frames() const { return frames_; }
  std::uint64_t asks() const { return asks_; }
  std::uint64_t frames_since_ask() const { return frames_since_ask_; }
  // Whether the game was reading a line when the frame ended: a pad then enters letters.
  bool line_read() const { return line_read_; }

  // The presenter contract.
  void Show(const ScreenState& screen) override;
  PumpReport Pump(Keyboard& keyboard, Clock::time_point deadline, bool wake_on_key) override;
  PumpReport PumpToFrame(Keyboard& keyboard, Clock::time_point due) override;
  void Beep() override;
  Clock::time_point Now() override { return Clock::time_point{} + period_ * static_cast<Clock::rep>(frames_); }

 private:
  enum class Turn { kHost, kGame };

  // The wait's events: platform/host/wait_loop.h.
  void Poll(Keyboard& keyboard, PumpReport& report) override;
  bool Held() const override { return false; }
  void Repeat(Keyboard&, PumpReport&, Clock::time_point) override {}
  std::optional<Clock::time_point> NextWake() const override { return std::nullopt; }
  // The end of the frame: the turn goes to the host until its next Step.
  void Block(Keyboard& keyboard, PumpReport& report, Clock::time_point now, Clock::time_point until,
             WaitFor why) override;

  void Convert(const ScreenState& screen);
  // The game's thread hands the turn to the host and waits to get it back.
  void HandTurnToHost();
  void RunGame();

  Clock::duration period_;
  std::function<int(Presenter&)> game_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable turn_changed_;
  Turn turn_ = Turn::kHost;
  bool stop_ = false;
  bool ended_ = false;
  std::optional<int> status_;

  std::vector<KeyEvent> delivered_;
  int shots_ = 0;
  int beeps_ = 0;

  bool catching_up_ = false;
  bool caught_up_ = true;
  std::uint64_t catch_up_asks_ = 0;
  std::uint64_t catch_up_frames_ = 0;
  const ScreenState* unconverted_ = nullptr;  // shown during a catch-up, not converted yet
  const Keyboard* keyboard_ = nullptr;        // the game's, as its waits pass it

  std::vector<std::uint32_t> picture_;
  int width_ = 0;
  int height_ = 0;
  std::uint64_t picture_number_ = 0;

  std::uint64_t frames_ = 0;
  std::uint64_t asks_ = 0;
  std::uint64_t frames_since_ask_ = 0;
  bool line_read_ = false;
};

}  // namespace platform
