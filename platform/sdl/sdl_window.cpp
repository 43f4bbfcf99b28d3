// The game's window through SDL2: the 16-colour picture in 4:3, the keyboard and game controllers, the bell, the hold, the close button.
//
// How a picture reaches the monitor
// ---------------------------------
// The visual page (colour numbers 0..15 at the mode's own size) goes into
// the largest 4:3 rectangle of the window's drawable (at most 4096x3072, so
// a huge window holds a bounded picture), centred, with black bars around
// it, sharp: along each axis whole pixels are repeated up to the
// largest whole multiple, and only the seams where the rest of the way
// cannot be whole are blended (platform/display/sharp_scale.h). One of two
// paths puts it there, both giving the same picture:
//
//   framebuffer path (graphics drawn on the CPU anyway)
//     -> the registers of the picture mapped once to the pixel values of
//        the window's own framebuffer (SDL_GetWindowSurface, with SDL's
//        texture acceleration of it turned off);
//     -> each source row that changed since the last picture converted
//        and enlarged across once; every frame row it covers copied whole
//        from that, the rows at seams blended from two
//        (platform/display/frame_fill.h);
//     -> only those rows sent to the window system
//        (SDL_UpdateWindowSurfaceRects); the bars are written only when
//        the framebuffer is new, after a change of the window's size, and
//        not even then when it is shared memory, which comes black.
//
//   card path (a real graphics card)
//     -> ToRgba: each number through its register, widened to 8 bits;
//     -> per axis: where the rectangle is a whole multiple of the picture
//        the texture keeps the picture's size and the card repeats its
//        pixels; otherwise the CPU stretches that axis straight to the
//        rectangle's size while filling the streaming texture;
//     -> one nearest-neighbour copy of that texture to the rectangle.
//        Rectangles too large to fill on the CPU each frame (above
//        1600x1200 with an axis that is no whole multiple) get the picture
//        at its own size, a whole multiple of it in a render target (kept
//        under kMaxSharpPixels, so a huge window holds no huge texture),
//        and that stretched linearly by the card.
//
// Which path, chosen once at the start (SdlWindowOptions::path, or the
// environment variable LANDER_PRESENTER when the option says auto):
//   - "card" or "framebuffer" as asked; where the window system gives no
//     framebuffer of 32-bit pixels (SDL 2 has its own on X11, none on
//     Wayland) the card path serves;
//   - auto: the framebuffer path when SDL_RENDER_DRIVER asks for the
//     software renderer; under X11 or Wayland on a machine with no
//     graphics device for OpenGL to use (nothing in /dev/dri, no
//     /dev/nvidia0), where OpenGL could only draw on the CPU, without
//     loading OpenGL at all; and when the renderer SDL makes first is its
//     software renderer or an OpenGL whose renderer string names a
//     software rasteriser (llvmpipe, softpipe, swrast ...). Otherwise the
//     card path.
// The card path through a software OpenGL costs twenty to forty times the
// CPU of the framebuffer path, and a hundred MiB of the driver's memory.
//
// The card path measures the drawable in its own pixels, so high-DPI
// screens get the sharp picture at their full resolution; SDL 2 gives the
// framebuffer the window's size in the window system's units, which on a
// scaled desktop the compositor enlarges. The 640x350 picture stretched to
// 4:3 is why the game's circles use a vertical scale of 187/256 there: they
// come out round on this monitor.
//
// The hold: when the window loses the focus (unless no_hold), is minimised
// or hidden, or the player presses Pause, Pump does not return: it blocks on
// the window's events, with no frames, no asks and the bell silenced, shows
// the last picture dimmed (drawn here, never into the game's pages) and says
// so in the title. The focus back, the window restored, or for Pause the next
// key (which goes nowhere else) end it. A stop signal or the close button end
// the program from inside it at once.
#include "platform/sdl/sdl_window.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "platform/display/frame_fill.h"
#include "platform/display/icon.h"
#include "platform/display/picture.h"
#include "platform/display/sharp_scale.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_pad.h"
#include "platform/system/system.h"
#include "platform/values/errors.h"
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
// Largest texture the CPU fills for each picture on the card path.
constexpr long kMaxCpuPixels = 1600L * 1200L;
// Largest whole multiple of the picture the card path keeps as a texture
// (about 20 MiB); a larger window gets the rest stretched by the card.
constexpr long kMaxSharpPixels = 2560L * 1920L;
// How long a notice stays in the title.
constexpr auto kNoticeTime = std::chrono::seconds(4);
// The window's icon, drawn by the game.
constexpr int kIconSize = 64;

