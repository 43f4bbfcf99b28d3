// Stop requests from outside (Ctrl+C in the terminal, a kill): noticed at the next ask or wait.
#pragma once

#include <atomic>

namespace platform {

// 0 while nothing has asked the program to stop, else the number of the
// signal that did (SIGINT, SIGTERM). Set by the signal handler; every ask of
// the keyboard and every wait of a host checks it and unwinds the program.
extern std::atomic<int> g_stop_signal;

// Installs the handlers for SIGINT, SIGTERM and SIGHUP (a closed terminal),
// and ignores the output signals as IgnoreOutputSignals does. They only set g_stop_signal;
// a second signal while the first is still pending ends the process at once.
// Install after the window is opened, since a window library may put in
// handlers of its own.
void InstallStopSignalHandlers();

// A write to a closed pipe (SIGPIPE) or past the file size limit (SIGXFSZ)
// fails with EPIPE or EFBIG instead of ending the program: the output that
// failed stops, the game goes on.
void IgnoreOutputSignals();

// Throws ProgramExit{128 + signal} (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP) when a
// stop has been asked for.
void ThrowIfStopSignalled();

}  // namespace platform
