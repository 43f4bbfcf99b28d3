// The command line of the game: options read from their table, their values, the rules between them and the help text.
#include "app/options.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/names/shown_name.h"
#include "platform/system/system.h"

namespace app {

namespace {

using platform::ShownName;

// What reading the arguments has found so far.
struct Reading {
  // Both references are the caller's own objects, so a row's change is seen by the caller at once,
  // even when the parse fails later. The three flags stay out of options.action because which of
  // them wins is settled only after the whole line has been read.
  Options& options;
  std::string& error;
  bool help = false;
  bool version = false;
  bool write_config = false;
  // The first thing wrong is the one said; reading goes on, since --help
  // anywhere wins.
  void Fail(std::string message) {
    // An empty string means that nothing is wrong yet, so a message given here must not be empty.
    if (error.empty()) error = std::move(message);
  }
};

// Declared ahead because the rows of the table below call it.
std::optional<int> WholeNumber(std::string_view text, int min, int max);

// Every option of the game, once: its name, whether it takes a value, and
// what it does with it (a value is never empty here).
struct OptionRow {
  const char* name;
  bool takes_value;
  // Called by ParseOptions after the checks for a repeated option and an empty value. A plain
  // function pointer, so the lambdas in the table cannot capture anything and reach their targets
  // through the Reading.
  void (*apply)(Reading& r, const std::string& value);
};

// "help" has to stay the first row, because CodeOf and RowOf tie row 0 to the letter h. The order
// of the other rows is free; it shows in OptionNames and in the list of an ambiguous option.
const OptionRow kOptionRows[] = {
    {"help", false, [](Reading& r, const std::string&) { r.help = true; }},
    {"version", false, [](Reading& r, const std::string&) { r.version = true; }},
    {"headless", false, [](Reading& r, const std::string&) { r.options.headless = true; }},
    {"timedemo", false, [](Reading& r, const std::string&) { r.options.timedemo = true; }},
    {"replay", true, [](Reading& r, const std::string& v) { r.options.replay = v; }},
    {"record", true, [](Reading& r, const std::string& v) { r.options.record = v; }},
    {"trace", true, [](Reading& r, const std::string& v) { r.options.trace = v; }},
    {"resume", false, [](Reading& r, const std::string&) { r.options.resume = true; }},
    {"fps", true,
     [](Reading& r, const std::string& v) {
       // Out of range and not a number are told alike. options.fps keeps its default then, but the
       // recorded message makes the parse fail unless help was asked for.
       if (auto fps = WholeNumber(v, kMinFps, kMaxFps)) {
         r.options.fps = *fps;
       } else {
         r.Fail("--fps needs a whole number from " + std::to_string(kMinFps) + " to " + std::to_string(kMaxFps) +
                ", not '" + ShownName(v) + "'");
       }
     }},
    {"fullscreen", false, [](Reading& r, const std::string&) { r.options.fullscreen = true; }},
    {"scale", true,
     [](Reading& r, const std::string& v) {
       if (auto scale = WholeNumber(v, 1, kMaxScale)) {
         r.options.scale = *scale;
       } else {
         r.Fail("--scale needs a whole number from 1 to " + std::to_string(kMaxScale) + ", not '" + ShownName(v) +
                "'");
       }
     }},
    {"mute", false, [](Reading& r, const std::string&) { r.options.mute = true; }},
    {"no-hold", false, [](Reading& r, const std::string&) { r.options.no_hold = true; }},
    {"presenter", true,
     [](Reading& r, const std::string& v) {
       if (v == "auto") {
         r.options.presenter = Options::Presenter::kAuto;
       } else if (v == "card") {
         r.options.presenter = Options::Presenter::kCard;
       } else if (v == "framebuffer") {
         r.options.presenter = Options::Presenter::kFramebuffer;
       } else {
         r.Fail("--presenter needs auto, card or framebuffer, not '" + ShownName(v) + "'");
       }
     }},
    {"screenshot-dir", true, [](Reading& r, const std::string& v) { r.options.screenshot_dir = v; }},
    {"allow-shot-paths", false, [](Reading& r, const std::string&) { r.options.allow_shot_paths = true; }},
    {"config", true, [](Reading& r, const std::string& v) { r.options.config = v; }},
    {"no-config", false, [](Reading& r, const std::string&) { r.options.no_config = true; }},
    {"write-config", false, [](Reading& r, const std::string&) { r.write_config = true; }},
};
constexpr int kRows = static_cast<int>(std::size(kOptionRows));

// The code of a row as the reader gives it: -h is --help; the others have no short form.
constexpr int kHelpCode = 'h';
// Row codes lie above this, clear of the letters and of the marks 1, ':' and '?' that Next() also
// returns. Row 8, "fps", has the code 264.
constexpr int kFirstCode = 256;
int CodeOf(int row) { return row == 0 ? kHelpCode : kFirstCode + row; }
// The inverse of CodeOf, with -1 for a code that belongs to no row. 256 itself is none, since row
// 0 goes by 'h'; with 19 rows the codes 257 to 274 are rows 1 to 18.
int RowOf(int code) {
  if (code == kHelpCode) return 0;
  return code > kFirstCode && code < kFirstCode + kRows ? code - kFirstCode : -1;
}

// The arguments read one at a time against the rows, in place: a long
// option by its whole name or any shortening of it that only one row
// starts with, its value after '=' or as the next argument; -h, alone or in
// a cluster ("-hh"); "--" ends the options. Next() gives a row's code, 1 for
// an argument that is no option (in `value`), ':' for a missing value, '?'
// for anything else wrong (with the option's code in `wrong`, or 0 when no
// row is meant), and -1 at the end, `next` then at the first argument left
// after a "--".
struct ArgumentReader {
  int argc;
  const char* const* argv;
  // Starts at 1 to pass over the program's name.
  int next = 1;                   // the argument read next (or the one a cluster is in)
  const char* cluster = nullptr;  // the rest of a cluster of short options
  const char* value = nullptr;
  int wrong = 0;