constexpr char kTitle[] = "Lander";
constexpr char kHeldTitle[] = "Lander - held while the window is away";
constexpr char kPausedTitle[] = "Lander - paused, any key goes on";

// Only one window at a time: SDL's video state is the process's.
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

// Sleeps to `t` on the monotonic clock that std::chrono::steady_clock reads.
// A signal cuts the sleep short; the caller looks at the stop flag and the clock again.
void SleepUntil(Clock::time_point t) { system::SleepUntil(t); }

// ALSA tells standard error about every sound card it looks for and does
// not find; without a card the game is silent, and that is all there is to say.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// A framebuffer in System V shared memory, as SDL shares it with a local X
// server, comes from the kernel filled with zeros: black in a format without
// alpha, and no page of it in this process until one is written. True when
// `pixels` lies in such a mapping.
bool InSharedMemory(const void* pixels) { return system::InSharedMemory(pixels); }

// How pictures reach the window: the two paths of the comment at the top.
class Canvas {
 public:
  virtual ~Canvas() = default;
  // A new picture from the game; nothing is drawn yet.
  virtual void Take(const ScreenState& screen) = 0;
  // Puts the last picture on the window. `all`: the whole window again
  // (after a change of size, an expose); `dim`: darkened, for the hold.
  virtual void Draw(bool all, bool dim) = 0;
  // The renderer lost its textures.
  virtual void DeviceReset() {}
  // The window's size changed: whatever it showed is gone.
  virtual void SizeChanged() {}
};

class CardCanvas final : public Canvas {
 public:
  explicit CardCanvas(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~CardCanvas() override {
    if (sharp_) SDL_DestroyTexture(sharp_);
    if (picture_) SDL_DestroyTexture(picture_);
    SDL_DestroyRenderer(renderer_);
  }

  void Take(const ScreenState& screen) override {
    const ModeInfo& info = screen.Info();
    ToRgba(screen, rgba_);
    width_ = info.width;
    height_ = info.height;
    stale_ = true;
  }

  void Draw(bool, bool dim) override {
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0) return;
    const PictureRect r = FitFourByThree(out_w, out_h, kMaxPictureWidth);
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
      int kx = std::max(1, dst.w / width_);
      int ky = std::max(1, dst.h / height_);
      // A whole multiple kept to a bounded size; the card stretches the rest.
      while (static_cast<long long>(width_) * kx * height_ * ky > kMaxSharpPixels && (kx > 1 || ky > 1)) {
        if (kx >= ky && kx > 1)
          --kx;
        else
          --ky;
      }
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
    if (dim) {
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 128);
      SDL_RenderFillRect(renderer_, &dst);
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    }
    SDL_RenderPresent(renderer_);
  }

  void DeviceReset() override {
    // Every texture is gone: make them again from the last picture.
    if (picture_) SDL_DestroyTexture(picture_);
    if (sharp_) SDL_DestroyTexture(sharp_);
    picture_ = sharp_ = nullptr;
    stale_ = true;
  }

 private:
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

  SDL_Renderer* renderer_;
  SDL_Texture* picture_ = nullptr;
  SDL_Texture* sharp_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  int sharp_w_ = 0, sharp_h_ = 0;
  std::vector<std::uint32_t> rgba_;  // the last picture, for redraws
  int width_ = 0, height_ = 0;
  bool stale_ = false;  // rgba_ is newer than the texture
  SharpScaler scaler_;
};

class FramebufferCanvas final : public Canvas {
 public:
  // `surface`: the window's framebuffer, 32 bits a pixel.
  FramebufferCanvas(SDL_Window* window, SDL_Surface* surface)
      : window_(window), format_(SDL_AllocFormat(surface->format->format)) {
    alpha_ = surface->format->Amask;
    black_ = SDL_MapRGBA(surface->format, 0, 0, 0, 255);
  }
  ~FramebufferCanvas() override {
    if (format_) SDL_FreeFormat(format_);
  }

