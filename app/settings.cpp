// The player's settings file, read with libinih under the command line, and --write-config's new file.
#include "app/settings.h"

#include <ini.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "platform/input/pc_keyboard.h"
#include "platform/system/system.h"
#include "platform/names/shown_name.h"
#include "platform/values/texts_and_numbers.h"

namespace app {

namespace {

namespace fs = std::filesystem;
using platform::SameLetters;
using platform::system::InSystemWords;
using platform::system::PathOf;
using platform::system::Utf8Of;
using platform::ShownName;

std::optional<bool> YesOrNo(std::string_view v) {
  for (const char* yes : {"yes", "true", "on", "1"})
    if (SameLetters(v, yes)) return true;
  for (const char* no : {"no", "false", "off", "0"})
    if (SameLetters(v, no)) return false;
  return std::nullopt;
}

std::optional<int> Scale(std::string_view v) {
  if (SameLetters(v, "auto")) return 0;
  if (v.empty() || v.size() > 2) return std::nullopt;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > kMaxScale) return std::nullopt;
  return n;
}

std::optional<Options::Presenter> PresenterOf(std::string_view v) {
  if (SameLetters(v, "auto")) return Options::Presenter::kAuto;
  if (SameLetters(v, "card")) return Options::Presenter::kCard;
  if (SameLetters(v, "framebuffer")) return Options::Presenter::kFramebuffer;
  return std::nullopt;
}

// A folder named in the file: absolute, or from the home folder (~/..., on
// Windows ~\\... too); a relative one would depend on where the game happens
// to be started.
std::optional<std::string> Folder(std::string_view v, const std::string& home) {
  if (!v.empty() && PathOf(v).is_absolute()) return std::string(v);
  if (v == "~" && !home.empty()) return home;
  const bool from_home = v.size() >= 2 && v[0] == '~' &&
                         platform::system::kFolderSeparators.find(v[1]) != std::string_view::npos;
  if (from_home && !home.empty()) return home + std::string(v.substr(1));
  return std::nullopt;
}

// Every setting of the file: its name, what its value may be, and where it goes.
struct SettingRow {
  const char* name;
  const char* expected;
  bool (*apply)(Settings& s, std::string_view value, const std::string& home);
};

template <typename T>
bool Set(std::optional<T>& field, std::optional<T> value) {
  if (!value) return false;
  field = std::move(value);
  return true;
}

const SettingRow kSettingRows[] = {
    {"fullscreen", "yes or no",
     [](Settings& s, std::string_view v, const std::string&) { return Set(s.fullscreen, YesOrNo(v)); }},
    {"scale", "auto or a whole number from 1 to 16",
     [](Settings& s, std::string_view v, const std::string&) { return Set(s.scale, Scale(v)); }},
    {"mute", "yes or no", [](Settings& s, std::string_view v, const std::string&) { return Set(s.mute, YesOrNo(v)); }},
    {"hold", "yes or no", [](Settings& s, std::string_view v, const std::string&) { return Set(s.hold, YesOrNo(v)); }},
    {"presenter", "auto, card or framebuffer",
     [](Settings& s, std::string_view v, const std::string&) { return Set(s.presenter, PresenterOf(v)); }},
    {"screenshot-dir", "a folder, {folder-forms}",
     [](Settings& s, std::string_view v, const std::string& home) { return Set(s.screenshot_dir, Folder(v, home)); }},
};

std::string SettingNames() {
  std::string names;
  for (const SettingRow& row : kSettingRows) names += (names.empty() ? "" : ", ") + std::string(row.name);
  return names;
}

// One reading of a file's text: libinih asks for its lines one by one and
// hands back each NAME = VALUE; the line count is kept here, so that every
// message names the line it is about.
struct Reading {
  std::string_view text;
  const std::string& name;
  const std::string& home;
  Settings& settings;
  std::vector<std::string>& messages;
  std::size_t pos = 0;
  int line_no = 0;
  std::string line;           // the line libinih has now, without its end
  bool line_done = true;      // used, or already said to be bad
  bool pair_before = false;   // a NAME = VALUE since the last section: an indented line goes on with it
  std::string section;        // the section the line is in, for the pairs read here
  // The keys bound so far, with the line that bound each.
  struct Bound {
    int scancode;
    int line;
    std::string key, meaning;
  };
  std::vector<Bound> bound;

