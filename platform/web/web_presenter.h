// The browser port: the game's pictures in the page's canvas, the page's keys, the bell through Web Audio.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/sharp_scale.h"
#include "platform/host/presenter.h"
#include "platform/host/wait_loop.h"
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
  // Takes the page's waiting events; true when a key went to the queue.
  bool TakeEvents(Keyboard& keyboard, PumpReport& report);

  // The wait's events: platform/host/wait_loop.h.
  void Poll(Keyboard& keyboard, PumpReport& report) override;
  bool Held() const override { return hidden_; }
  void Repeat(Keyboard& keyboard, PumpReport& report, Clock::time_point now) override;
  std::optional<Clock::time_point> NextWake() const override { return typematic_.Next(); }
  void Block(Keyboard& keyboard, PumpReport& report, Clock::time_point now, Clock::time_point until,
             WaitFor why) override;
  // The browser's timers count whole milliseconds; the last fraction of
  // one is not worth a timer that may fire late.
  Clock::duration Resolution() const override { return std::chrono::milliseconds(1); }

  std::vector<std::uint32_t> rgba_;
  std::vector<std::uint32_t> seen_;
  SharpScaler scaler_;
  Typematic typematic_;
  std::function<std::string()> record_;
  bool hidden_ = false;  // the page's tab is hidden
};

}  // namespace platform::web