  // Each call clears the value of the call before, so the caller must take what it needs from
  // value first. wrong is set only along with ':' and '?', and means nothing after any other code.
  int Next() {
    value = nullptr;
    if (cluster == nullptr || *cluster == '\0') {
      cluster = nullptr;
      // Looked for only between arguments, with no cluster open. A "--" that follows an option
      // wanting a value is taken by LongOption as that value and does not end the options.
      if (next != argc && std::strcmp(argv[next], "--") == 0) {
        ++next;
        return -1;
      }
      if (next == argc) return -1;
      const char* arg = argv[next];
      // A lone "-" and an empty argument count as plain arguments, not as options.
      if (arg[0] != '-' || arg[1] == '\0') {
        value = argv[next++];
        return 1;
      }
      if (arg[1] == '-') return LongOption(arg + 2);
      cluster = arg + 1;
    }
    const char c = *cluster++;
    // The argument is done once its last letter is being read.
    if (*cluster == '\0') ++next;
    // Only this letter is refused; the next call goes on with the rest of the cluster. So "-xh"
    // reports x and still finds the help.
    if (c != kHelpCode) {
      wrong = c;
      return '?';
    }
    return kHelpCode;
  }

  // Takes the name without its two dashes, up to '=' or the end. With "--fps=30" the length is 3
  // and end stands on the '='.
  int LongOption(const char* name) {
    const char* end = name;
    while (*end != '\0' && *end != '=') ++end;
    const std::size_t length = static_cast<std::size_t>(end - name);
    int found = -1;
    // A whole name is tried before any shortening, so an option whose name also begins a longer
    // one would still be reachable.
    for (int i = 0; i < kRows && found < 0; ++i)
      if (std::strlen(kOptionRows[i].name) == length && std::strncmp(kOptionRows[i].name, name, length) == 0) found = i;
    if (found < 0) {
      int starts = 0;
      for (int i = 0; i < kRows; ++i) {
        if (std::strncmp(kOptionRows[i].name, name, length) != 0) continue;
        if (found < 0) found = i;
        ++starts;
      }
      // Several rows fit, so none is chosen: "--re" begins replay, record and resume and is
      // refused, while "--res" leaves only resume. "--=x" has an empty name, which every row
      // begins with, and is refused too.
      if (starts > 1) found = -1;
    }
    // Stepping over the option comes before its value is looked for, so that argv[next] is the
    // value. On an error, argv[next - 1] is then the option itself, which ParseOptions quotes.
    ++next;
    if (found < 0) {
      wrong = 0;
      return '?';
    }
    if (*end == '=') {
      // "--mute=1" ends here: the row is known, so its code goes into wrong and the message can
      // name the option in full.
      if (!kOptionRows[found].takes_value) {
        wrong = CodeOf(found);
        return '?';
      }
      // "--fps=" gives an empty string here, not a null pointer; ParseOptions refuses it as a
      // missing value.
      value = end + 1;
    } else if (kOptionRows[found].takes_value) {
      if (next >= argc) {
        wrong = CodeOf(found);
        return ':';
      }
      // The next argument is the value whatever it looks like: "--record --mute" records to a file
      // named --mute.
      value = argv[next++];
    }
    return CodeOf(found);
  }
};

// The name as messages show it. A shortened option comes out whole, and h as --help; a code that
// is no row's is taken as a letter, such as -x.
std::string NameOf(int code) {
  if (int row = RowOf(code); row >= 0) return std::string("--") + kOptionRows[row].name;
  std::string name = "-";
  name.push_back(static_cast<char>(code));
  return name;
}

// A whole number in decimal, leading zeros allowed, within [min, max].
std::optional<int> WholeNumber(std::string_view text, int min, int max) {
  // Signs, blanks and an empty text give no number. Stopping at the first value above max keeps a
  // long row of digits from overflowing: with max 240, "2500000" grows 2, 25, 250 and ends there.
  // "0060" is 60.
  if (text.empty()) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > max) return std::nullopt;
  }
  if (value < min) return std::nullopt;
  return static_cast<int>(value);
}

