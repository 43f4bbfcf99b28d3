// Test support: the one way to start the built program, and one result.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"

namespace testing_support {

// How to start a program: by default the game, in its data folder, with
// standard input from /dev/null and the test's environment.
struct ProgramRun {
  std::vector<std::string> args;                            // after the program's name
  std::string program;                                      // empty: the game
  std::string stdin_path = "/dev/null";
  std::optional<std::string> stdin_bytes;                   // sent down a pipe instead
  std::filesystem::path dir;                                // empty: DataFolder()
  std::vector<std::pair<std::string, std::string>> env;     // set on top of the test's
  std::optional<std::vector<std::string>> only_env;         // "NAME=value" lines instead of the test's
  std::string stdout_path;                                  // empty: captured (or /dev/null)
  std::string stderr_path;                                  // empty: captured (or /dev/null)
  int hang_seconds = 120;                                   // a program that hangs is ended then
  std::optional<long> file_size_limit;                      // bytes, as ulimit -f sets it
  bool stdout_closed = false;                               // standard output a pipe nobody reads
  std::vector<int> closed_descriptors;                      // closed in the program (0, 1, 2: >&- and the like)
  bool as_nobody = false;                                   // run as user nobody when the test is root
};

struct ProgramResult {
  int status = -1;       // exit status, or 128 + the signal that ended it
  std::string out;       // standard output, when captured
  std::string err;       // standard error, when captured
  long max_rss_kib = 0;  // peak resident memory
  double seconds = 0;    // from start to end
};

// A started program: its process id and where its output goes.
struct StartedProgram {
  pid_t pid = -1;
  std::string out_path;
  std::string err_path;
  double started = 0;
};

// Starts a program (a name without a slash is looked up on the PATH) and
// returns at once; it dies with the test process. Output not sent to a file
// of the run's goes to `scratch` to be collected, or to /dev/null without one.
StartedProgram StartProgram(const ProgramRun& run, const TempFolder* scratch);
inline StartedProgram StartProgram(const ProgramRun& run, const TempFolder& scratch) { return StartProgram(run, &scratch); }
// Waits for it to end (killed after `hang_seconds`) and collects its output.
ProgramResult WaitProgram(const StartedProgram& started, int hang_seconds = 120);
// Waits at most `timeout_ms` for the child `pid` to end: its exit status,
// 128 + the signal that ended it, or -1 when it was still running (it is
// then killed). `usage` gets what it used; `signalled` whether a signal ended it.
int WaitForChild(pid_t pid, int timeout_ms, rusage* usage = nullptr, bool* signalled = nullptr);
// Starts and waits.
ProgramResult RunProgram(const ProgramRun& run);

}  // namespace testing_support
