// The browser port: the game's pictures in the page's canvas, the page's keys, the bell through Web Audio.
//
// How a picture reaches the monitor:
//   visual page (colour numbers 0..15, the mode's own size)
//   -> ToRgba: each number through its 6-bit colour register, widened to 8 bits
//   -> the bytes in the order the browser's image data has them (R, G, B, A)
//   -> along each axis where the size the canvas is shown at (4:3, whole
//      device pixels, as large as the page allows) is not a whole multiple
//      of the picture, enlarged sharply to that size by the desktop
//      window's own scaler (platform/display/sharp_scale.h): pixels
//      repeated, only the seams blended
//   -> putImageData into <canvas id="screen">, which holds that picture
//   -> the canvas shown with pixelated rendering: the browser repeats the
//      axes that are whole multiples nearest-neighbour, exactly.
// So the page shows what the desktop window shows at the same size, and
// 640x350 and 320x200 are stretched to 4:3 as the monitor stretched them:
// the game's circles come out round. A canvas shown again at another size
// gets the last picture put up again for it.
//
// Waiting: the game's waits are blocking calls. Built with Asyncify, a wait
// here hands control back to the browser until a timer or a page event
// (a key, the tab shown again) wakes it: the page stays responsive and a
// wait for a key costs the tab nothing between events.
//
// A frame's wait ends in the browser's animation frame in which its tick
// falls, and the game goes on inside that animation frame: it reads the
// newest key, draws, and the picture goes up in the same animation frame,
// where the browser takes it for the monitor. On a display faster than the
// frame rate most animation frames pass without a frame of the game.
#include "platform/web/web_presenter.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/display/picture.h"

extern "C" {
// platform/web/lander_library.js
void lander_page_show(const std::uint32_t* rgba, int width, int height);
void lander_page_show_again(const std::uint32_t* rgba, int width, int height);
void lander_page_wait(int milliseconds, int why);
int lander_page_breathe(double done, double total);
int lander_page_wait_frame(int microseconds);
int lander_page_frame_interval();
int lander_page_next_event(char* key, int key_size, char* code, int code_size, int* character);
int lander_page_hidden();
void lander_page_shown_size(int* width, int* height);
void lander_page_beep();
void lander_page_notice(const char* text);
void lander_page_toggle_fullscreen();
void lander_page_download_text(const char* name, const char* text, int size);
void lander_page_ended(int status, const char* record, int size);
void lander_page_editing_line(int editing);
}

