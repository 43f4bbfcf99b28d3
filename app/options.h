// The command line of the game: its options, their checks and the help text.
#pragma once

#include <string>
#include <vector>

namespace app {

struct Options {
  enum Action { kPlay, kHelp, kVersion, kWriteConfig };
  // How the window shows its picture: its own choice, through the graphics
  // card, or drawn on the CPU into the window's framebuffer.
  enum class Presenter { kAuto, kCard, kFramebuffer };
  Action action = kPlay;
  std::string replay;  // keys from this replay file
  std::string record;  // every ask written to this file
  std::string trace;   // one line per flight frame
  bool headless = false;
  bool timedemo = false;
  bool resume = false;  // the window's run left unfinished comes back
  int fps = 60;
  // The window.
  bool fullscreen = false;
  int scale = 0;  // 0: the largest whole multiple that fits
  bool mute = false;
  bool no_hold = false;  // the game goes on when the window loses the focus
  Presenter presenter = Presenter::kAuto;
  // Pictures: where Print Screen saves them (empty: the player's pictures
  // folder), and whether a replay's shots may leave the current folder.
  std::string screenshot_dir;
  bool allow_shot_paths = false;
  // The settings file: another than the player's own, or none at all;
  // kWriteConfig writes the settings above as a new one.
  std::string config;
  bool no_config = false;
  // The options the command line gave, by their names without the dashes:
  // the settings file sets only the others.
  std::vector<std::string> given;
};

inline constexpr int kMinFps = 10;
inline constexpr int kMaxFps = 240;
inline constexpr int kMaxScale = 16;

// Reads the arguments (argv[0] is the program). False with `error` set for a
// wrong option, a missing or bad value, an option given twice, or options
// that do not go together. --help anywhere wins over everything else.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);

// The full help (--help, on standard output) and the short usage (after a
// wrong option, on standard error).
std::string HelpText();
std::string UsageText();

// Every long option, with its two dashes.
std::vector<std::string> OptionNames();

}  // namespace app