  // The values quoted in `what` are the file's: their control characters are written out too.
  void Say(const std::string& what) {
    messages.push_back(ShownName(name) + ":" + std::to_string(line_no) + ": " + ShownName(what));
  }

  // What a line libinih did not hand back was: a blank line, a comment, a
  // section, or a line it could not read.
  void FinishLine() {
    if (line_done) return;
    line_done = true;
    std::string_view l = line;
    if (line_no == 1 && l.substr(0, 3) == "\xEF\xBB\xBF") l.remove_prefix(3);
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t' || l.front() == '\r')) l.remove_prefix(1);
    if (l.empty() || l.front() == ';' || l.front() == '#') return;
    if (l.front() == '[') {
      if (const std::size_t close = l.find(']'); close != std::string_view::npos) {
        pair_before = false;
        section.assign(l.substr(1, close - 1));
        return;
      }
      Say("a section needs its closing ], as in [keys]");
      return;
    }
    Say("expected NAME = VALUE, a [section] or a comment, not '" + std::string(l) + "'");
  }

  // libinih's reader: the next line into `out` (at most `size` bytes with its end and the 0).
  char* NextLine(char* out, int size) {
    FinishLine();
    if (pos >= text.size()) return nullptr;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line.assign(text.substr(pos, end - pos));
    // A line ends in LF or in CR LF (as Notepad writes it): the CR is no part of it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end + 1;
    ++line_no;
    line_done = false;
    if (line.find('\0') == std::string::npos && QuotedPair()) {
      // Read here whole, at any length: libinih would cut it at a " ;".
    } else if (line.size() + 2 > static_cast<std::size_t>(size)) {
      Say("the line is longer than " + std::to_string(size - 2) + " characters");
      line_done = true;
    } else if (line.find('\0') != std::string::npos) {
      Say("the line holds a NUL byte");
      line_done = true;
    }
    // A line already said to be bad reaches libinih as a blank one.
    const std::string given = line_done ? std::string() : line;
    std::memcpy(out, given.c_str(), given.size());
    out[given.size()] = '\n';
    out[given.size() + 1] = '\0';
    return out;
  }

  // NAME = "VALUE": the value between the quotes exactly, blanks, ; and #
  // included, with \" for a quote and \\ for a backslash (a backslash
  // before anything else is itself). False when the line is no such pair.
  bool QuotedPair() {
    std::string_view l = line;
    if (line_no == 1 && l.substr(0, 3) == "\xEF\xBB\xBF") l.remove_prefix(3);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t at = 0;
    while (at < l.size() && blank(l[at])) ++at;
    if (at == l.size() || l[at] == ';' || l[at] == '#' || l[at] == '[') return false;
    const std::size_t eq = l.find('=', at);
    if (eq == std::string_view::npos) return false;
    std::size_t open = eq + 1;
    while (open < l.size() && blank(l[open])) ++open;
    if (open == l.size() || l[open] != '"') return false;
    std::string_view key = l.substr(at, eq - at);
    while (!key.empty() && blank(key.back())) key.remove_suffix(1);
    line_done = true;
    std::string value;
    std::size_t i = open + 1;
    bool closed = false;
    for (; i < l.size(); ++i) {
      if (l[i] == '\\' && i + 1 < l.size() && (l[i + 1] == '"' || l[i + 1] == '\\')) {
        value.push_back(l[++i]);
      } else if (l[i] == '"') {
        closed = true;
        break;
      } else {
        value.push_back(l[i]);
      }
    }
    std::size_t rest = i + 1;
    while (rest < l.size() && blank(l[rest])) ++rest;
    if (!closed) {
      Say("the value's opening \" has no closing \"");
    } else if (rest < l.size() && l[rest] != ';' && l[rest] != '#') {
      Say("only a comment may follow a value in quotes, not '" + std::string(l.substr(rest)) + "'");
    } else {
      Pair(section, key, value);
    }
    return true;
  }

