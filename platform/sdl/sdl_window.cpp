// The game's window through SDL2: the 16-colour picture in 4:3, the keyboard and game controllers, the bell, the close button.
//
// How a picture reaches the monitor:
//   visual page (colour numbers 0..15, the mode's own size)
//   -> ToRgba: each number through its 6-bit colour register, widened to 8 bits
//   -> the output rectangle: the largest 4:3 rectangle of the window's
//      drawable, centred, black bars around it
//   -> per axis: where the rectangle is a whole multiple of the picture the
//      texture keeps the picture's size and the graphics card repeats its
//      pixels (nearest-neighbour); otherwise the CPU stretches that axis
//      straight to the rectangle's size while filling the streaming texture
//      (platform/sharp_scale.h: whole pixels repeated up to the largest whole
//      multiple, then linear, so only the seams between pixels are blended)
//   -> one nearest-neighbour copy of that texture to the rectangle.
// So 640x480 in a 1280x960 window is one copy of the picture as it is, and
// the flight's 640x350 there is a 640x960 texture, doubled across by the
// card. One pass of the card per picture, as any window showing a picture
// needs, and no intermediate render target: with a software OpenGL that
// pass is CPU time too. Only rectangles too large to fill on the CPU each
// frame (above 1600x1200 with a width that is no whole multiple) go the
// card's way: the picture at its own size, nearest-neighbour to a whole
// multiple in a render target, then that stretched linearly; the same
// picture, more of the card's work. The drawable is measured in its own
// pixels, so high-DPI screens get the sharp picture at their full resolution.
//
// The 640x350 picture stretched to 4:3 is why the game's circles use a
// vertical scale of 187/256 there: they come out round on this monitor.
#include "platform/sdl/sdl_window.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/values/errors.h"
#include "platform/display/picture.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_pad.h"
#include "platform/display/sharp_scale.h"
#include "platform/values/stop_signals.h"

