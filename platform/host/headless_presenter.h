// The presenter that shows nothing, opens no window and never waits.
#pragma once

#include "platform/host/presenter.h"

namespace platform {

class HeadlessPresenter final : public Presenter {
 public:
  void Show(const ScreenState&) override { ++shows_; }
  PumpReport Pump(Keyboard&, Clock::time_point, bool) override { return {}; }
  void Beep() override { ++beeps_; }
  Clock::time_point Now() override { return Clock::time_point{}; }

  int shows() const { return shows_; }
  int beeps() const { return beeps_; }

 private:
  int shows_ = 0;
  int beeps_ = 0;
};

}  // namespace platform