  void Pair(std::string_view section, std::string_view key, std::string_view value) {
    line_done = true;
    const bool indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    if (indented && pair_before) {
      Say("an indented line goes on with the value above it; write it without the spaces in front");
      return;
    }
    pair_before = true;
    if (key.empty()) {
      Say("expected a name before the =");
      return;
    }
    if (section.empty()) return Setting(key, value);
    if (SameLetters(section, "keys")) return Binding(key, value);
    Say("unknown section [" + std::string(section) + "] (settings go at the top of the file, keys under [keys])");
  }

  void Setting(std::string_view key, std::string_view value) {
    for (const SettingRow& row : kSettingRows) {
      if (!SameLetters(key, row.name)) continue;
      if (!row.apply(settings, value, home))
        Say(std::string(row.name) + " needs " + platform::system::InSystemWords(row.expected) + ", not '" +
            std::string(value) + "'");
      return;
    }
    Say("unknown setting '" + std::string(key) + "' (the settings are " + SettingNames() +
        "; keys go under [keys])");
  }

  void Binding(std::string_view key, std::string_view value) {
    const std::optional<int> scancode = platform::ScancodeOfName(key);
    if (!scancode) {
      Say("no key is called '" + std::string(key) +
          "' (keys by the names SDL gives them: W, Space, F12, Left Shift, Keypad 8 ...)");
      return;
    }
    const std::optional<platform::PcKey> pc = platform::BindableKey(value);
    if (!pc) {
      Say(std::string(key) + " = " + std::string(value) + ": '" + std::string(value) + "' is no key of the game (" +
          platform::BindableKeyNames() + ")");
      return;
    }
    // A key bound twice is the later line's: the player is told which.
    for (const Bound& b : bound) {
      if (b.scancode != *scancode) continue;
      Say(std::string(key) + " is bound already on line " + std::to_string(b.line) + " (" + b.key + " = " +
          b.meaning + "); this line's " + std::string(key) + " = " + std::string(value) + " stands");
      break;
    }
    bound.push_back({*scancode, line_no, std::string(key), std::string(value)});
    settings.bindings.push_back({*scancode, *pc});
  }
};

char* ReadLine(char* out, int size, void* stream) { return static_cast<Reading*>(stream)->NextLine(out, size); }

int TakePair(void* user, const char* section, const char* key, const char* value) {
  static_cast<Reading*>(user)->Pair(section, key, value);
  return 1;
}

}  // namespace

Settings ParseSettings(std::string_view text, const std::string& name, const std::string& home,
                       std::vector<std::string>& messages) {
  Settings settings;
  Reading reading{text, name, home, settings, messages, 0, 0, {}, true, false, {}, {}};
  // Every line is checked here; libinih's own count of the first bad line adds nothing.
  ini_parse_stream(ReadLine, &reading, TakePair, &reading);
  reading.FinishLine();
  return settings;
}

bool ReadSettingsFile(const std::string& path, bool must_exist, const std::string& home, Settings& settings,
                      std::vector<std::string>& messages) {
  const std::string shown = ShownName(path);
  const auto fail = [&](const std::string& why) {
    messages.push_back("settings file " + shown + ": " + why);
    return false;
  };
  // A name Windows keeps for a device or a pipe is one in any folder, though nothing shows it there.
  if (const auto use = platform::system::UseOfName(path); use != platform::system::NameUse::kFile)
    return fail("it is " + platform::system::NotAFile(use));
  // Read whole at once, never waiting: a pipe, a device, a kernel file that
  // waits at its read or a stalled mount would hold the start.
  std::string text;
  using platform::system::Fault;
  if (const platform::system::Failure why =
          platform::system::ReadSmallPlainFile(path, kMaxSettingsBytes, platform::system::kStartReadLimit, &text)) {
    if (why.fault == Fault::kMissing) return must_exist ? fail("no such file") : true;
    if (why.fault == Fault::kDirectory) return fail("it is a folder");
    if (why.fault == Fault::kNotPlainFile) return fail("it is not a plain file");
    return fail("cannot be read: " + why.reason);
  }
  if (text.size() > kMaxSettingsBytes)
    return fail("it is larger than " + std::to_string(kMaxSettingsBytes / 1024) + " KiB, which no settings file is");
  settings = ParseSettings(text, path, home, messages);
  return true;
}