  void Take(const ScreenState& screen) override {
    if (!format_) return;
    // The registers as the framebuffer's pixels, again only when they changed.
    if (!mapped_ || !std::equal(screen.registers.begin(), screen.registers.end(), registers_.begin())) {
      std::copy(screen.registers.begin(), screen.registers.end(), registers_.begin());
      for (std::size_t i = 0; i < colours_.size(); ++i) {
        const Rgb6& c = registers_[i];
        colours_[i] = SDL_MapRGBA(format_, Expand6(c.r), Expand6(c.g), Expand6(c.b), 255);
      }
      mapped_ = true;
    }
    filler_.SetPicture(screen, colours_);
  }

  void SizeChanged() override { new_size_ = true; }

  void Draw(bool all, bool dim) override {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s || s->w <= 0 || s->h <= 0 || s->format->BytesPerPixel != 4) return;
    // A new framebuffer (the window changed its size) holds nothing yet:
    // its bars and every row of the picture are written.
    const bool fresh = new_size_ || s != surface_ || s->pixels != pixels_ || s->w != w_ || s->h != h_;
    new_size_ = false;
    surface_ = s;
    pixels_ = s->pixels;
    w_ = s->w;
    h_ = s->h;
    // After a dimmed picture every row is written again.
    all |= fresh || dim || dimmed_;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
    auto* frame = static_cast<std::uint32_t*>(s->pixels);
    const int pitch = s->pitch / 4;
    const PictureRect r = FitFourByThree(s->w, s->h, kMaxPictureWidth);
    // The bars of a huge window are most of it: left as the kernel gave
    // them when they are black already.
    if (fresh && !(black_ == 0 && InSharedMemory(s->pixels))) FillBars(frame, pitch, s->w, s->h, r);
    rows_.clear();
    if (filler_.HasPicture()) {
      filler_.Fill(frame, pitch, r, all, rows_);
    } else {
      for (int y = r.y; y < r.y + r.h; ++y) std::fill_n(frame + static_cast<std::ptrdiff_t>(y) * pitch + r.x, r.w, black_);
    }
    if (dim) {
      const std::uint32_t keep = alpha_, half = 0x7F7F7F7Fu & ~alpha_;
      for (int y = r.y; y < r.y + r.h; ++y) {
        std::uint32_t* row = frame + static_cast<std::ptrdiff_t>(y) * pitch + r.x;
        for (int x = 0; x < r.w; ++x) row[x] = (row[x] & keep) | ((row[x] >> 1) & half);
      }
    }
    dimmed_ = dim;
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (all) {
      SDL_UpdateWindowSurface(window_);
      return;
    }
    if (rows_.empty()) return;
    rects_.clear();
    for (const RowSpan& span : rows_) rects_.push_back(SDL_Rect{r.x, span.first, r.w, span.end - span.first});
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  }

 private:
  // The black bars of a `w` x `h` frame around the picture's rectangle `r`.
  void FillBars(std::uint32_t* frame, int pitch, int w, int h, const PictureRect& r) const {
    for (int y = 0; y < h; ++y) {
      std::uint32_t* row = frame + static_cast<std::ptrdiff_t>(y) * pitch;
      if (y < r.y || y >= r.y + r.h) {
        std::fill_n(row, w, black_);
        continue;
      }
      std::fill_n(row, r.x, black_);
      std::fill_n(row + r.x + r.w, w - r.x - r.w, black_);
    }
  }

  SDL_Window* window_;
  SDL_PixelFormat* format_;
  std::uint32_t alpha_ = 0;
  std::uint32_t black_ = 0;
  std::array<Rgb6, 256> registers_{};
  std::array<std::uint32_t, 256> colours_{};
  bool mapped_ = false;
  FrameFiller filler_;
  SDL_Surface* surface_ = nullptr;
  void* pixels_ = nullptr;
  int w_ = 0, h_ = 0;
  bool new_size_ = false;
  bool dimmed_ = false;
  std::vector<RowSpan> rows_;
  std::vector<SDL_Rect> rects_;
};

class SdlWindow final : public Presenter {
 public:
  SdlWindow(const SdlWindowOptions& options, SDL_Window* window, std::unique_ptr<Canvas> canvas)
      : options_(options), window_(window), canvas_(std::move(canvas)) {
    g_window_open = true;
    fullscreen_ = options.fullscreen;
    muted_ = options.mute;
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
    canvas_.reset();
    SDL_DestroyWindow(window_);
    SDL_Quit();
    g_window_open = false;
    g_path_name = "";
  }