namespace platform::web {

namespace {

// What lander_page_next_event reports: the kind in the low byte, the
// modifiers of a key above it. The page's own keys: an on-screen button pressed or let go (`key` its
// name; on letting go, `code` a button another finger still holds), a character typed into the text field (`character`), a gamepad's
// button or axis (`code` the gamepad's number, `character` the button's or
// axis's number in the standard layout, `key` an axis's position from
// -32767 to 32767), a gamepad gone (`code`).
enum PageEvent {
  kNone = 0, kKeyDown = 1, kKeyUp = 2, kScreenshotButton = 3, kSaveReplay = 4, kKeyboardLost = 5,
  kButtonDown = 6, kButtonUp = 7, kTyped = 8, kPadDown = 9, kPadUp = 10, kPadAxis = 11, kPadGone = 12,
  kResized = 13,  // the canvas is shown at another size
};
constexpr int kShift = 1 << 8, kCtrl = 1 << 9, kAlt = 1 << 10, kMeta = 1 << 11, kAltGraph = 1 << 12,
              kRepeat = 1 << 13, kNumLock = 1 << 14;

// The largest canvas the page fills with the seams blended: the desktop
// window's largest picture.
constexpr long kMaxCanvasPixels = static_cast<long>(kMaxPictureWidth) * kMaxPictureWidth * 3 / 4;

// A hidden tab holds the game; it looks again this often, and at once when
// the tab is shown.
constexpr int kHiddenWaitMs = 1000;
// Why the game waits, for the page (which shows nothing of it; tests look).
enum PageWait { kTime = 0, kKey = 1, kShownAgain = 2 };

}  // namespace

void WebPresenter::Show(const ScreenState& screen) {
  const ModeInfo& info = screen.Info();
  ToRgba(screen, rgba_);
  // 0xAARRGGBB words are B, G, R, A in memory; the canvas wants R, G, B, A.
  for (std::uint32_t& c : rgba_) c = (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
  picture_w_ = info.width;
  picture_h_ = info.height;
  PutUp(false);
}

void WebPresenter::PutUp(bool again) {
  if (rgba_.empty()) return;
  const auto show = again ? lander_page_show_again : lander_page_show;
  int shown_w = 0, shown_h = 0;
  lander_page_shown_size(&shown_w, &shown_h);
  const SharpPlan plan = PlanSharp(picture_w_, picture_h_, shown_w, shown_h, kMaxCanvasPixels);
  const bool whole = plan.texture_w == picture_w_ && plan.texture_h == picture_h_;
  if (shown_w < picture_w_ || shown_h < picture_h_ || !plan.fits || whole) {
    show(rgba_.data(), picture_w_, picture_h_);
    return;
  }
  try {
    canvas_.resize(static_cast<std::size_t>(plan.texture_w) * static_cast<std::size_t>(plan.texture_h));
  } catch (const std::bad_alloc&) {
    // Without room for the enlarged picture the browser enlarges the picture itself.
    canvas_.clear();
    canvas_.shrink_to_fit();
    show(rgba_.data(), picture_w_, picture_h_);
    return;
  }
  canvas_scaler_.Scale(rgba_.data(), picture_w_, picture_h_, plan.texture_w, plan.texture_h, canvas_.data(),
                       plan.texture_w);
  show(canvas_.data(), plan.texture_w, plan.texture_h);
}

void WebPresenter::SeenPicture(const ScreenState& screen, std::vector<std::uint32_t>& out, int* width,
                               int* height) {
  const ModeInfo& info = screen.Info();
  ToRgba(screen, seen_);
  int shown_w = 0, shown_h = 0;
  lander_page_shown_size(&shown_w, &shown_h);
  // At most the desktop window's largest picture, whatever the screen's
  // pixel density: a canvas shown on 22667x17000 device pixels still gives
  // a picture of bounded memory.
  if (shown_w > kMaxPictureWidth || shown_h > kMaxPictureWidth * 3 / 4) {
    const PictureRect capped = FitFourByThree(shown_w, shown_h, kMaxPictureWidth);
    shown_w = capped.w;
    shown_h = capped.h;
  }
  if (shown_w >= info.width && shown_h >= info.height) {
    try {
      out.resize(static_cast<std::size_t>(shown_w) * static_cast<std::size_t>(shown_h));
      scaler_.Scale(seen_.data(), info.width, info.height, shown_w, shown_h, out.data(), shown_w);
      *width = shown_w;
      *height = shown_h;
      return;
    } catch (const std::bad_alloc&) {
      // The page's memory is the browser's to give: without room for the
      // enlarged picture the player still gets the picture itself.
      std::fprintf(stderr, "lander: no memory for a picture of %dx%d; it is saved at %dx%d\n", shown_w, shown_h,
                   info.width, info.height);
      out.clear();
      out.shrink_to_fit();
    }
  }
  out = seen_;
  *width = info.width;
  *height = info.height;
}

namespace {

// A number the page wrote as text; 0 for anything else.
int Number(const char* text) {
  int value = 0;
  const char* end = text + std::strlen(text);
  const auto [ptr, error] = std::from_chars(text, end, value);
  return error == std::errc() && ptr == end ? value : 0;
}

}  // namespace

bool WebPresenter::Deliver(Keyboard& keyboard, PumpReport& report, const KeyAction& action) {
  KeyOutput out;
  Collect(action, out);
  bool queued = false;
  for (const KeyEvent& k : out.keys) queued |= keyboard.Push(k);
  if (out.screenshot) ++report.shots_asked;
  if (out.toggle_fullscreen) lander_page_toggle_fullscreen();
  return queued;
}

void WebPresenter::Press(std::string source, const KeyAction& action) {
  // Only the last key pressed repeats, whichever keys it came from.
  if (action.kind != KeyAction::kNothing) pad_.StopRepeat();
  typematic_.Press(std::move(source), action, Now());
}

bool WebPresenter::DeliverPad(Keyboard& keyboard, const std::vector<KeyEvent>& keys) {
  // Only the last thing pressed repeats: a gamepad's key ends a held key's repeat.
  if (!keys.empty()) typematic_.Stop();
  bool queued = false;
  for (const KeyEvent& k : keys) queued |= keyboard.Push(k);
  return queued;
}

bool WebPresenter::TakeEvents(Keyboard& keyboard, PumpReport& report) {
  bool queued = false;
  char key[64];
  char code[64];
  int character = 0;
  for (;;) {
    const int event = lander_page_next_event(key, sizeof key, code, sizeof code, &character);
    switch (event & 0xFF) {
      case kNone:
        return queued;
      case kKeyDown: {
        // The browser repeats held keys at the system's rate; the PC's own
        // typematic below repeats them at its own.
        if (event & kRepeat) break;
        DomKey press{key, code, static_cast<char32_t>(character), (event & kShift) != 0, (event & kCtrl) != 0,
                     (event & kAlt) != 0, (event & kMeta) != 0, (event & kAltGraph) != 0,
                     (event & kNumLock) != 0};
        const KeyAction action = MapDomKey(press);
        Press(code, action);
        queued |= Deliver(keyboard, report, action);
        break;
      }
      case kKeyUp:
        typematic_.Release(code);
        break;
      case kScreenshotButton:
        ++report.shots_asked;
        break;
      case kSaveReplay:
        if (record_) {
          const std::string text = record_();
          lander_page_download_text("lander.replay", text.data(), static_cast<int>(text.size()));
        }
        break;
      case kKeyboardLost:
        typematic_.Stop();
        break;
      case kButtonDown: {
        // A held button repeats as a held key does: the one typematic.
        const KeyAction action = MapButton(key);
        Press(std::string("button ") + key, action);
        queued |= Deliver(keyboard, report, action);
        break;
      }
      case kButtonUp:
        typematic_.Release(std::string("button ") + key);
        // Two on-screen buttons are two hands: when the one pressed last is
        // let go, a button still held (the page names it) repeats again after
        // the repeat's delay, unless something else repeats by then.
        if (*code && !typematic_.Next() && !pad_.NextRepeat())
          typematic_.Press(std::string("button ") + code, MapButton(code), Now());
        break;
      case kTyped: {
        // The device's own keyboard types whole characters, each a press and a release.
        const KeyAction action = TypedKey(static_cast<char32_t>(character));
        if (action.kind == KeyAction::kNothing) break;
        typematic_.Stop();
        pad_.StopRepeat();
        queued |= Deliver(keyboard, report, action);
        break;
      }
      case kPadDown: {
        const int button = PadButtonOfStandard(character);
        if (button < 0) break;
        std::vector<KeyEvent> keys;
        // Where the game reads a line the gamepad enters letters.
        pad_.ButtonDown(Number(code), button, Now(), keys, keyboard.EditingLine());
        queued |= DeliverPad(keyboard, keys);
        break;
      }
      case kPadUp: {
        const int button = PadButtonOfStandard(character);
        if (button >= 0) pad_.ButtonUp(Number(code), button);
        break;
      }
      case kPadAxis: {
        const int axis = PadAxisOfStandard(character);
        if (axis < 0) break;
        std::vector<KeyEvent> keys;
        pad_.Axis(Number(code), axis, std::clamp(Number(key), -32767, 32767), Now(), keys, keyboard.EditingLine());
        queued |= DeliverPad(keyboard, keys);
        break;
      }
      case kPadGone:
        pad_.Removed(Number(code));
        break;
      case kResized:
        PutUp(true);
        break;
      default:
        break;
    }
  }
}

PumpReport WebPresenter::Pump(Keyboard& keyboard, Clock::time_point deadline, bool wake_on_key) {
  return WaitForDeadlineOrKey(*this, keyboard, deadline, wake_on_key);
}

PumpReport WebPresenter::PumpToFrame(Keyboard& keyboard, Clock::time_point due) {
  return WaitForFrame(*this, keyboard, due);
}

void WebPresenter::Poll(Keyboard& keyboard, PumpReport& report) {
  report.keys_queued |= TakeEvents(keyboard, report);
  // A hidden tab holds the game where it is, as long as it stays hidden;
  // the game asks nothing meanwhile, so a record made across it is the
  // same as one made without it.
  hidden_ = lander_page_hidden() != 0;
  if (hidden_) {
    typematic_.Stop();
    pad_.StopRepeat();
  }
  // The page brings up its text field (and with it the device's keyboard)
  // while the game's line editor takes keys.
  if (keyboard.EditingLine() != editing_line_) {
    editing_line_ = keyboard.EditingLine();
    lander_page_editing_line(editing_line_ ? 1 : 0);
  }
}

std::optional<Clock::time_point> WebPresenter::NextWake() const {
  const auto keys = typematic_.Next();
  const auto pad = pad_.NextRepeat();
  if (keys && pad) return std::min(*keys, *pad);
  return keys ? keys : pad;
}

void WebPresenter::Repeat(Keyboard& keyboard, PumpReport& report, Clock::time_point now) {
  std::vector<KeyEvent> repeats;
  typematic_.Repeat(now, repeats);
  pad_.Repeat(now, repeats);
  for (const KeyEvent& k : repeats) report.keys_queued |= keyboard.Push(k);
}

void WebPresenter::Block(Keyboard&, PumpReport& report, Clock::time_point now, Clock::time_point until, WaitFor why) {
  if (why == WaitFor::kHeld) {
    lander_page_wait(kHiddenWaitMs, kShownAgain);
    return;
  }
  if (why == WaitFor::kFrame) {
    // How long ago the animation frame that ended the wait began; the
    // page's timers measure from the same moment as the clock.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(until - now).count();
    const int age = lander_page_wait_frame(static_cast<int>(std::clamp<long long>(us, 0, 60'000'000)));
    if (age >= 0)
      report.frame = PumpReport::DisplayFrame{Now() - std::chrono::microseconds(age),
                                              std::chrono::microseconds(lander_page_frame_interval())};
    return;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
  lander_page_wait(static_cast<int>(std::clamp<long long>(ms, 1, 60'000)), why == WaitFor::kKey ? kKey : kTime);
}

bool WebPresenter::Breathe(const ScreenState& screen, std::uint64_t done, std::uint64_t total) {
  Show(screen);
  return lander_page_breathe(static_cast<double>(done), static_cast<double>(total)) != 0;
}

void WebPresenter::Beep() { lander_page_beep(); }

void WebPresenter::Notice(const std::string& text) { lander_page_notice(text.c_str()); }

void WebPresenter::Ended(int status, const std::string& record) {
  lander_page_ended(status, record.data(), static_cast<int>(record.size()));
}

}  // namespace platform::web
