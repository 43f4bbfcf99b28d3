// The presenter that shows nothing, opens no window and never waits.
#pragma once

#include "platform/host.h"

namespace platform {

class HeadlessHost : public Host {
 public:
  void Present(const ScreenState&) override { ++presents; }
  void Pump(Keyboard&, Clock::time_point, bool) override {}
  void Beep() override { ++beeps; }
  Clock::time_point Now() override { return Clock::time_point{}; }
  bool Headless() const override { return true; }

  int presents = 0;
  int beeps = 0;
};

}  // namespace platform