  void Show(const ScreenState& screen) override {
    canvas_->Take(screen);
    // A minimised window draws nothing: the picture waits in the canvas.
    if (!minimised_ && !holding_) canvas_->Draw(false, false);
  }

  PumpReport Pump(Keyboard& keyboard, Clock::time_point deadline, bool wake_on_key) override {
    report_ = PumpReport{};
    bool queued = wake_on_key && keyboard.Waiting() > 0;
    for (;;) {
      if (const int sig = g_stop_signal.load(); sig != 0) report_.stop = 128 + sig;
      if (report_.stop) return Report(queued);
      SDL_Event e;
      while (SDL_PollEvent(&e)) queued |= Handle(e, keyboard);
      if (report_.stop) return Report(queued);
      auto now = Clock::now();
      if (notice_until_ && now >= *notice_until_) {
        notice_until_.reset();
        UpdateTitle();
      }
      if (UpdateHold()) {
        // Held: nothing but the window's events until the hold ends.
        if (redraw_ && !minimised_) Redraw();
        if (SDL_WaitEventTimeout(&e, stop_timer_ ? kMaxWaitMs : kStopCheckWaitMs)) queued |= Handle(e, keyboard);
        continue;
      }
      KeyTranslator::Output out;
      keys_.EndOfEvents(out);
      now = Clock::now();
      keys_.Repeat(now, out);
      pad_.Repeat(now, out.keys);
      queued |= Deliver(out, keyboard);
      if (redraw_ && !minimised_) Redraw();
      // A picture asked for is taken at the next ask: that ask comes now.
      if (report_.stop) return Report(queued);
      if (Held()) continue;
      if (wake_on_key && (queued || report_.shots_asked > 0)) return Report(queued);
      if (now >= deadline) return Report(queued);

      auto wake = deadline;
      if (auto repeat = keys_.NextRepeat()) wake = std::min(wake, *repeat);
      if (auto repeat = pad_.NextRepeat()) wake = std::min(wake, *repeat);
      if (notice_until_) wake = std::min(wake, *notice_until_);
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
    if (!audio_ || muted_) return;
    // A new bell starts afresh rather than queueing behind the last one.
    SDL_ClearQueuedAudio(audio_);
    std::vector<std::int16_t> tone(kBellSamples);
    for (int i = 0; i < kBellSamples; ++i) {
      const bool high = (static_cast<long>(i) * 2 * kBellHz / kAudioRate) % 2 == 0;
      tone[i] = high ? kBellLevel : static_cast<std::int16_t>(-kBellLevel);
    }
    SDL_QueueAudio(audio_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(std::int16_t)));
  }

  void Notice(const std::string& text) override {
    notice_ = text;
    notice_until_ = Clock::now() + kNoticeTime;
    UpdateTitle();
  }

  Clock::time_point Now() override { return Clock::now(); }

 private:
  PumpReport Report(bool queued) {
    report_.keys_queued = queued;
    return report_;
  }

  bool Held() const { return paused_ || minimised_ || (unfocused_ && !options_.no_hold); }

  // Starts or ends the hold as the window's state says; true while held.
  bool UpdateHold() {
    const bool held = Held();
    if (held != holding_) {
      holding_ = held;
      if (audio_) {
        // The bell stops with the game and does not come back after it.
        if (held) SDL_ClearQueuedAudio(audio_);
        SDL_PauseAudioDevice(audio_, held ? 1 : 0);
      }
      redraw_ = true;
    }
    // A pause that ends while the focus is away is still a hold.
    UpdateTitle();
    return held;
  }

  void UpdateTitle() {
    std::string title = kTitle;
    if (holding_)
      title = paused_ ? kPausedTitle : kHeldTitle;
    else if (notice_until_)
      title += " - " + notice_;
    if (title != title_) {
      title_ = title;
      SDL_SetWindowTitle(window_, title_.c_str());
    }
  }

  void Redraw() {
    redraw_ = false;
    canvas_->Draw(true, holding_);
  }

