// The browser port: the game's pictures in the page's canvas, the page's keys, the bell through Web Audio.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/sharp_scale.h"
#include "platform/host/presenter.h"
#include "platform/host/wait_loop.h"
#include "platform/input/gamepad.h"
#include "platform/web/web_keys.h"

namespace platform::web {

class WebPresenter final : public Presenter, private EventPort {
 public:
  void Show(const ScreenState& screen) override;
  PumpReport Pump(Keyboard& keyboard, Clock::time_point deadline, bool wake_on_key) override;
  // The frame goes up in the browser's animation frame of its moment.
  PumpReport PumpToFrame(Keyboard& keyboard, Clock::time_point due) override;
  void Beep() override;
  void Notice(const std::string& text) override;
  Clock::time_point Now() override { return Clock::now(); }

  // The picture as the player sees it in the page: 4:3 at the size the canvas
  // is shown, enlarged sharply as the desktop window enlarges its picture
  // (the mode's own picture when the canvas is shown smaller than that).
  void SeenPicture(const ScreenState& screen, std::vector<std::uint32_t>& out, int* width, int* height);

  // Hands the page its turn in a run that never waits (a timedemo): shows
  // the picture and how far the run is (`done` of `total` asks), and comes
  // back as soon as the page has had it. True when the player asked to stop.
  bool Breathe(const ScreenState& screen, std::uint64_t done, std::uint64_t total);

  // What the page's "Save replay" downloads while the game runs: the
  // session's record so far, in the replay format.
  void SetRecord(std::function<std::string()> record) { record_ = std::move(record); }
  // The program has ended with `status`: the page keeps the last picture,
  // says so, and offers `record` for "Save replay" from now on.
  void Ended(int status, const std::string& record);

 private:
  // The last picture into the canvas, for the size the canvas is shown at
  // (`again`: the same picture for a canvas shown at another size).
  void PutUp(bool again);
  // Takes the page's waiting events; true when a key went to the queue.
  bool TakeEvents(Keyboard& keyboard, PumpReport& report);
  // What a press of the keyboard, an on-screen button or the text field
  // gives: the PC key's text to the queue, or the picture or fullscreen it
  // asks for.
  bool Deliver(Keyboard& keyboard, PumpReport& report, const KeyAction& action);
  // A key or an on-screen button pressed (`source` tells it apart): it
  // repeats while held, and takes over the gamepad's repeat when it means something.
  void Press(std::string source, const KeyAction& action);
  // The keys a gamepad's button or stick gives, to the queue.
  bool DeliverPad(Keyboard& keyboard, const std::vector<KeyEvent>& keys);

  // The wait's events: platform/host/wait_loop.h.
  void Poll(Keyboard& keyboard, PumpReport& report) override;
  bool Held() const override { return hidden_; }
  void Repeat(Keyboard& keyboard, PumpReport& report, Clock::time_point now) override;
  std::optional<Clock::time_point> NextWake() const override;
  void Block(Keyboard& keyboard, PumpReport& report, Clock::time_point now, Clock::time_point until,
             WaitFor why) override;
  // The browser's timers count whole milliseconds; the last fraction of
  // one is not worth a timer that may fire late.
  Clock::duration Resolution() const override { return std::chrono::milliseconds(1); }

  std::vector<std::uint32_t> rgba_;  // the last picture, at the mode's own size, as the canvas has its bytes
  int picture_w_ = 0, picture_h_ = 0;
  std::vector<std::uint32_t> canvas_;  // the picture enlarged where the canvas needs the seams blended
  SharpScaler canvas_scaler_;
  std::vector<std::uint32_t> seen_;
  SharpScaler scaler_;
  Typematic typematic_;
  GamepadTranslator pad_;
  std::function<std::string()> record_;
  bool hidden_ = false;  // the page's tab is hidden
  bool editing_line_ = false;  // what the page was last told of the game's line editor
};

}  // namespace platform::web
