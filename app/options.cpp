// The command line of the game: options, values, the rules between them and the help text.
#include "app/options.h"

#include <string_view>

namespace app {

namespace {

bool ParseFps(std::string_view text, int& fps) {
  if (text.empty() || text.size() > 3) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < kMinFps || value > kMaxFps) return false;
  fps = value;
  return true;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
  options = Options{};
  bool help = false;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") {
      if (i + 1 < argc) {
        error = "unexpected argument '" + std::string(argv[i + 1]) + "'";
        return false;
      }
      break;
    }
    // --name=value and --name value are the same.
    std::string_view name = arg;
    std::string_view inline_value;
    bool has_inline = false;
    if (arg.substr(0, 2) == "--") {
      std::size_t eq = arg.find('=');
      if (eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        inline_value = arg.substr(eq + 1);
        has_inline = true;
      }
    }
    auto value = [&](std::string& out) {
      if (has_inline) {
        out = std::string(inline_value);
      } else if (i + 1 < argc) {
        out = argv[++i];
      } else {
        error = "option " + std::string(name) + " needs a value";
        return false;
      }
      if (out.empty()) {
        error = "option " + std::string(name) + " needs a value";
        return false;
      }
      return true;
    };
    auto flag = [&](bool& out) {
      if (has_inline) {
        error = "option " + std::string(name) + " takes no value";
        return false;
      }
      out = true;
      return true;
    };

    if (name == "--help" || name == "-h") {
      if (!flag(help)) return false;
    } else if (name == "--version") {
      if (!flag(version)) return false;
    } else if (name == "--headless") {
      if (!flag(options.headless)) return false;
    } else if (name == "--timedemo") {
      if (!flag(options.timedemo)) return false;
    } else if (name == "--replay") {
      if (!value(options.replay)) return false;
    } else if (name == "--record") {
      if (!value(options.record)) return false;
    } else if (name == "--trace") {
      if (!value(options.trace)) return false;
    } else if (name == "--fps") {
      std::string text;
      if (!value(text)) return false;
      if (!ParseFps(text, options.fps)) {
        error = "--fps needs a whole number from " + std::to_string(kMinFps) + " to " + std::to_string(kMaxFps) +
                ", not '" + text + "'";
        return false;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      error = "unknown option '" + std::string(arg) + "'";
      return false;
    } else {
      error = "unexpected argument '" + std::string(arg) + "' (the game takes options only)";
      return false;
    }
  }
  if (help) {
    options.action = Options::kHelp;
    return true;
  }
  if (version) {
    options.action = Options::kVersion;
    return true;
  }
  if (options.timedemo && (!options.headless || options.replay.empty())) {
    error = "--timedemo needs --headless and --replay";
    return false;
  }
  return true;
}

std::string UsageText() {
  return "usage: lander [--fps N] [--record FILE] [--replay FILE] [--headless] [--timedemo] [--trace FILE]\n"
         "       lander --help | --version\n";
}

std::string HelpText() {
  return "usage: lander [OPTIONS]\n"
         "\n"
         "Steer the falling lander onto the rolling cart: Up thrusts, Left and Right\n"
         "move it sideways, Esc gives up the game. The title text LOGO.DIZ is read\n"
         "from the current directory.\n"
         "\n"
         "Options:\n"
         "  --fps N          frames per second of the flight, 10 to 240 (default 60)\n"
         "  --record FILE    play from the keyboard and write every key taken to FILE\n"
         "  --replay FILE    take the keys from a replay file instead of the keyboard\n"
         "  --headless       no window, no sound, no waiting; needs --replay or\n"
         "                   redirected standard input\n"
         "  --timedemo       with --headless --replay: run as fast as possible and\n"
         "                   print the flight frames per second at the end\n"
         "  --trace FILE     write one JSON line for every flight frame to FILE\n"
         "  -h, --help       print this help and exit\n"
         "  --version        print the version and exit\n"
         "\n"
         "Replay files start with the line \"lander-replay 1\"; every further line is\n"
         "GAP key NAME, GAP type \"TEXT\", GAP shot FILE.png or GAP end, where GAP is\n"
         "the number of asks of the keyboard that find no key before the event.\n"
         "\n"
         "When standard input is a file, a pipe or a socket, keys and typed lines are\n"
         "read from it and the game ends at its end.\n"
         "\n"
         "Exit status: 0 at every end of the game, 1 when the window cannot be opened,\n"
         "2 for a wrong option, a malformed replay or a file that cannot be opened,\n"
         "130 and 143 after SIGINT and SIGTERM.\n";
}

}  // namespace app
