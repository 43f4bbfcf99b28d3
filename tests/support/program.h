// Test support: the one way to start the built program, one result, and one temporary folder.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/replay.h"

namespace testing_support {

// A folder of the test's own under /tmp, removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "lander-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // Writes `bytes` to the file `name` in the folder; its full name.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// A temporary folder that is the current directory while it lives (the
// game reads LOGO.DIZ and writes its pictures there).
class WorkingFolder : public TempFolder {
 public:
  explicit WorkingFolder(const std::string& prefix = "lander-test");
  ~WorkingFolder();

 private:
  std::filesystem::path old_;
};

std::string Slurp(const std::filesystem::path& path);
void Spit(const std::filesystem::path& path, const std::string& bytes);

// Pieces of replays for runs of the program: the first line; the title's
// key, "y" and Enter at the menu and the story's key, after which the
// descent starts; and from the title to the farewell, a short flight given
// up with Esc, then "n".
inline const std::string kReplayHead = std::string(platform::kReplayHeader) + "\n";
inline const std::string kToTheFlight = "0 key \" \"\n0 key \"y\"\n0 key Enter\n0 key \" \"\n";
inline const std::string kToTheFarewell = kToTheFlight + "20 key Esc\n0 key \"n\"\n0 key Enter\n";

// The game's data folder in the source tree (LOGO.DIZ).
std::filesystem::path DataFolder();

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
