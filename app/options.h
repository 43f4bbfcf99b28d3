// The command line of the game: its options, their checks and the help text.
#pragma once

#include <string>

namespace app {

struct Options {
  enum Action { kPlay, kHelp, kVersion };
  Action action = kPlay;
  std::string replay;  // keys from this replay file
  std::string record;  // every ask written to this file
  std::string trace;   // one line per flight frame
  bool headless = false;
  bool timedemo = false;
  int fps = 60;
};

inline constexpr int kMinFps = 10;
inline constexpr int kMaxFps = 240;

// Reads the arguments (argv[0] is the program). False with `error` set for a
// wrong option, a missing or bad value, or options that do not go together.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);

// The full help (--help, on standard output) and the short usage (after a
// wrong option, on standard error).
std::string HelpText();
std::string UsageText();

}  // namespace app
