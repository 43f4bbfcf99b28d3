// The one object that knows about time: frame pacing, pauses, fade passes and idle waits.
#pragma once

#include <cstdint>

#include "platform/display/screen_state.h"
#include "platform/host/presenter.h"
#include "platform/input/keyboard.h"

namespace platform {

// One tick of `fps` frames a second (60 when `fps` is not positive): the
// pacer's frame, and the frame of a host that calls the game once a tick.
Clock::duration TickPeriod(int fps);

class Pacer {
 public:
  // `realtime` false: never waits (headless and timedemo runs).
  Pacer(Presenter& presenter, Keyboard& keyboard, const ScreenState& screen, int fps, bool realtime);

  // The pause between text lines: about 0.25 s; keys typed go to the queue.
  void Pause();
  // One pass of the palette fade: shows the new colours, then about 12 ms.
  void FadePass();
  // A page copy of the flight: shows the picture at a tick of the frame
  // rate, so each frame stays on the monitor for one tick. When the ask
  // before it already waited for that tick, the picture goes up at once;
  // otherwise (the touchdown's message, the rows of GAME OVER) it waits
  // for the tick here.
  void FrameShown();
  // Comes before every ask of the keyboard. The ask after a page copy is
  // the flight's look at the keys: it waits there for the next tick, so the
  // key it reads is the newest, and the picture drawn from it goes up at
  // the next page copy without waiting again.
  void AskComing();
  // An ask of the keyboard that found no key: shows the picture if it
  // changed; a second empty ask without a frame in between blocks on window
  // events until a key or the next tick, so waiting loops burn no CPU. A wait
  // that goes on past its first two seconds blocks longer at each ask (a
  // quarter of a second at 60 fps): a key still ends it at once.
  void IdleAsk();
  // Comes after every ask. While the keys of a kept run are played back (a
  // run that comes back) nothing waits and nothing is shown; the ask at which
  // they give way to the player's puts up the picture the game has on its
  // visual page, the one the player left.
  void Asked();
  // Shows the picture now if it changed (for example before a blocking read).
  void ShowIfChanged();
  // While standard input keeps the game waiting: shows the picture if it
  // changed and answers the presenter's events for about 10 ms.
  void Breathe();

  // Back to the moment it was made: no frame shown, no wait begun.
  void Reset();

  int fps() const { return fps_; }
  bool realtime() const { return realtime_; }
  // Paced and shown: a real-time run whose keys are not being caught up.
  bool Live() const { return realtime_ && !keyboard_.CatchingUp(); }
  std::uint64_t frames() const { return frames_; }

 private:
  // Pumps the presenter's events until `deadline` and acts on its report:
  // pictures asked for wait for the next ask, a stop ends the program.
  void WaitUntil(Clock::time_point deadline, bool wake_on_key);
  // Waits for the next tick of the frame rate, in the display's frame of
  // that tick where the presenter knows its display's frames.
  void WaitForTick();
  // Takes what a pump reported: the pictures asked for, a stop.
  void Act(const PumpReport& report);
  // While a run is caught up: the window's events now and then, for a close.
  void CatchUpBreath();
  // The next moment of a running beat of `step`; a beat that fell behind or
  // lies far ahead (after a pause or a key wait) starts again from now.
  Clock::time_point Beat(Clock::time_point& beat, Clock::duration step);

  Presenter& presenter_;
  Keyboard& keyboard_;
  const ScreenState& screen_;
  int fps_;
  bool realtime_;
  Clock::duration period_;
  Clock::time_point next_tick_{};
  std::uint64_t shown_changes_ = ~0ull;
  std::uint64_t frames_ = 0;
  Clock::time_point fade_beat_{};

  // What the game did since its last empty ask, which tells what an empty
  // ask is: the flight's once-a-frame look at the keyboard (never waits), a
  // loop that keeps its own time with pauses or fade passes (never waits),
  // or a loop that does nothing but ask (a wait for a key: it sleeps).
  enum class SinceEmptyAsk : std::uint8_t {
    kStarted,    // no empty ask yet
    kOnlyAsked,  // nothing but asks
    kTimedWait,  // a pause or a fade pass
    kFrame,      // a flight frame went up (with or without a timed wait)
  };
  SinceEmptyAsk since_ = SinceEmptyAsk::kStarted;

  // Where the frame's one wait for its tick stands: a picture goes up at a
  // tick, and the tick is waited for once, before the key is read when the
  // flight reads one, else at the page copy itself.
  enum class FrameTick : std::uint8_t {
    kOpen,       // no frame on its way: a page copy waits for its tick, then shows
    kShown,      // a page copy went up at its tick: the next ask waits for the next one
    kTickCome,   // the ask waited for the tick: the next page copy shows at once
  };
  FrameTick tick_ = FrameTick::kOpen;
  std::uint64_t last_empty_ask_ = 0;  // the number of the last empty ask
  std::uint64_t waiting_asks_ = 0;    // empty asks in a row of a wait for a key
  bool catching_up_ = false;          // the last ask was one of kept keys played back
  std::uint64_t catch_up_asks_ = 0;
  Clock::time_point last_breath_{};
};

}  // namespace platform