// The long options an argument such as --re could stand for.
std::vector<std::string> Matches(std::string_view arg) {
  // The position of '=' counts the two dashes, hence the - 2: in "--re=x" it is 4, which leaves
  // the two characters "re". The argument must have at least two characters, or substr throws.
  std::string_view name = arg.substr(2, arg.find('=') == std::string_view::npos ? arg.npos : arg.find('=') - 2);
  std::vector<std::string> found;
  for (const OptionRow& o : kOptionRows) {
    // The same test as the shortening search in LongOption. The two must agree, or an ambiguous
    // option would be reported as unknown.
    if (std::string_view(o.name).substr(0, name.size()) == name) found.push_back(std::string("--") + o.name);
  }
  return found;
}

}  // namespace

// Reads the whole line first and only then decides, in this order: help, the first error, version,
// the rules between options. On false, options may be partly filled and error holds the message;
// RunGame prints it with the usage text. Rules that depend on where the keys come from, such as
// --resume with a replay, are checked there.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
  // Nothing of an earlier call may stay, above all the list of options already given.
  options = Options{};
  error.clear();
  Reading r{options, error};

  ArgumentReader reader{argc, argv};
  for (;;) {
    const int code = reader.Next();
    if (code == -1) break;
    const std::string arg = reader.next - 1 < argc && reader.next >= 1 ? argv[reader.next - 1] : "";
    if (code == 1) {
      // An error does not end the loop, because a --help further on still has to be found.
      r.Fail("unexpected argument '" + ShownName(reader.value) + "' (the game takes options only)");
      continue;
    }
    if (code == ':') {
      r.Fail("option " + NameOf(reader.wrong) + " needs a value");
      continue;
    }
    if (code == '?') {
      if (reader.wrong != 0 && arg.rfind("--", 0) == 0) {
        r.Fail("option " + NameOf(reader.wrong) + " takes no value");
      } else if (reader.wrong != 0) {
        r.Fail("unknown option '-" + ShownName(std::string(1, static_cast<char>(reader.wrong))) + "'");
      } else if (auto m = Matches(arg); m.size() > 1) {
        // wrong is 0 only for a long option, so arg is that option with its dashes, as Matches
        // needs it. For "--re" the list reads "--replay, --record, --resume", in the table's
        // order.
        std::string list;
        for (const std::string& n : m) list += (list.empty() ? "" : ", ") + n;
        r.Fail("option '" + ShownName(arg) + "' is ambiguous: it could be " + list);
      } else {
        // Only the name is quoted: "--foo=bar" is reported as --foo.
        const std::string shown = arg.substr(0, arg.find('='));
        r.Fail("unknown option '" + ShownName(shown) + "'");
      }
      continue;
    }
    const int row = RowOf(code);
    // Guards the table lookups below against a code without a row.
    if (row < 0) continue;
    // Handled before the check for repeats, so "-hh" or "-h --help" is no error.
    if (code == kHelpCode) {
      r.help = true;
      continue;
    }
    // Each option once: a second value would silently win over the first.
    const std::string name = kOptionRows[row].name;
    // Compared by the row's full name, so "--rec a --record b" counts as the same option twice.
    if (std::find(options.given.begin(), options.given.end(), name) != options.given.end()) {
      r.Fail("option " + NameOf(code) + " is given more than once");
      continue;
    }
    options.given.push_back(name);
    // value is null for an option that takes none, and a std::string must not be made from a null
    // pointer.
    const std::string value = reader.value ? reader.value : "";
    if (kOptionRows[row].takes_value && value.empty()) {
      r.Fail("option " + NameOf(code) + " needs a value");
      continue;
    }
    // The row may still refuse the value through Fail, so a return from here does not mean that it
    // was accepted.
    kOptionRows[row].apply(r, value);
  }
  // Whatever follows "--" is no option either.
  if (reader.next < argc) r.Fail("unexpected argument '" + ShownName(argv[reader.next]) + "'");
  // Help drops every error found so far; what the other options have already set stays in options.
  if (r.help) {
    error.clear();
    options.action = Options::kHelp;
    return true;
  }
  if (!error.empty()) return false;
  // After the errors but before the rules below: "--version --foo" fails, while "--version
  // --timedemo" prints the version.
  if (r.version) {
    options.action = Options::kVersion;
    return true;
  }
  if (options.no_config && !options.config.empty()) {
    error = "--config and --no-config do not go together";
    return false;
  }
  if (r.write_config) {
    // The check above needs a file named with --config; this one catches --no-config alone, which
    // leaves no settings file to write.
    if (options.no_config) {
      error = "--write-config and --no-config do not go together";
      return false;
    }
    // Returns before the --timedemo rule, which concerns only a run of the game.
    options.action = Options::kWriteConfig;
    return true;
  }
  if (options.timedemo && (!options.headless || options.replay.empty())) {
    error = "--timedemo needs --headless and --replay";
    return false;
  }
  return true;
}