std::string DefaultSettingsFile() {
  const std::string folder = platform::system::SettingsFolder();
  return folder.empty() ? std::string() : platform::system::InFolder(folder, "lander.conf");
}

void ApplySettings(const Settings& settings, Options& options) {
  const auto given = [&options](const char* name) {
    for (const std::string& g : options.given)
      if (g == name) return true;
    return false;
  };
  if (settings.fullscreen && !given("fullscreen")) options.fullscreen = *settings.fullscreen;
  if (settings.scale && !given("scale")) options.scale = *settings.scale;
  if (settings.mute && !given("mute")) options.mute = *settings.mute;
  if (settings.hold && !given("no-hold")) options.no_hold = !*settings.hold;
  if (settings.presenter && !given("presenter")) options.presenter = *settings.presenter;
  if (settings.screenshot_dir && !given("screenshot-dir")) options.screenshot_dir = *settings.screenshot_dir;
}

namespace {

// A value as the reader takes it back exactly: in quotes, whatever blanks,
// ; or # it holds. A backslash is doubled only where the reader would take
// it for an escape (before a quote, a backslash or the closing quote), so a
// Windows folder reads as the player would type it (C:\shots).
std::string Quoted(std::string_view value) {
  std::string q = "\"";
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const bool escape_like = c == '\\' && (i + 1 == value.size() || value[i + 1] == '"' || value[i + 1] == '\\');
    if (c == '"' || escape_like) q.push_back('\\');
    q.push_back(c);
  }
  return q + "\"";
}

}  // namespace

std::string UnwritableSetting(const Options& options) {
  // A line end would end the value and start a line of its own; no control
  // character is any part of a folder's name that anyone meant.
  for (char c : options.screenshot_dir) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 32 && c != '\t') || u == 127)
      return "--screenshot-dir '" + ShownName(options.screenshot_dir) +
             "' holds a control character, which a settings file cannot hold; nothing was written";
  }
  // A relative folder is written as the full name it has here; a current
  // folder that is gone gives it none.
  if (!options.screenshot_dir.empty()) {
    std::error_code ec;
    const fs::path full = fs::absolute(PathOf(options.screenshot_dir), ec);
    if (ec || full.empty())
      return "--screenshot-dir '" + ShownName(options.screenshot_dir) + "' names no folder from here (" +
             ec.message() + "): give it as /... or ~/...; nothing was written";
  }
  return {};
}

