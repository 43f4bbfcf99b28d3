// The game for a host that calls it once a frame: the turn handed between the host and the game's thread.
#include "platform/host/frame_stepper.h"

#include <exception>
#include <utility>

#include "platform/display/picture.h"
#include "platform/host/pacer.h"

namespace platform {

FrameStepper::FrameStepper(int fps) : period_(TickPeriod(fps)) {}

FrameStepper::~FrameStepper() { Stop(); }

void FrameStepper::Start(std::function<int(Presenter&)> game) { game_ = std::move(game); }

void FrameStepper::RunGame() {
  int status = 1;
  try {
    status = game_(*this);
  } catch (...) {
    // The game's own ends come back as its status; nothing else may leave its thread.
    status = 1;
  }
  std::lock_guard lock(mutex_);
  status_ = status;
  ended_ = true;
  turn_ = Turn::kHost;
  turn_changed_.notify_all();
}

bool FrameStepper::Step() {
  if (ended_ || !game_) return false;
  {
    std::unique_lock lock(mutex_);
    turn_ = Turn::kGame;
    if (!thread_.joinable()) {
      thread_ = std::thread([this] {
        {
          std::unique_lock game_lock(mutex_);
          turn_changed_.wait(game_lock, [this] { return turn_ == Turn::kGame; });
        }
        RunGame();
      });
    }
    turn_changed_.notify_all();
    turn_changed_.wait(lock, [this] { return turn_ == Turn::kHost; });
  }
  if (ended_ && thread_.joinable()) thread_.join();
  if (ended_ && catching_up_) {
    // The game ended on the way: what it showed last is its picture.
    catching_up_ = false;
    caught_up_ = false;
    if (unconverted_) Convert(*unconverted_);
    unconverted_ = nullptr;
  }
  return !ended_;
}

void FrameStepper::Stop() {
  if (thread_.joinable() && !ended_) {
    stop_ = true;
    catching_up_ = false;
    Step();
  }
  if (thread_.joinable()) thread_.join();
}

void FrameStepper::CatchUp(std::uint64_t asks, std::uint64_t frames_since_ask) {
  catching_up_ = true;
  caught_up_ = true;
  catch_up_asks_ = asks;
  catch_up_frames_ = frames_since_ask;
}

int FrameStepper::TakeBeeps() { return std::exchange(beeps_, 0); }

void FrameStepper::Convert(const ScreenState& screen) {
  ToRgba(screen, picture_);
  width_ = screen.Info().width;
  height_ = screen.Info().height;
  ++picture_number_;
}

void FrameStepper::Show(const ScreenState& screen) {
  // On the way to the frame of a catch-up no one sees the pictures. Only
  // those shown since the ask before its last may be the one that frame
  // shows (a page copy goes up before the flight's next ask, and the first
  // empty ask after it leaves it up), and only they are converted; the rest
  // are not, unless the last of them is still what the screen shows where
  // the catch-up ends.
  if (catching_up_ && (!keyboard_ || keyboard_->asks() + 1 < catch_up_asks_)) {
    unconverted_ = &screen;
    return;
  }
  unconverted_ = nullptr;
  Convert(screen);
}

void FrameStepper::Beep() {
  if (!catching_up_) ++beeps_;
}

PumpReport FrameStepper::Pump(Keyboard& keyboard, Clock::time_point deadline, bool wake_on_key) {
  return WaitForDeadlineOrKey(*this, keyboard, deadline, wake_on_key);
}

PumpReport FrameStepper::PumpToFrame(Keyboard& keyboard, Clock::time_point due) {
  return WaitForFrame(*this, keyboard, due);
}

void FrameStepper::Poll(Keyboard& keyboard, PumpReport& report) {
  keyboard_ = &keyboard;
  if (stop_) {
    report.stop = 0;
    return;
  }
  if (catching_up_) return;  // the host's keys wait for the frame the catch-up comes to
  for (const KeyEvent& key : delivered_) report.keys_queued |= keyboard.Push(key);
  delivered_.clear();
  report.shots_asked += std::exchange(shots_, 0);
}

void FrameStepper::Block(Keyboard& keyboard, PumpReport&, Clock::time_point, Clock::time_point, WaitFor) {
  // This wait ends the frame; the next one begins when the host steps again.
  ++frames_;
  line_read_ = keyboard.EditingLine();
  if (keyboard.asks() != asks_) {
    asks_ = keyboard.asks();
    frames_since_ask_ = 0;
  }
  ++frames_since_ask_;
  if (catching_up_) {
    const bool there = asks_ == catch_up_asks_ && frames_since_ask_ == catch_up_frames_;
    const bool past = asks_ > catch_up_asks_ || (asks_ == catch_up_asks_ && frames_since_ask_ > catch_up_frames_);
    if (!there && !past) return;
    catching_up_ = false;
    caught_up_ = there;
    if (unconverted_) Convert(*unconverted_);
    unconverted_ = nullptr;
  }
  HandTurnToHost();
}

void FrameStepper::HandTurnToHost() {
  std::unique_lock lock(mutex_);
  turn_ = Turn::kHost;
  turn_changed_.notify_all();
  turn_changed_.wait(lock, [this] { return turn_ == Turn::kGame; });
}

}  // namespace platform
