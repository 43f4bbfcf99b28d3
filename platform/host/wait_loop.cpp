// The wait every port makes for the pacer.
#include "platform/host/wait_loop.h"

#include <algorithm>

namespace platform {

namespace {

PumpReport Wait(EventPort& port, Keyboard& keyboard, Clock::time_point deadline, WaitFor why) {
  const bool wake_on_key = why == WaitFor::kKey;
  PumpReport report;
  report.keys_queued = wake_on_key && keyboard.Waiting() > 0;
  for (;;) {
    port.Poll(keyboard, report);
    if (report.stop) return report;
    if (port.Held()) {
      // Nothing but the port's events until the hold ends.
      port.Block(keyboard, report, port.Now(), Clock::time_point::max(), WaitFor::kHeld);
      continue;
    }
    const auto now = port.Now();
    port.Repeat(keyboard, report, now);
    if (report.stop) return report;
    // A key of the same moment may have held the game: it waits with it.
    if (port.Held()) continue;
    // A picture asked for is taken at the next ask: that ask comes now.
    if (wake_on_key && (report.keys_queued || report.shots_asked > 0)) return report;
    // The port's display frame of a frame's moment came: the picture drawn
    // next goes up in it.
    if (report.frame || now >= deadline) return report;
    auto wake = deadline;
    if (auto next = port.NextWake()) wake = std::min(wake, *next);
    if (wake == deadline) {
      // A display's frame is waited for however near it is.
      if (why != WaitFor::kFrame && wake - now < port.Resolution()) return report;
      port.Block(keyboard, report, now, wake, why);
    } else {
      // Something of the port's own comes first (a repeat): a plain timed
      // block, or one for a key, until then.
      port.Block(keyboard, report, now, wake, wake_on_key ? WaitFor::kKey : WaitFor::kTime);
    }
  }
}

}  // namespace

PumpReport WaitForDeadlineOrKey(EventPort& port, Keyboard& keyboard, Clock::time_point deadline, bool wake_on_key) {
  return Wait(port, keyboard, deadline, wake_on_key ? WaitFor::kKey : WaitFor::kTime);
}

PumpReport WaitForFrame(EventPort& port, Keyboard& keyboard, Clock::time_point due) {
  return Wait(port, keyboard, due, WaitFor::kFrame);
}

}  // namespace platform
