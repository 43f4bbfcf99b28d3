// The open window: its events, the keyboard and game controllers, the hold, the title, the close button
// (opened by platform/sdl/open_window.cpp; its pictures drawn by platform/sdl/canvas.h).
//
// The hold: when the window loses the focus (unless no_hold), is minimised
// or hidden, or the player presses Pause, Pump does not return: it blocks on
// the window's events, with no frames, no asks and the bell silenced, shows
// the last picture dimmed (drawn here, never into the game's pages) and says
// so in the title. The focus back, the window restored, or for Pause the next
// key (which goes nowhere else) end it. A stop signal or the close button end
// the program from inside it at once.
#include "platform/sdl/window_core.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <optional>

#include "platform/host/wait_loop.h"
#include "platform/input/gamepad.h"
#include "platform/sdl/bell.h"
#include "platform/sdl/canvas.h"
#include "platform/sdl/controllers.h"
#include "platform/sdl/sdl_handles.h"
#include "platform/sdl/open_window.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/system/system.h"
#include "platform/ends/stop_signals.h"

namespace platform {

namespace {

using std::chrono::milliseconds;

// Waits longer than this go to the event wait; the rest is slept precisely,
// because the event wait counts whole milliseconds and may oversleep a little.
constexpr auto kFineSleep = milliseconds(2);
// A stop signal does not cut SDL's event wait short, so a timer looks at the
// stop flag this often and wakes the wait with an event when it is set.
constexpr Uint32 kStopCheckMs = 50;
// Without that timer the event wait itself wakes this often to look.
constexpr int kStopCheckWaitMs = 50;
// The longest single event wait: nothing waits on the game for longer.
constexpr int kMaxWaitMs = 1000;
// With a controller plugged in SDL's event wait looks at it every
// millisecond; the window sleeps and looks itself, this often.
constexpr auto kControllerPoll = milliseconds(10);
// How long a notice stays in the title.
constexpr auto kNoticeTime = std::chrono::seconds(4);
constexpr char kHeldTitle[] = "Lander - held while the window is away";
constexpr char kPausedTitle[] = "Lander - paused, any key goes on";

bool g_window_open = false;
const char* g_path_name = "";

// On SDL's timer thread: a stop signal has come, so an event ends the wait
// the window is in, and Pump unwinds the program at once. Once is enough.
std::atomic<bool> g_woken_on_stop{false};
Uint32 WakeOnStop(Uint32 interval, void*) {
  if (g_stop_signal.load() != 0 && !g_woken_on_stop.exchange(true)) {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
  }
  return interval;
}

class SdlWindow final : public Presenter, private EventPort {
 public:
  SdlWindow(const SdlWindowOptions& options, SdlVideo video, WindowHandle window, std::unique_ptr<Canvas> canvas)
      : options_(options),
        video_(std::move(video)),
        window_(std::move(window)),
        canvas_(std::move(canvas)),
        keys_(options.bindings) {
    g_window_open = true;
    fullscreen_ = options.fullscreen;
    bell_.SetMuted(options.mute);
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
    SDL_StartTextInput();
    controllers_.Start();
    if (options.sound) bell_.Open();
    g_woken_on_stop = false;
    if (SDL_InitSubSystem(SDL_INIT_TIMER) == 0) stop_timer_ = SdlTimer(SDL_AddTimer(kStopCheckMs, WakeOnStop, nullptr));
    Redraw();
  }

  // The members go in reverse order: the timer, the bell, the controllers,
  // the canvas, the window and SDL itself.
  ~SdlWindow() override {
    g_window_open = false;
    g_path_name = "";
  }

  void Show(const ScreenState& screen) override {
    canvas_->Take(screen);
    // A minimised window draws nothing: the picture waits in the canvas.
    if (!minimised_ && !holding_) canvas_->Draw(false, false);
  }

  PumpReport Pump(Keyboard& keyboard, Clock::time_point deadline, bool wake_on_key) override {
    return WaitForDeadlineOrKey(*this, keyboard, deadline, wake_on_key);
  }

  void Beep() override { bell_.Ring(); }

  void Notice(const std::string& text) override {
    notice_ = text;
    notice_until_ = Clock::now() + kNoticeTime;
    UpdateTitle();
  }

  Clock::time_point Now() override { return Clock::now(); }

 private:
  // The wait's events: platform/host/wait_loop.h.
  void Poll(Keyboard& keyboard, PumpReport& report) override {
    if (const int sig = g_stop_signal.load(); sig != 0) report.stop = 128 + sig;
    if (report.stop) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) report.keys_queued |= Handle(e, keyboard, report);
    if (report.stop) return;
    if (notice_until_ && Clock::now() >= *notice_until_) {
      notice_until_.reset();
      UpdateTitle();
    }
    UpdateHold();
  }

