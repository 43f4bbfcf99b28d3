// The handlers of the stop signals and the check that turns them into the program's end.
#include "platform/values/stop_signals.h"

#include <csignal>

#include "platform/values/errors.h"

namespace platform {

std::atomic<int> g_stop_signal{0};

namespace {

extern "C" void OnStopSignal(int sig) {
  int expected = 0;
  if (!g_stop_signal.compare_exchange_strong(expected, sig)) {
    // Asked twice: whatever keeps the program from noticing, end it now.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
}

}  // namespace

void InstallStopSignalHandlers() {
  static_assert(std::atomic<int>::is_always_lock_free, "the handler writes the flag");
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a blocking read of standard input returns at once so the
  // stop is noticed.
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A closed terminal asks for the same end as a kill.
  sigaction(SIGHUP, &sa, nullptr);
  IgnoreOutputSignals();
}

void IgnoreOutputSignals() {
  // Each write then says what went wrong instead.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void ThrowIfStopSignalled() {
  int sig = g_stop_signal.load();
  if (sig != 0) throw ProgramExit{128 + sig};
}

}  // namespace platform