namespace platform {

namespace {

using std::chrono::milliseconds;

// The bell: a square wave like the PC speaker's, about 800 Hz for a quarter second.
constexpr int kAudioRate = 48000;
constexpr int kBellHz = 800;
constexpr int kBellSamples = kAudioRate / 4;
constexpr std::int16_t kBellLevel = 6000;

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
// A wait for a key this long hides the audio subsystem's shutdown.
constexpr auto kUnseenQuit = milliseconds(200);
// Largest texture the CPU fills for each picture.
constexpr long kMaxCpuPixels = 1600L * 1200L;

// Only one window at a time: SDL's video state is the process's.
bool g_window_open = false;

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

// Sleeps to `t` on the monotonic clock that std::chrono::steady_clock reads.
void SleepUntil(Clock::time_point t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  if (ns <= 0) return;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  // A signal cuts the sleep short; the caller looks at the stop flag and the clock again.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

class SdlWindow final : public Presenter {
 public:
  SdlWindow(const SdlWindowOptions& options, SDL_Window* window, SDL_Renderer* renderer)
      : options_(options), window_(window), renderer_(renderer) {
    g_window_open = true;
    fullscreen_ = options.fullscreen;
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
    SDL_StartTextInput();
    // Controllers plugged in now and later all announce themselves with
    // an "added" event; without the subsystem the game is keyboard only.
    pads_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (options.sound) OpenAudio();
    g_woken_on_stop = false;
    if (SDL_InitSubSystem(SDL_INIT_TIMER) == 0) stop_timer_ = SDL_AddTimer(kStopCheckMs, WakeOnStop, nullptr);
    Redraw();
  }

  ~SdlWindow() override {
    if (stop_timer_) SDL_RemoveTimer(stop_timer_);
    if (audio_) SDL_CloseAudioDevice(audio_);
    for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
    if (sharp_) SDL_DestroyTexture(sharp_);
    if (picture_) SDL_DestroyTexture(picture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
    g_window_open = false;
  }

  void Show(const ScreenState& screen) override {
    const ModeInfo& info = screen.Info();
    ToRgba(screen, rgba_);
    width_ = info.width;
    height_ = info.height;
    // A minimised window fills no texture: the picture waits in rgba_.
    stale_ = true;
    if (!minimised_) Redraw();
  }

  PumpReport Pump(Keyboard& keyboard, Clock::time_point deadline, bool wake_on_key) override {
    report_ = PumpReport{};
    bool queued = wake_on_key && keyboard.Waiting() > 0;
    for (;;) {
      if (const int sig = g_stop_signal.load(); sig != 0) report_.stop = 128 + sig;
      if (report_.stop) return Report(queued);
      SDL_Event e;
      while (SDL_PollEvent(&e)) queued |= Handle(e, keyboard);
      KeyTranslator::Output out;
      keys_.EndOfEvents(out);
      const auto now = Clock::now();
      keys_.Repeat(now, out);
      pad_.Repeat(now, out.keys);
      queued |= Deliver(out, keyboard);
      if (redraw_ && !minimised_) Redraw();
      // A picture asked for is taken at the next ask: that ask comes now.
      if (report_.stop) return Report(queued);
      if (wake_on_key && (queued || report_.shots_asked > 0)) return Report(queued);
      if (now >= deadline) return Report(queued);

      auto wake = deadline;
      if (auto repeat = keys_.NextRepeat()) wake = std::min(wake, *repeat);
      if (auto repeat = pad_.NextRepeat()) wake = std::min(wake, *repeat);
      const auto left = wake - now;
      if (wake_on_key) QuitUnusedAudio(left);
      if (SDL_NumJoysticks() > 0) {
        // SDL would look at the controllers every millisecond of the wait.
        SleepUntil(std::min(wake, now + kControllerPoll));
      } else if (left > kFineSleep || (wake_on_key && left > Clock::duration::zero())) {
        // A wait for a key needs no precision: it sleeps through to the end
        // in the event wait. A timed one leaves its last moments to the fine sleep.
        const auto ms = wake_on_key ? std::chrono::ceil<milliseconds>(left).count()
                                    : std::chrono::duration_cast<milliseconds>(left - milliseconds(1)).count();
        const int most = stop_timer_ ? kMaxWaitMs : kStopCheckWaitMs;
        if (SDL_WaitEventTimeout(&e, static_cast<int>(std::clamp<long long>(ms, 1, most)))) {
          queued |= Handle(e, keyboard);
        }
      } else if (left > Clock::duration::zero()) {
        SleepUntil(wake);
      }
    }
  }

  void Beep() override {
    if (!audio_) return;
    // A new bell starts afresh rather than queueing behind the last one.
    SDL_ClearQueuedAudio(audio_);
    std::vector<std::int16_t> tone(kBellSamples);
    for (int i = 0; i < kBellSamples; ++i) {
      const bool high = (static_cast<long>(i) * 2 * kBellHz / kAudioRate) % 2 == 0;
      tone[i] = high ? kBellLevel : static_cast<std::int16_t>(-kBellLevel);
    }
    SDL_QueueAudio(audio_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(std::int16_t)));
  }

  Clock::time_point Now() override { return Clock::now(); }

 private:
  PumpReport Report(bool queued) {
    report_.keys_queued = queued;
    return report_;
  }

  void OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound: the bell stays silent
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_) {
      SDL_PauseAudioDevice(audio_, 0);
    } else {
      // No device to play on: without the subsystem no thread of SDL's
      // keeps looking for one plugged in while the game waits for keys.
      // Shutting it down takes SDL up to a tenth of a second, so that is
      // left to the first long wait for a key, where nobody sees it.
      audio_unused_ = true;
    }
  }