  void Repeat(Keyboard& keyboard, PumpReport& report, Clock::time_point now) override {
    KeyTranslator::Output out;
    keys_.EndOfEvents(out);
    keys_.Repeat(now, out);
    pad_.Repeat(now, out.keys);
    report.keys_queued |= Deliver(out, keyboard, report);
    if (redraw_ && !minimised_) Redraw();
  }

  std::optional<Clock::time_point> NextWake() const override {
    std::optional<Clock::time_point> wake = notice_until_;
    for (auto repeat : {keys_.NextRepeat(), pad_.NextRepeat()})
      if (repeat) wake = wake ? std::min(*wake, *repeat) : *repeat;
    return wake;
  }

  void Block(Keyboard& keyboard, PumpReport& report, Clock::time_point now, Clock::time_point until,
             WaitFor why) override {
    SDL_Event e;
    const int most = stop_timer_ ? kMaxWaitMs : kStopCheckWaitMs;
    if (why == WaitFor::kHeld) {
      // Held: nothing but the window's events until the hold ends.
      if (redraw_ && !minimised_) Redraw();
      if (SDL_WaitEventTimeout(&e, most)) report.keys_queued |= Handle(e, keyboard, report);
      return;
    }
    const bool for_key = why == WaitFor::kKey;
    const auto left = until - now;
    if (for_key) bell_.QuitUnused(left);
    if (SDL_NumJoysticks() > 0) {
      // SDL would look at the controllers every millisecond of the wait.
      system::SleepUntil(std::min(until, now + kControllerPoll));
    } else if (left > kFineSleep || (for_key && left > Clock::duration::zero())) {
      // A wait for a key needs no precision: it sleeps through to the end
      // in the event wait. A timed one leaves its last moments to the fine sleep.
      const auto ms = for_key ? std::chrono::ceil<milliseconds>(left).count()
                              : std::chrono::duration_cast<milliseconds>(left - milliseconds(1)).count();
      if (SDL_WaitEventTimeout(&e, static_cast<int>(std::clamp<long long>(ms, 1, most))))
        report.keys_queued |= Handle(e, keyboard, report);
    } else if (left > Clock::duration::zero()) {
      system::SleepUntil(until);
    }
  }

  bool Held() const override { return paused_ || minimised_ || (unfocused_ && !options_.no_hold); }

  // Starts or ends the hold as the window's state says.
  void UpdateHold() {
    const bool held = Held();
    if (held != holding_) {
      holding_ = held;
      bell_.Hold(held);
      redraw_ = true;
    }
    // A pause that ends while the focus is away is still a hold.
    UpdateTitle();
  }

  void UpdateTitle() {
    std::string title = kWindowTitle;
    if (holding_)
      title = paused_ ? kPausedTitle : kHeldTitle;
    else if (notice_until_)
      title += " - " + notice_;
    if (title != title_) {
      title_ = title;
      SDL_SetWindowTitle(window_.get(), title_.c_str());
    }
  }

  void Redraw() {
    redraw_ = false;
    canvas_->Draw(true, holding_);
  }

  // A key pressed while paused: any key but Shift, Ctrl, Alt or a lock
  // alone ends the pause, and goes nowhere else.
  void KeyWhilePaused(const SDL_KeyboardEvent& k, bool line_read) {
    if (k.repeat) return;
    if (keys_.Map(k.keysym.scancode, k.keysym.sym, k.keysym.mod, line_read).kind == KeyAction::kNothing) return;
    paused_ = false;
    swallow_text_ = true;
  }

  // Returns true when a key went to the queue.
  bool Handle(const SDL_Event& e, Keyboard& keyboard, PumpReport& report) {
    KeyTranslator::Output out;
    switch (e.type) {
      case SDL_QUIT:
        report.stop = 0;
        break;
      case SDL_WINDOWEVENT:
        HandleWindow(e.window, report);
        break;
      case SDL_KEYDOWN:
        if (paused_) {
          KeyWhilePaused(e.key, keyboard.EditingLine());
          break;
        }
        // A held game takes no keys.
        if (Held()) break;
        swallow_text_ = false;
        // Only the last thing pressed repeats, on the keyboard or the controller.
        if (!e.key.repeat) pad_.StopRepeat();
        // Where the game reads a line the keys that type a name are their own.
        keys_.KeyDown(e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod, e.key.repeat != 0, Clock::now(),
                      out, keyboard.EditingLine());
        break;
      case SDL_KEYUP:
        keys_.KeyUp(e.key.keysym.scancode);
        break;
      case SDL_TEXTINPUT:
        // The text of the key that ended a pause is no key either.
        if (swallow_text_ || Held()) break;
        keys_.TextInput(e.text.text, out);
        break;
      case SDL_RENDER_DEVICE_RESET:
        canvas_->DeviceReset();
        redraw_ = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
        redraw_ = true;
        break;
      default:
        HandleController(e, out, keyboard.EditingLine());
        break;
    }
    return Deliver(out, keyboard, report);
  }