std::string SettingsText(const Options& options) {
  const auto yes_no = [](bool b) { return b ? "yes" : "no"; };
  const char* presenter = options.presenter == Options::Presenter::kCard          ? "card"
                          : options.presenter == Options::Presenter::kFramebuffer ? "framebuffer"
                                                                                  : "auto";
  std::string folder;
  if (!options.screenshot_dir.empty()) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(PathOf(options.screenshot_dir), ec);
    folder = ec ? options.screenshot_dir : Utf8Of(absolute.lexically_normal());
  }
  std::string t;
  t += "# Lander's settings: what the game starts with. The command line wins over\n"
       "# this file, and lander --no-config leaves it out. Each line is NAME = VALUE;\n"
       "# a line that starts with # or ; is a comment. A setting left out, or a line\n"
       "# the game cannot use (it says which), keeps its default.\n"
       "\n"
       "# Start on the whole screen (Alt+Enter switches either way): yes or no.\n"
       "fullscreen = " + std::string(yes_no(options.fullscreen)) + "\n"
       "# The window's size as N times 640x480, 1 to 16, or auto: the largest that\n"
       "# fits the screen. A size larger than the screen is lowered to fit.\n"
       "scale = " + (options.scale > 0 ? std::to_string(options.scale) : std::string("auto")) + "\n"
       "# Start with the bell off (Scroll Lock switches it either way): yes or no.\n"
       "mute = " + yes_no(options.mute) + "\n"
       "# Hold the game while the window has lost the focus: yes or no.\n"
       "hold = " + yes_no(!options.no_hold) + "\n"
       "# How the window draws: auto, card (the graphics card) or framebuffer (the CPU).\n"
       "presenter = " + presenter + "\n";
  t += InSystemWords("{pictures-default-comment}");
  t += folder.empty() ? InSystemWords("# screenshot-dir = {shot-dir-example}\n")
                      : "screenshot-dir = " + Quoted(folder) + "\n";
  t += "\n"
       "[keys]\n"
       "# KEY = MEANING: a key of your keyboard, by the name SDL gives it (W, Space,\n"
       "# F12, Left Shift, Keypad 8 ...), becomes a key of the game, on top of the\n"
       "# usual keys, and is only that: a bound Shift or Ctrl modifies no other key.\n"
       "# A key of the game is one of Up, Down, Left, Right, Home, End, PgUp, PgDn,\n"
       "# Ins, Del, F1 to F12, Esc, Enter, Backspace, Tab; or a key of the window:\n"
       "# Picture (as Print Screen), Fullscreen (as Alt+Enter), Pause, Mute (as\n"
       "# Scroll Lock). Bindings act where the game reads one key at a time (the\n"
       "# flight, the screens that wait for any key), the window's keys everywhere.\n"
       "# Where the game reads a line (the menu's answer, your name) every key is\n"
       "# its own, and a letter, digit or space key types itself, bound or not.\n"
       "# W = Up\n"
       "# A = Left\n"
       "# D = Right\n"
       "# Space = Up\n"
       "# F12 = Picture\n";
  // Lines as the system's editors want them (Notepad's CR LF on Windows); the reader takes either.
  return platform::system::WithTextFileLineEnds(t);
}

bool WriteNewSettingsFile(const std::string& path, const std::string& text, std::string& error) {
  const std::string shown = ShownName(path);
  if (const auto use = platform::system::UseOfName(path); use != platform::system::NameUse::kFile) {
    error = "cannot write " + shown + ": it is " + platform::system::NotAFile(use) + "; nothing was written";
    return false;
  }
  // A name that ends in a folder's part names no file: nothing is made for it.
  const fs::path leaf = PathOf(path).filename();
  if (leaf.empty() || leaf == "." || leaf == "..") {
    error = "cannot write " + shown + ": that names a folder, not a file; nothing was written";
    return false;
  }
  const std::string parent = Utf8Of(PathOf(path).parent_path());
  // A folder that cannot be made is told by the temporary file's failure
  // below; a write that fails takes back the folders made for it.
  const std::vector<std::string> made =
      parent.empty() ? std::vector<std::string>() : platform::system::MakeFolders(parent);
  const auto take_back = [&made] {
    for (auto it = made.rbegin(); it != made.rend(); ++it) platform::system::RemoveEmptyFolder(*it);
  };
  const std::string folder = parent.empty() ? std::string(".") : parent;
  // Written whole under a name of its own, then given the player's name only
  // if nothing has it: whatever has the name already (a file, a folder, a
  // link) is left as it is, and a half-written file is never seen there.
  std::string temporary, reason;
  std::FILE* f = platform::system::CreateTemporaryFile(folder, &temporary, &reason);
  if (!f) {
    error = "cannot write " + shown + ": " + reason;
    take_back();
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
  const int err = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    platform::system::RemoveFile(temporary);
    error = "cannot write " + shown + ": " + std::strerror(err);
    take_back();
    return false;
  }
  if (const platform::system::Failure failed = platform::system::RenameNoReplace(temporary, path)) {
    platform::system::RemoveFile(temporary);
    error = failed.fault == platform::system::Fault::kExists
                ? "cannot write " + shown + ": a file of that name exists already; nothing was written"
                : "cannot write " + shown + ": " + failed.reason;
    take_back();
    return false;
  }
  return true;
}

}  // namespace app