  // In a wait for a key that has a while to go.
  void QuitUnusedAudio(Clock::duration left) {
    if (!audio_unused_ || left < kUnseenQuit) return;
    audio_unused_ = false;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // Returns true when a key went to the queue.
  bool Handle(const SDL_Event& e, Keyboard& keyboard) {
    KeyTranslator::Output out;
    switch (e.type) {
      case SDL_QUIT:
        report_.stop = 0;
        break;
      case SDL_WINDOWEVENT:
        HandleWindow(e.window);
        break;
      case SDL_KEYDOWN:
        // Only the last thing pressed repeats, on the keyboard or the controller.
        if (!e.key.repeat) pad_.StopRepeat();
        keys_.KeyDown(e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod, e.key.repeat != 0, Clock::now(),
                      out);
        break;
      case SDL_KEYUP:
        keys_.KeyUp(e.key.keysym.scancode);
        break;
      case SDL_TEXTINPUT:
        keys_.TextInput(e.text.text, out);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        OpenController(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        CloseController(e.cdevice.which);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
        pad_.ButtonDown(e.cbutton.which, e.cbutton.button, Clock::now(), out.keys);
        if (!out.keys.empty()) keys_.StopRepeat();
        break;
      case SDL_CONTROLLERBUTTONUP:
        pad_.ButtonUp(e.cbutton.which, e.cbutton.button);
        break;
      case SDL_CONTROLLERAXISMOTION:
        pad_.Axis(e.caxis.which, e.caxis.axis, e.caxis.value, Clock::now(), out.keys);
        if (!out.keys.empty()) keys_.StopRepeat();
        break;
      case SDL_RENDER_DEVICE_RESET:
        // Every texture is gone: make them again from the last picture.
        if (picture_) SDL_DestroyTexture(picture_);
        if (sharp_) SDL_DestroyTexture(sharp_);
        picture_ = sharp_ = nullptr;
        stale_ = true;
        redraw_ = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
        redraw_ = true;
        break;
      default:
        break;
    }
    return Deliver(out, keyboard);
  }

  bool Deliver(const KeyTranslator::Output& out, Keyboard& keyboard) {
    if (out.screenshot) ++report_.shots_asked;
    if (out.toggle_fullscreen) ToggleFullscreen();
    bool queued = false;
    // A full queue refuses keys, as the PC's keyboard buffer did.
    for (const KeyEvent& k : out.keys) queued |= keyboard.Push(k);
    return queued;
  }

  void HandleWindow(const SDL_WindowEvent& w) {
    switch (w.event) {
      case SDL_WINDOWEVENT_CLOSE:
        report_.stop = 0;
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_HIDDEN:
        minimised_ = true;
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_SHOWN:
        minimised_ = false;
        redraw_ = true;
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        redraw_ = true;
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        keys_.FocusLost();
        break;
      default:
        break;
    }
  }

  // A controller plugged in (or there at the start), by its device index.
  void OpenController(int index) {
    if (!pads_) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    if (id < 0 || controllers_.count(id)) return;
    if (SDL_GameController* controller = SDL_GameControllerOpen(index)) controllers_[id] = controller;
  }

  // A controller unplugged, by its instance number.
  void CloseController(SDL_JoystickID id) {
    pad_.Removed(id);
    const auto it = controllers_.find(id);
    if (it == controllers_.end()) return;
    SDL_GameControllerClose(it->second);
    controllers_.erase(it);
  }

  void ToggleFullscreen() {
    fullscreen_ = !fullscreen_;
    if (SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      fullscreen_ = !fullscreen_;
    }
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
    redraw_ = true;
  }

  // Fills the picture's texture, of `tw` x `th`, from the last picture:
  // as it is when it has the picture's size, else stretched sharply to it.
  bool Upload(int tw, int th) {
    if (rgba_.empty()) return false;
    if (!picture_ || texture_w_ != tw || texture_h_ != th) {
      if (picture_) SDL_DestroyTexture(picture_);
      picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, tw, th);
      texture_w_ = tw;
      texture_h_ = th;
      if (!picture_) return false;
      SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    }
    if (tw == width_ && th == height_) {
      SDL_UpdateTexture(picture_, nullptr, rgba_.data(), width_ * static_cast<int>(sizeof(std::uint32_t)));
    } else {
      void* pixels = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) return false;
      scaler_.Scale(rgba_.data(), width_, height_, tw, th, static_cast<std::uint32_t*>(pixels),
                    pitch / static_cast<int>(sizeof(std::uint32_t)));
      SDL_UnlockTexture(picture_);
    }
    stale_ = false;
    return true;
  }

  // The sharp intermediate picture of `w` x `h`, a whole multiple of the mode's size.
  SDL_Texture* SharpTarget(int w, int h) {
    if (sharp_ && sharp_w_ == w && sharp_h_ == h) return sharp_;
    if (sharp_) SDL_DestroyTexture(sharp_);
    sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    sharp_w_ = w;
    sharp_h_ = h;
    if (sharp_) SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
    return sharp_;
  }

