// The handlers of the stop signals and the check that turns them into the program's end.
#include "platform/ends/stop_signals.h"

#include "platform/system/system.h"
#include "platform/ends/errors.h"

namespace platform {

std::atomic<int> g_stop_signal{0};

void InstallStopSignalHandlers() {
  system::CatchStopSignals(g_stop_signal);
  IgnoreOutputSignals();
}

void IgnoreOutputSignals() { system::IgnoreOutputSignals(); }

void ThrowIfStopSignalled() {
  int sig = g_stop_signal.load();
  if (sig != 0) throw ProgramExit{128 + sig};
}

}  // namespace platform
