// The browser port: the game's pictures in the page's canvas, the page's keys, the bell through Web Audio.
//
// How a picture reaches the monitor:
//   visual page (colour numbers 0..15, the mode's own size)
//   -> ToRgba: each number through its 6-bit colour register, widened to 8 bits
//   -> the bytes in the order the browser's image data has them (R, G, B, A)
//   -> putImageData into <canvas id="screen">, whose width and height are
//      always the mode's own picture size, so the canvas holds the picture
//      exactly and a screenshot of it is the game's own pixels
//   -> the page's style sheet shows the canvas at 4:3, as large as the
//      window allows, with pixelated rendering: the browser enlarges it
//      nearest-neighbour on the card, every picture pixel a sharp block.
// So 640x350 and 320x200 are stretched to 4:3 by the browser as the
// monitor stretched them, and the game's circles come out round.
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
#include <cstdint>
#include <cstdio>
#include <new>

#include "platform/display/picture.h"

extern "C" {
// platform/web/lander_library.js
void lander_page_show(const std::uint32_t* rgba, int width, int height);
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
}

namespace platform::web {

namespace {

// What lander_page_next_event reports: the kind in the low byte, the
// modifiers of a key above it.
enum PageEvent { kNone = 0, kKeyDown = 1, kKeyUp = 2, kScreenshotButton = 3, kSaveReplay = 4, kKeyboardLost = 5 };
constexpr int kShift = 1 << 8, kCtrl = 1 << 9, kAlt = 1 << 10, kMeta = 1 << 11, kAltGraph = 1 << 12,
              kRepeat = 1 << 13;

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
  lander_page_show(rgba_.data(), info.width, info.height);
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
                     (event & kAlt) != 0, (event & kMeta) != 0, (event & kAltGraph) != 0};
        const KeyAction action = MapDomKey(press);
        typematic_.Press(code, action, Now());
        KeyOutput out;
        Collect(action, out);
        for (const KeyEvent& k : out.keys) queued |= keyboard.Push(k);
        if (out.screenshot) ++report.shots_asked;
        if (out.toggle_fullscreen) lander_page_toggle_fullscreen();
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
  if (hidden_) typematic_.Stop();
}

void WebPresenter::Repeat(Keyboard& keyboard, PumpReport& report, Clock::time_point now) {
  std::vector<KeyEvent> repeats;
  typematic_.Repeat(now, repeats);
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