  void Redraw() {
    redraw_ = false;
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0) return;
    const PictureRect r = FitFourByThree(out_w, out_h);
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    const SharpPlan plan = PlanSharp(width_, height_, r.w, r.h, kMaxCpuPixels);
    bool ready = picture_ && !stale_;
    if (plan.fits) {
      if (!ready || texture_w_ != plan.texture_w || texture_h_ != plan.texture_h)
        ready = Upload(plan.texture_w, plan.texture_h);
    } else if (!ready || texture_w_ != width_ || texture_h_ != height_) {
      ready = Upload(width_, height_);
    }
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (ready && plan.fits) {
      SDL_RenderCopy(renderer_, picture_, nullptr, &dst);
    } else if (ready) {
      const int kx = std::max(1, dst.w / width_);
      const int ky = std::max(1, dst.h / height_);
      SDL_Texture* sharp = nullptr;
      if ((width_ * kx != dst.w || height_ * ky != dst.h) && SDL_RenderTargetSupported(renderer_)) {
        sharp = SharpTarget(width_ * kx, height_ * ky);
      }
      if (sharp && SDL_SetRenderTarget(renderer_, sharp) == 0) {
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, sharp, nullptr, &dst);
      } else {
        SDL_RenderCopy(renderer_, picture_, nullptr, &dst);
      }
    }
    SDL_RenderPresent(renderer_);
  }

  SdlWindowOptions options_;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* picture_ = nullptr;
  SDL_Texture* sharp_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  int sharp_w_ = 0, sharp_h_ = 0;
  std::vector<std::uint32_t> rgba_;  // the last picture presented, for redraws
  int width_ = 0, height_ = 0;
  bool stale_ = false;  // rgba_ is newer than the texture
  SharpScaler scaler_;
  bool minimised_ = false;
  PumpReport report_;  // what the pump in progress has to say
  bool redraw_ = false;
  bool fullscreen_ = false;
  SDL_AudioDeviceID audio_ = 0;
  SDL_TimerID stop_timer_ = 0;
  bool audio_unused_ = false;  // the audio subsystem is up without a device

  KeyTranslator keys_;
  GamepadTranslator pad_;
  bool pads_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
};

// Twice 640x480, or the largest whole multiple that fits the desktop, with
// room for a title bar.
int ChooseScale(int requested) {
  if (requested > 0) return requested;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 2;
  return 640 * 2 <= usable.w && 480 * 2 + 48 <= usable.h ? 2 : 1;
}

}  // namespace

std::unique_ptr<Presenter> OpenSdlWindow(const SdlWindowOptions& options, std::string* error) {
  auto fail = [error](const std::string& why) -> std::unique_ptr<Presenter> {
    if (error) *error = why;
    return nullptr;
  };
  if (g_window_open) return fail("cannot open a window: one is open already");
  // Our pacing decides when a picture goes up; waiting for the monitor's
  // refresh inside a present would break the frame timing.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Ctrl+C and kill are the program's to handle (platform/values/stop_signals.h); SDL's
  // own handlers would turn them into a window close with exit code 0.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail(std::string("cannot open a window: ") + SDL_GetError());
  // Without a display SDL falls back on drivers that show nothing; a game
  // nobody can see or close is no window. They serve only when asked for.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((driver == "offscreen" || driver == "dummy") && !(asked && std::string(asked).find(driver) != std::string::npos)) {
    SDL_Quit();
    return fail("cannot open a window: no display to show it on");
  }

  const int scale = ChooseScale(options.scale);
  // Hidden until the renderer is made: a renderer that needs another kind
  // of window makes SDL replace the first one, which would flash on the
  // desktop as a window opening, closing and opening again.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window =
      SDL_CreateWindow("Lander", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale, flags);
  if (!window) {
    std::string why = std::string("cannot open a window: ") + SDL_GetError();
    SDL_Quit();
    return fail(why);
  }
  SDL_SetWindowMinimumSize(window, 320, 240);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    std::string why = std::string("cannot draw in the window: ") + SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return fail(why);
  }
  SDL_ShowWindow(window);
  return std::make_unique<SdlWindow>(options, window, renderer);
}

}  // namespace platform