// Gives the names from the parser's own table, dashes included, so the list cannot differ from
// what is accepted.
std::vector<std::string> OptionNames() {
  std::vector<std::string> names;
  for (const OptionRow& o : kOptionRows) names.push_back(std::string("--") + o.name);
  return names;
}

// Written by hand, not made from the table: an option added to kOptionRows has to be added here
// and in HelpText as well. UsageError prints it straight after its message, so it begins with text
// and ends its own last line.
std::string UsageText() {
  return "usage: lander [--fps N] [--record FILE] [--replay FILE] [--headless] [--timedemo] [--trace FILE]\n"
         "              [--resume]\n"
         "              [--fullscreen] [--scale N] [--mute] [--no-hold] [--presenter=auto|card|framebuffer]\n"
         "              [--screenshot-dir DIR] [--allow-shot-paths] [--config FILE | --no-config]\n"
         "       lander [WINDOW OPTIONS] [--config FILE] --write-config\n"
         "       lander --help | --version\n";
}

// The ranges 10 to 240 and 1 to 16 are plain text here, while the parser takes its limits from
// kMinFps, kMaxFps and kMaxScale; a changed limit has to be changed in both places. The names in
// braces are for InSystemWords to fill in.
std::string HelpText() {
  // The words for what each system names its own way come from its table.
  return platform::system::InSystemWords(
         "usage: lander [OPTIONS]\n"
         "\n"
         "Steer the falling lander onto the rolling cart: Up thrusts, Left and Right\n"
         "move it sideways, Esc gives up the game. The title text LOGO.DIZ is read\n"
         "from the current directory, else from {data-folder}.\n"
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
         "  --resume         come back to the run the window left unfinished (kept\n"
         "                   in {state-folder})\n"
         "  --fullscreen     start on the whole screen\n"
         "  --scale N        window size as N times 640x480, 1 to 16 (default: the\n"
         "                   largest that fits the screen)\n"
         "  --mute           start with the bell off (Scroll Lock switches it)\n"
         "  --no-hold        the game goes on when the window loses the focus\n"
         "  --presenter=auto|card|framebuffer\n"
         "                   how the window draws: its own choice, the graphics card,\n"
         "                   or the CPU\n"
         "  --screenshot-dir DIR\n"
         "                   where Print Screen saves pictures {pictures-default}\n"
         "  --allow-shot-paths\n"
         "                   let a replay's shot events write outside the current\n"
         "                   folder (names with a folder part, absolute, through ..)\n"
         "  --config FILE    read the settings from FILE instead of the player's\n"
         "                   settings file (see Settings)\n"
         "  --no-config      read no settings file\n"
         "  --write-config   write the settings of this command line as a new settings\n"
         "                   file (never over one) and exit\n"
         "  -h, --help       print this help and exit\n"
         "  --version        print the version and exit\n"
         "Long options may be shortened to any unambiguous beginning; each option\n"
         "may be given once.\n"
         "\n"
         "Window keys:\n"
         "  Up, Left, Right  thrust and steer; Esc gives up the game\n"
         "  Alt+Enter        fullscreen on and off\n"
         "  Print Screen     save the picture (a new lander-NNNN.png, never over a file,\n"
         "                   in the pictures folder or --screenshot-dir); the menu key too\n"
         "  Pause            hold the game until the next key\n"
         "  Scroll Lock      the bell off and on\n"
         "  closing the window ends the game at once\n"
         "\n"
         "Settings: {settings-file} holds fullscreen, scale, mute, hold, presenter and\n"
         "screenshot-dir as NAME = VALUE lines, and under [keys] the player's own\n"
         "keys (W = Up, Space = Up, F12 = Picture); the command line wins over it.\n"
         "A line the game cannot use is named with its FILE:LINE and left out.\n"
         "\n"
         "Replay files start with the line \"lander-replay 1\"; every further line is\n"
         "GAP key NAME, GAP type \"TEXT\", GAP shot FILE.png or GAP end, where GAP is\n"
         "the number of asks of the keyboard that find no key before the event.\n"
         "A shot only makes a new file in the current folder (see --allow-shot-paths).\n"
         "\n"
         "When standard input is a file, a pipe or a socket, keys and typed lines are\n"
         "read from it and the game ends at its end.\n"
         "\n"
         "Exit status: 0 at every end of the game, 1 when the window cannot be opened,\n"
         "2 for a wrong option, a malformed replay, a file that cannot be opened or\n"
         "outputs that are the same file as an input or each other, 3 when the record,\n"
         "the trace or the printed result could not be written to the end (the game\n"
         "went on), {stop-statuses}\n"
         "\n"
         "Report bugs to the Lander developers <lander@example.org>; a --record of the\n"
         "session and its --trace help to find them.\n");
}

}  // namespace app