  // `line_read`: the game reads a line, where the controller enters letters.
  void HandleController(const SDL_Event& e, KeyTranslator::Output& out, bool line_read) {
    switch (e.type) {
      case SDL_CONTROLLERDEVICEADDED:
        controllers_.Added(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        pad_.Removed(e.cdevice.which);
        controllers_.Removed(e.cdevice.which);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
        if (paused_) {
          paused_ = false;
          break;
        }
        if (Held()) break;
        pad_.ButtonDown(e.cbutton.which, e.cbutton.button, Clock::now(), out.keys, line_read);
        if (!out.keys.empty()) keys_.StopRepeat();
        break;
      case SDL_CONTROLLERBUTTONUP:
        pad_.ButtonUp(e.cbutton.which, e.cbutton.button);
        break;
      case SDL_CONTROLLERAXISMOTION:
        pad_.Axis(e.caxis.which, e.caxis.axis, e.caxis.value, Clock::now(), out.keys, line_read);
        if (Held()) out.keys.clear();
        if (!out.keys.empty()) keys_.StopRepeat();
        break;
      default:
        break;
    }
  }

  bool Deliver(const KeyTranslator::Output& out, Keyboard& keyboard, PumpReport& report) {
    if (out.screenshot) ++report.shots_asked;
    if (out.toggle_fullscreen) ToggleFullscreen();
    if (out.toggle_mute) Notice(bell_.ToggleMute() ? "bell off" : "bell on");
    if (out.pause) {
      paused_ = true;
      // Keys of the same moment after Pause wait with the game.
      return false;
    }
    bool queued = false;
    // A full queue refuses keys, as the PC's keyboard buffer did.
    for (const KeyEvent& k : out.keys) queued |= keyboard.Push(k);
    return queued;
  }

  void HandleWindow(const SDL_WindowEvent& w, PumpReport& report) {
    switch (w.event) {
      case SDL_WINDOWEVENT_CLOSE:
        report.stop = 0;
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_HIDDEN:
        minimised_ = true;
        keys_.FocusLost();
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_SHOWN:
        minimised_ = false;
        redraw_ = true;
        break;
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        canvas_->SizeChanged();
        redraw_ = true;
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        redraw_ = true;
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        keys_.FocusLost();
        unfocused_ = true;
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        unfocused_ = false;
        break;
      default:
        break;
    }
  }

  void ToggleFullscreen() {
    fullscreen_ = !fullscreen_;
    if (SDL_SetWindowFullscreen(window_.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      fullscreen_ = !fullscreen_;
    }
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
    redraw_ = true;
  }

  SdlWindowOptions options_;
  // Owned in the order made, freed in the reverse.
  SdlVideo video_;
  WindowHandle window_;
  std::unique_ptr<Canvas> canvas_;
  SdlControllers controllers_;
  Bell bell_;
  SdlTimer stop_timer_;

  bool minimised_ = false;
  bool unfocused_ = false;  // the window lost the focus and has not had it back
  bool paused_ = false;     // the Pause key, until the next key
  bool holding_ = false;    // the hold is on the screen
  bool swallow_text_ = false;
  bool redraw_ = false;
  bool fullscreen_ = false;
  std::string title_ = kWindowTitle;
  std::string notice_;
  std::optional<Clock::time_point> notice_until_;

  KeyTranslator keys_;
  GamepadTranslator pad_;
};

}  // namespace

std::string SdlWindowPath() { return g_path_name; }

bool SdlWindowIsOpen() { return g_window_open; }

std::unique_ptr<Presenter> MakeSdlWindow(const SdlWindowOptions& options, SdlVideo video, WindowHandle window,
                                         std::unique_ptr<Canvas> canvas, const char* path_name) {
  g_path_name = path_name;
  return std::make_unique<SdlWindow>(options, std::move(video), std::move(window), std::move(canvas));
}

}  // namespace platform