  void OpenAudio() {
    // Only ALSA's own messages are silenced; SDL says nothing on its own.
    snd_lib_error_set_handler(QuietAlsa);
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

  // A key pressed while paused: any key but Shift, Ctrl, Alt or a lock
  // alone ends the pause, and goes nowhere else.
  void KeyWhilePaused(const SDL_KeyboardEvent& k) {
    if (k.repeat) return;
    if (MapKeyDown(k.keysym.scancode, k.keysym.sym, k.keysym.mod).kind == KeyAction::kNothing) return;
    paused_ = false;
    swallow_text_ = true;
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
        if (paused_) {
          KeyWhilePaused(e.key);
          break;
        }
        // A held game takes no keys.
        if (Held()) break;
        swallow_text_ = false;
        // Only the last thing pressed repeats, on the keyboard or the controller.
        if (!e.key.repeat) pad_.StopRepeat();
        keys_.KeyDown(e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod, e.key.repeat != 0, Clock::now(),
                      out);
        break;
      case SDL_KEYUP:
        keys_.KeyUp(e.key.keysym.scancode);
        break;
      case SDL_TEXTINPUT:
        // The text of the key that ended a pause is no key either.
        if (swallow_text_ || Held()) break;
        keys_.TextInput(e.text.text, out);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        OpenController(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        CloseController(e.cdevice.which);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
        if (paused_) {
          paused_ = false;
          break;
        }
        if (Held()) break;
        pad_.ButtonDown(e.cbutton.which, e.cbutton.button, Clock::now(), out.keys);
        if (!out.keys.empty()) keys_.StopRepeat();
        break;
      case SDL_CONTROLLERBUTTONUP:
        pad_.ButtonUp(e.cbutton.which, e.cbutton.button);
        break;
      case SDL_CONTROLLERAXISMOTION:
        pad_.Axis(e.caxis.which, e.caxis.axis, e.caxis.value, Clock::now(), out.keys);
        if (Held()) out.keys.clear();
        if (!out.keys.empty()) keys_.StopRepeat();
        break;
      case SDL_RENDER_DEVICE_RESET:
        canvas_->DeviceReset();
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
    if (out.toggle_mute) {
      muted_ = !muted_;
      if (muted_ && audio_) SDL_ClearQueuedAudio(audio_);
      Notice(muted_ ? "bell off" : "bell on");
    }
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

  void HandleWindow(const SDL_WindowEvent& w) {
    switch (w.event) {
      case SDL_WINDOWEVENT_CLOSE:
        report_.stop = 0;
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

  SdlWindowOptions options_;
  SDL_Window* window_;
  std::unique_ptr<Canvas> canvas_;
  bool minimised_ = false;
  bool unfocused_ = false;  // the window lost the focus and has not had it back
  bool paused_ = false;     // the Pause key, until the next key
  bool holding_ = false;    // the hold is on the screen
  bool swallow_text_ = false;
  PumpReport report_;  // what the pump in progress has to say
  bool redraw_ = false;
  bool fullscreen_ = false;
  bool muted_ = false;
  std::string title_ = kTitle;
  std::string notice_;
  std::optional<Clock::time_point> notice_until_;
  SDL_AudioDeviceID audio_ = 0;
  SDL_TimerID stop_timer_ = 0;
  bool audio_unused_ = false;  // the audio subsystem is up without a device

  KeyTranslator keys_;
  GamepadTranslator pad_;
  bool pads_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
};

// The largest whole multiple of 640x480 that fits the desktop, with room
// for a title bar; at least once.
int ChooseScale(int requested) {
  if (requested > 0) return requested;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 2;
  int scale = 1;
  while (640 * (scale + 1) <= usable.w && 480 * (scale + 1) + 48 <= usable.h) ++scale;
  return scale;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// No device OpenGL could draw with on a graphics card: no DRM render node
// and no NVIDIA device. OpenGL on such a machine is a software rasteriser.
bool NoGraphicsDevice() { return !system::HasGraphicsDevice(); }

// The renderer draws on the CPU: SDL's own software renderer, or an OpenGL
// whose renderer string names a software rasteriser.
bool DrawsOnTheCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
  const std::string name = info.name;
  if (name == "software" || (info.flags & SDL_RENDERER_SOFTWARE)) return true;
  if (name.rfind("opengl", 0) != 0) return false;
  // The renderer's context is current: its renderer string says who draws.
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* text = get_string ? get_string(kGlRenderer) : nullptr;
  if (!text) return false;
  const std::string gl = Lower(reinterpret_cast<const char*>(text));
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader", "lavapipe"})
    if (gl.find(soft) != std::string::npos) return true;
  return false;
}

// The window's framebuffer as the framebuffer path needs it, or nullptr.
SDL_Surface* Framebuffer(SDL_Window* window) {
  // The window's own framebuffer, not one SDL emulates with a texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (s && s->format->BytesPerPixel == 4) return s;
  return nullptr;
}

// The path asked for: the option, else the environment.
bool AskedPath(SdlWindowOptions::Path option, SdlWindowOptions::Path& path, std::string& error) {
  path = option;
  if (option != SdlWindowOptions::kAuto) return true;
  const char* env = std::getenv("LANDER_PRESENTER");
  if (!env || !*env) return true;
  const std::string v = env;
  if (v == "auto") return true;
  if (v == "card") {
    path = SdlWindowOptions::kCard;
  } else if (v == "framebuffer") {
    path = SdlWindowOptions::kFramebuffer;
  } else {
    error = "LANDER_PRESENTER must be auto, card or framebuffer, not \"" + v + "\"";
    return false;
  }
  return true;
}

}  // namespace

std::string SdlWindowPath() { return g_path_name; }

std::unique_ptr<Presenter> OpenSdlWindow(const SdlWindowOptions& options, std::string* error) {
  auto fail = [error](const std::string& why) -> std::unique_ptr<Presenter> {
    if (error) *error = why;
    return nullptr;
  };
  if (g_window_open) return fail("cannot open a window: one is open already");
  SdlWindowOptions::Path path = SdlWindowOptions::kAuto;
  if (std::string why; !AskedPath(options.path, path, why)) return fail(why);
  // Our pacing decides when a picture goes up; waiting for the monitor's
  // refresh inside a present would break the frame timing.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Ctrl+C and kill are the program's to handle (platform/values/stop_signals.h); SDL's
  // own handlers would turn them into a window close with exit code 0.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The name sound mixers show, and the window class the desktop entry's
  // StartupWMClass names (SDL reads it from the environment only).
  SDL_SetHint(SDL_HINT_APP_NAME, kTitle);
  setenv("SDL_VIDEO_X11_WMCLASS", "lander", 0);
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
  // Hidden until the way to draw is settled: a renderer that needs another
  // kind of window makes SDL replace the first one, which would flash on the
  // desktop as a window opening, closing and opening again.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window =
      SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale, flags);
  if (!window) {
    std::string why = std::string("cannot open a window: ") + SDL_GetError();
    SDL_Quit();
    return fail(why);
  }
  SDL_SetWindowMinimumSize(window, 320, 240);
  {
    std::vector<std::uint8_t> icon = IconRgba(kIconSize);
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), kIconSize, kIconSize, 32, kIconSize * 4,
                                                            SDL_PIXELFORMAT_RGBA32)) {
      SDL_SetWindowIcon(window, s);
      SDL_FreeSurface(s);
    }
  }

  std::unique_ptr<Canvas> canvas;
  if (path == SdlWindowOptions::kAuto) {
    const char* render_driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool desktop = driver == "x11" || driver == "wayland";
    if ((render_driver && Lower(render_driver) == "software") || (desktop && NoGraphicsDevice()))
      path = SdlWindowOptions::kFramebuffer;
  }
  if (path != SdlWindowOptions::kFramebuffer) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer && path == SdlWindowOptions::kAuto && DrawsOnTheCpu(renderer)) {
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
      path = SdlWindowOptions::kFramebuffer;
    } else if (renderer) {
      canvas = std::make_unique<CardCanvas>(renderer);
      g_path_name = "card";
    } else if (path == SdlWindowOptions::kCard) {
      std::string why = std::string("cannot draw in the window: ") + SDL_GetError();
      SDL_DestroyWindow(window);
      SDL_Quit();
      return fail(why);
    }
  }
  if (!canvas) {
    if (SDL_Surface* surface = Framebuffer(window)) {
      canvas = std::make_unique<FramebufferCanvas>(window, surface);
      g_path_name = "framebuffer";
    } else if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0)) {
      // A framebuffer in pixels of another size: the renderer shows the picture.
      canvas = std::make_unique<CardCanvas>(renderer);
      g_path_name = "card";
    } else {
      std::string why = std::string("cannot draw in the window: ") + SDL_GetError();
      SDL_DestroyWindow(window);
      SDL_Quit();
      return fail(why);
    }
  }
  SDL_ShowWindow(window);
  return std::make_unique<SdlWindow>(options, window, std::move(canvas));
}

}  // namespace platform
