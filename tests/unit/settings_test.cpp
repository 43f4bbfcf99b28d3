// The settings file: its lines as a table of cases, the command line over it, the files that are none, and --write-config's file read back.
#include "app/settings.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/names/shown_name.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using app::Options;
using app::Settings;
using platform::KeyBinding;
using platform::PcKey;

// The home folder handed to ParseSettings and ReadSettingsFile, so "~/shots" has to become
// "/home/player/shots" whatever account runs the tests.
const std::string kHome = "/home/player";

// One text for the parser and what must come of it. An empty expected means that no setting may be
// touched, and an empty messages that the parser must say nothing.
struct LineCase {
  const char* name;
  // A std::string, as one case has a NUL inside its text; the literal there ends in s so that the
  // bytes after the NUL count too.
  std::string text;
  Settings expected;
  std::vector<std::string> messages;  // each after "f.conf:"
};

// Starts from a default Settings and lets the case change only what its text should set, so that
// everything else is still expected at its default. A lambda passed here may capture nothing, or
// it would not convert to the plain function pointer.
Settings With(void (*set)(Settings&)) {
  Settings s;
  set(s);
  return s;
}

// What a setting becomes, and each kind of line that cannot be used: its
// message names the file and the line and says what was expected, and the
// setting keeps its default.
const LineCase kLineCases[] = {
    {"an empty file", "", {}, {}},
    {"comments and blank lines", "# a comment\n; another\n\n   \n", {}, {}},
    {"fullscreen", "fullscreen = yes\n", With([](Settings& s) { s.fullscreen = true; }), {}},
    {"fullscreen off", "fullscreen=off\n", With([](Settings& s) { s.fullscreen = false; }), {}},
    {"scale", "scale = 3\n", With([](Settings& s) { s.scale = 3; }), {}},
    {"scale at its ends", "scale = 1\nscale = 16\n", With([](Settings& s) { s.scale = 16; }), {}},
    {"scale auto", "Scale = AUTO\n", With([](Settings& s) { s.scale = 0; }), {}},
    {"mute", "mute = true\n", With([](Settings& s) { s.mute = true; }), {}},
    {"hold", "hold = no\n", With([](Settings& s) { s.hold = false; }), {}},
    {"presenter", "presenter = framebuffer\n",
     With([](Settings& s) { s.presenter = Options::Presenter::kFramebuffer; }), {}},
    {"screenshot-dir from home", "screenshot-dir = ~/shots\n",
     With([](Settings& s) { s.screenshot_dir = "/home/player/shots"; }), {}},
    {"screenshot-dir absolute", "screenshot-dir = /srv/pictures\n",
     With([](Settings& s) { s.screenshot_dir = "/srv/pictures"; }), {}},
    {"a byte-order mark and Windows line ends", "\xEF\xBB\xBFmute = yes\r\n\r\nscale = 2\r\n",
     With([](Settings& s) {
       // The three bytes of the mark stand right before "mute"; taken as part of the name they
       // would make it an unknown setting. The blank line in between holds a lone CR and has to
       // count as blank.
       s.mute = true;
       s.scale = 2;
     }),
     {}},
    {"a bad line of a file with Windows line ends is shown without its CR", "mute\r\nscale = 17\r\n",
     {},
     {"1: expected NAME = VALUE, a [section] or a comment, not 'mute'",
      "2: scale needs auto or a whole number from 1 to 16, not '17'"}},
    {"keys by SDL's names, in any case", "[keys]\nW = Up\nspace = up\nLeft Shift = Left\nKeypad 8 = Up\n",
     With([](Settings& s) {
       // Two keys may lead to the same PcKey, as W and Space do here. The rows are expected in the
       // order of the file's lines.
       s.bindings = {{SDL_SCANCODE_W, PcKey::kUp},
                     {SDL_SCANCODE_SPACE, PcKey::kUp},
                     {SDL_SCANCODE_LSHIFT, PcKey::kLeft},
                     {SDL_SCANCODE_KP_8, PcKey::kUp}};
     }),
     {}},
    {"the window's keys", "[KEYS]\nF12 = Picture\nF10 = fullscreen\nP = Pause\nM = Mute\n",
     With([](Settings& s) {
       // "Picture" is the file's word for kPrintScreen. The section's name and the game's keys are
       // matched in any case, as [KEYS] and "fullscreen" show.
       s.bindings = {{SDL_SCANCODE_F12, PcKey::kPrintScreen},
                     {SDL_SCANCODE_F10, PcKey::kFullscreen},
                     {SDL_SCANCODE_P, PcKey::kPause},
                     {SDL_SCANCODE_M, PcKey::kMute}};
     }),
     {}},
    {"a bad value between good lines", "mute = yes\nscale = 17\nfullscreen = yes\n",
     With([](Settings& s) {
       s.mute = true;
       s.fullscreen = true;
     }),
     {"2: scale needs auto or a whole number from 1 to 16, not '17'"}},
    {"bad values", "fullscreen = maybe\npresenter = gpu\nscreenshot-dir = shots\nhold =\n",
     {},
     {"1: fullscreen needs yes or no, not 'maybe'", "2: presenter needs auto, card or framebuffer, not 'gpu'",
      "3: screenshot-dir needs a folder, /... or ~/..., not 'shots'", "4: hold needs yes or no, not ''"}},
    {"an unknown setting", "fps = 30\n",
     {},
     {"1: unknown setting 'fps' (the settings are fullscreen, scale, mute, hold, presenter, screenshot-dir; "
      "keys go under [keys])"}},
    {"no NAME = VALUE", "mute\n[keys\n= Up\n",
     {},
     {"1: expected NAME = VALUE, a [section] or a comment, not 'mute'",
      "2: a section needs its closing ], as in [keys]", "3: expected a name before the ="}},
    {"an unknown section", "[window]\nmute = yes\n[keys]\nW = Up\n",
     With([](Settings& s) { s.bindings = {{SDL_SCANCODE_W, PcKey::kUp}}; }),
     {"2: unknown section [window] (settings go at the top of the file, keys under [keys])"}},
    {"a binding to an unknown key", "[keys]\nJump = Up\nW = Jump\nD = Right\n",
     With([](Settings& s) { s.bindings = {{SDL_SCANCODE_D, PcKey::kRight}}; }),
     {"2: no key is called 'Jump' (keys by the names SDL gives them: W, Space, F12, Left Shift, Keypad 8 ...)",
      "3: W = Jump: 'Jump' is no key of the game (" + platform::BindableKeyNames() + ")"}},
    {"an indented line", "mute = yes\n  scale = 2\n", With([](Settings& s) { s.mute = true; }),
     {"2: an indented line goes on with the value above it; write it without the spaces in front"}},
    {"a line too long and one with a NUL", "scale = 2" + std::string(300, ' ') + "\nmute = yes\0x\nhold = no\n"s,
     With([](Settings& s) { s.hold = false; }),
     {"1: the line is longer than 198 characters", "2: the line holds a NUL byte"}},
    // A key bound twice: the later line stands, and says so.
    {"a key bound twice", "[keys]\nW = Up\nA = Left\nw = Right\n",
     With([](Settings& s) {
       // The earlier row is not taken out: W is in the list twice, first as kUp and last as
       // kRight. So "stands" in the message holds only where the later of two rows for a key wins,
       // and the order of the list must be kept.
       s.bindings = {{SDL_SCANCODE_W, PcKey::kUp}, {SDL_SCANCODE_A, PcKey::kLeft}, {SDL_SCANCODE_W, PcKey::kRight}};
     }),
     {"4: w is bound already on line 2 (W = Up); this line's w = Right stands"}},
    // The file's own words in a message never move the terminal's cursor.
    {"control characters in names and values", "mute = \x1b[31m\n[keys]\n\x1b[2J = Up\nW = \x1b]0;x\a\n", {},
     {"1: mute needs yes or no, not '\\x1B[31m'",
      "3: no key is called '\\x1B[2J' (keys by the names SDL gives them: W, Space, F12, Left Shift, Keypad 8 ...)",
      "4: W = \\x1B]0;x\\x07: '\\x1B]0;x\\x07' is no key of the game (" + platform::BindableKeyNames() + ")"}},
    // A value in quotes is the text between them exactly, at any length.
    {"a value in quotes", "screenshot-dir = \"/srv/a ;b # c \"  ; a comment\n",
     With([](Settings& s) { s.screenshot_dir = "/srv/a ;b # c "; }), {}},
    {"quotes and backslashes in quotes", R"(screenshot-dir = "/srv/\"q\"\\x\y")" "\n",
     With([](Settings& s) { s.screenshot_dir = R"(/srv/"q"\x\y)"; }), {}},
    {"a long value in quotes", "screenshot-dir = \"/" + std::string(300, 'a') + "\"\r\n",
     With([](Settings& s) { s.screenshot_dir = "/" + std::string(300, 'a'); }), {}},
    {"a value in quotes without its closing quote, and one with more after it",
     "screenshot-dir = \"/srv\nmute = yes\nscale = \"2\" 3\n", With([](Settings& s) { s.mute = true; }),
     {"1: the value's opening \" has no closing \"", "3: only a comment may follow a value in quotes, not '3'"}},
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of LineCase.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class SettingsLines : public ::testing::TestWithParam<LineCase> {};

// Parses text in memory, with no file behind it; "f.conf" is only the name the messages carry. The
// fields are compared one by one, so a field added to Settings goes unchecked until it gets a line
// of its own here.
TEST_P(SettingsLines, EachLineSetsItsSettingOrIsNamedWithItsFileAndLine) {
  const LineCase& c = GetParam();
  std::vector<std::string> messages;
  const Settings got = app::ParseSettings(c.text, "f.conf", kHome, messages);
  EXPECT_EQ(got.fullscreen, c.expected.fullscreen);
  // An auto scale is expected as 0, which the "scale auto" case sets by hand.
  EXPECT_EQ(got.scale, c.expected.scale);
  EXPECT_EQ(got.mute, c.expected.mute);
  EXPECT_EQ(got.hold, c.expected.hold);
  EXPECT_EQ(got.presenter, c.expected.presenter);
  EXPECT_EQ(got.screenshot_dir, c.expected.screenshot_dir);
  EXPECT_EQ(got.bindings, c.expected.bindings);
  std::vector<std::string> expected;
  // No blank after the colon: the case's "2: scale needs ..." becomes "f.conf:2: scale needs ...".
  for (const std::string& m : c.messages) expected.push_back("f.conf:" + m);
  // Compares the whole list, so a message too many, one missing or two in the wrong order fails
  // the case.
  EXPECT_EQ(messages, expected);
}

// GoogleTest takes only letters, digits and underscores in a case's name, so every other character
// becomes an underscore: "scale at its ends" turns into "scale_at_its_ends". The results must
// differ, so two cases may not be told apart by punctuation alone.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsLines, ::testing::ValuesIn(kLineCases), [](const auto& info) {
  std::string name;
  // The cast matters for bytes above 127: as a negative char they would be outside what isalnum
  // accepts.
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// Runs the real option parser on the arguments alone and puts the program's name in front, where
// argv[0] belongs. A refusal fails the test but does not end it, since ASSERT cannot be used in a
// function that returns a value.
Options Parsed(std::vector<const char*> args) {
  args.insert(args.begin(), "lander");
  Options options;
  std::string error;
  EXPECT_TRUE(app::ParseOptions(static_cast<int>(args.size()), args.data(), options, error)) << error;
  return options;
}

TEST(SettingsOverOptions, TheCommandLineWinsAndTheFileSetsTheRest) {
  std::vector<std::string> messages;
  const Settings file = app::ParseSettings(
      "fullscreen = yes\nscale = 3\nmute = yes\nhold = no\npresenter = card\nscreenshot-dir = /srv/shots\n", "f.conf",
      kHome, messages);
  // Had a line been refused, its setting would be missing and the checks below would fail for the
  // wrong reason.
  ASSERT_TRUE(messages.empty());

  // With no arguments each of the file's six settings must arrive in the options.
  Options none = Parsed({});
  app::ApplySettings(file, none);
  EXPECT_TRUE(none.fullscreen);
  EXPECT_EQ(none.scale, 3);
  EXPECT_TRUE(none.mute);
  // The sense turns round between the two: "hold = no" in the file is no_hold = true in the
  // options.
  EXPECT_TRUE(none.no_hold);
  EXPECT_EQ(none.presenter, Options::Presenter::kCard);
  EXPECT_EQ(none.screenshot_dir, "/srv/shots");

  // Gives values in both spellings, after a blank and after an equals sign.
  Options given = Parsed({"--scale", "2", "--presenter=framebuffer", "--screenshot-dir", "here"});
  app::ApplySettings(file, given);
  EXPECT_EQ(given.scale, 2);
  EXPECT_EQ(given.presenter, Options::Presenter::kFramebuffer);
  // The relative folder is kept as typed, though the file itself accepts only /... or ~/... for
  // this setting.
  EXPECT_EQ(given.screenshot_dir, "here");
  // The command line named other settings but not this one, so the file's still gets through: the
  // two are merged setting by setting, not one chosen whole.
  EXPECT_TRUE(given.fullscreen);

  // A file that sets a switch off leaves the command line's on.
  const Settings off = app::ParseSettings("fullscreen = no\nmute = no\nhold = yes\n", "f.conf", kHome, messages);
  // For no_hold the file's "hold = yes" is the side that would switch it off.
  Options on = Parsed({"--fullscreen", "--mute", "--no-hold"});
  app::ApplySettings(off, on);
  EXPECT_TRUE(on.fullscreen);
  EXPECT_TRUE(on.mute);
  EXPECT_TRUE(on.no_hold);
}

TEST(SettingsOptions, ConfigNoConfigAndWriteConfig) {
  EXPECT_EQ(Parsed({"--config", "a.conf"}).config, "a.conf");
  EXPECT_TRUE(Parsed({"--no-config"}).no_config);
  EXPECT_EQ(Parsed({"--write-config"}).action, Options::kWriteConfig);
  // Each list is a pair of options that exclude each other. They go straight to ParseOptions,
  // since Parsed expects success, and so bring their own "lander".
  for (std::vector<const char*> args : {std::vector<const char*>{"lander", "--config", "a", "--no-config"},
                                        std::vector<const char*>{"lander", "--no-config", "--write-config"}}) {
    Options options;
    std::string error;
    EXPECT_FALSE(app::ParseOptions(static_cast<int>(args.size()), args.data(), options, error));
    EXPECT_NE(error.find("do not go together"), std::string::npos) << error;
  }
}

// The folder comes from the environment, as the player's session sets it.
std::string SettingsFileWith(const char* home, const char* xdg_config_home) {
  // A null value takes the variable away altogether, which is not the same as setting it to an
  // empty string.
  const auto set = [](const char* name, const char* value) {
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  };
  // A pointer from getenv may go stale once the variable is set again, so the old values are
  // copied before anything changes. Afterwards the pointers only tell whether there was a value to
  // put back.
  const char* old_home = std::getenv("HOME");
  const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string keep_home = old_home ? old_home : "", keep_xdg = old_xdg ? old_xdg : "";
  set("HOME", home);
  set("XDG_CONFIG_HOME", xdg_config_home);
  // Has to be called between the change and the putting back, as the variables hold the test's
  // values only there.
  std::string file = app::DefaultSettingsFile();
  set("HOME", old_home ? keep_home.c_str() : nullptr);
  set("XDG_CONFIG_HOME", old_xdg ? keep_xdg.c_str() : nullptr);
  return file;
}

TEST(SettingsFile, WhereItIs) {
  EXPECT_EQ(SettingsFileWith("/home/p", nullptr), "/home/p/.config/lander/lander.conf");
  // XDG_CONFIG_HOME takes the place of the whole "$HOME/.config", so no ".config" appears in the
  // result.
  EXPECT_EQ(SettingsFileWith("/home/p", "/xdg"), "/xdg/lander/lander.conf");
  // A relative XDG_CONFIG_HOME is no folder of the player's: it is passed over.
  EXPECT_EQ(SettingsFileWith("/home/p", "rel"), "/home/p/.config/lander/lander.conf");
  // And so is a relative HOME, alike: the user database tells the home folder.
  EXPECT_EQ(SettingsFileWith("rel", nullptr), SettingsFileWith(nullptr, nullptr));
  // An absolute XDG_CONFIG_HOME is enough by itself; the unusable HOME does not spoil it.
  EXPECT_EQ(SettingsFileWith("rel", "/xdg"), "/xdg/lander/lander.conf");
  // Without $HOME the user database tells the home folder.
  const std::string unset = SettingsFileWith(nullptr, nullptr);
  // The home folder in the user database differs between machines, so only the end of the path can
  // be checked. An empty path is accepted too.
  EXPECT_TRUE(unset.empty() || unset.ends_with("/.config/lander/lander.conf")) << unset;
}

// Holds the result of ReadSettingsFile together with the two things it fills in.
struct FileRead {
  bool read = false;
  Settings settings;
  std::vector<std::string> messages;
};

// must_exist decides only what a missing file means: with true it is an error with a message, with
// false it counts as read, without settings.
FileRead Read(const std::string& path, bool must_exist) {
  FileRead r;
  r.read = app::ReadSettingsFile(path, must_exist, kHome, r.settings, r.messages);
  return r;
}

// Files that are no settings file say so and give no settings, bounded
// in what they read; the player's own file missing says nothing.
TEST(SettingsFile, FilesThatAreNoneSayWhyAndGiveNoSettings) {
  testing_support::TempFolder folder("lander-settings");
  // The second line is bad on purpose: the file still counts as read, mute is kept and the fault
  // is only reported.
  const std::string good = folder.Write("good.conf", "mute = yes\nscale = x\n");
  FileRead ok = Read(good, true);
  EXPECT_TRUE(ok.read);
  EXPECT_EQ(ok.settings.mute, true);
  // Stops here if the count is wrong, since the next line takes the first message.
  ASSERT_EQ(ok.messages.size(), 1u);
  EXPECT_EQ(ok.messages[0], good + ":2: scale needs auto or a whole number from 1 to 16, not 'x'");

  const std::string missing = folder / "none.conf";
  FileRead quiet = Read(missing, false);
  // Nothing was there to read, yet the result is true: false is kept for a file that was refused.
  EXPECT_TRUE(quiet.read);
  EXPECT_TRUE(quiet.messages.empty());
  FileRead named = Read(missing, true);
  EXPECT_FALSE(named.read);
  EXPECT_EQ(named.messages, std::vector<std::string>{"settings file " + missing + ": no such file"});

  struct Case {
    const char* what;
    std::string path;
    // Without the "settings file PATH: " in front, which the loop below adds.
    std::string message;
  };
  // Goes 12 bytes over the limit, with a good setting at the very end. The file must be refused as
  // a whole, not cut at the limit.
  const std::string huge = folder.Write("huge.conf", std::string(app::kMaxSettingsBytes, '#') + "\nmute = yes\n");
  const std::string fifo = folder / "fifo.conf";
  // Nobody opens the writing end, so an ordinary blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Builds a file of exactly the largest size allowed, in comment lines of 64 bytes, as one long
  // line would break the limit on a line's length. With a limit of 65536, 11 bytes and 1023 such
  // lines make 65483; the last line adds 52 signs and a line end to fill the remaining 53.
  std::string fits_text = "mute = yes\n";
  while (fits_text.size() + 64 <= app::kMaxSettingsBytes) fits_text += "#" + std::string(62, '-') + "\n";
  fits_text += std::string(app::kMaxSettingsBytes - fits_text.size() - 1, '#') + "\n";
  const std::string just_fits = folder.Write("fits.conf", fits_text);
  const Case cases[] = {
      {"a folder", folder.path().string(), "it is a folder"},
      {"a huge file", huge, "it is larger than 64 KiB, which no settings file is"},
      // A pipe would keep the game waiting for its writer.
      {"a pipe", fifo, "it is not a plain file"},
      {"a device", "/dev/zero", "it is not a plain file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Unlike a missing file, these are there but unusable, so they are reported whether or not the
    // file had to exist.
    for (bool must_exist : {false, true}) {
      FileRead r = Read(c.path, must_exist);
      EXPECT_FALSE(r.read);
      EXPECT_FALSE(r.settings.mute.has_value());
      EXPECT_EQ(r.messages, std::vector<std::string>{"settings file " + c.path + ": " + c.message});
    }
  }
  FileRead fits = Read(just_fits, true);
  // The limit itself is still allowed; only a file above it is refused.
  EXPECT_TRUE(fits.read);
  EXPECT_EQ(fits.settings.mute, true);
  EXPECT_TRUE(fits.messages.empty());
}

TEST(SettingsFile, AnUnreadableFileSaysWhy) {
  testing_support::TempFolder folder("lander-settings");
  const std::string locked = folder.Write("locked.conf", "mute = yes\n");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  // The other user must be able to search the folder, so that the refusal comes from the file's
  // own mode.
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
  // Root reads any file: the reading is done by a user who may not.
  int pipe_fds[2];
  // The child's memory is its own, so what it was told comes back through this pipe and its
  // verdict as an exit status.
  ASSERT_EQ(pipe(pipe_fds), 0);
  // The user is changed in a child process only, since a process that has given up root cannot
  // take it back for the tests that follow.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    // The group goes first: after setuid the process would no longer have the right to change it.
    // Without root nothing is changed, as mode 0 already shuts out the file's owner. Status 3
    // means that the change of user failed.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    // Asked with must_exist false: a file that is there but locked must speak up all the same, and
    // not pass for a missing one.
    FileRead r = Read(locked, false);
    std::string said;
    for (const std::string& m : r.messages) said += m + "\n";
    if (write(pipe_fds[1], said.data(), said.size()) != static_cast<ssize_t>(said.size())) _exit(4);
    // _exit runs no destructors or exit handlers and flushes no buffers copied from the parent, so
    // the child leaves the test's own state alone. The mute test asks whether a value is set at
    // all, not whether it is true.
    _exit(r.read || r.settings.mute ? 1 : 0);
  }
  // The parent's copy of the writing end has to be closed, or the read below would never see the
  // end of the data.
  close(pipe_fds[1]);
  std::string said;
  char buf[512];
  // Reads until the child has closed its end, before waiting for it, so that the child cannot be
  // stuck on a full pipe.
  for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) said.append(buf, std::size_t(n));
  close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit status means something only if the child ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  // 0 is the refusal that is wanted, 1 a file that was read after all; 3 and 4 mean that the child
  // could not do its part.
  EXPECT_EQ(WEXITSTATUS(status), 0) << said;
  EXPECT_EQ(said, "settings file " + locked + ": cannot be read: Permission denied\n");
}

// --write-config's file, read back, gives the settings it was written from
// without a word, and is never written over anything.
TEST(SettingsFile, TheWrittenFileReadsBackToTheSameSettingsAndIsNeverWrittenOver) {
  testing_support::TempFolder folder("lander-settings");
  // Once with the defaults and once with every written setting given, so that a value left out of
  // the file shows in the second round.
  for (std::vector<const char*> args :
       {std::vector<const char*>{}, std::vector<const char*>{"--fullscreen", "--scale", "16", "--mute", "--no-hold",
                                                             "--presenter=card", "--screenshot-dir", "/srv/s"}}) {
    const Options options = Parsed(args);
    std::vector<std::string> messages;
    const Settings back = app::ParseSettings(app::SettingsText(options), "w.conf", kHome, messages);
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    // Starts again from the defaults, so that whatever matches the first options can only have
    // come through the file or be a default.
    Options applied = Parsed({});
    app::ApplySettings(back, applied);
    EXPECT_EQ(applied.fullscreen, options.fullscreen);
    EXPECT_EQ(applied.scale, options.scale);
    EXPECT_EQ(applied.mute, options.mute);
    EXPECT_EQ(applied.no_hold, options.no_hold);
    EXPECT_EQ(applied.presenter, options.presenter);
    EXPECT_EQ(applied.screenshot_dir, options.screenshot_dir);
    // The example keys are written as comments and must bind nothing until the player takes the
    // signs away.
    EXPECT_TRUE(back.bindings.empty());
  }
  // The example keys, once the comment signs are taken away, are good rows.
  std::string keys = app::SettingsText(Parsed({}));
  // Keeps the [keys] line itself, without which the rows below would be read as settings.
  keys = keys.substr(keys.find("[keys]"));
  std::string uncommented;
  for (std::size_t at = 0; at < keys.size();) {
    std::size_t end = keys.find('\n', at);
    std::string line = keys.substr(at, end - at);
    // "# W = Up": an example row, not the explanation above them.
    if (line.find(" = ") != std::string::npos && line.rfind("# ", 0) == 0 && line.size() < 20) line = line.substr(2);
    uncommented += line + "\n";
    at = end + 1;
  }
  std::vector<std::string> messages;
  // One binding for each example row, so this number has to follow the examples in SettingsText.
  EXPECT_EQ(app::ParseSettings(uncommented, "k.conf", kHome, messages).bindings.size(), 5u);
  EXPECT_TRUE(messages.empty()) << messages.front();

  // Neither "new" nor "new/lander" is there yet: the call has to make the folders as well as the
  // file.
  const std::string path = folder / "new/lander/lander.conf";
  std::string error;
  ASSERT_TRUE(app::WriteNewSettingsFile(path, "mute = yes\n", error)) << error;
  EXPECT_EQ(testing_support::Slurp(path), "mute = yes\n");
  EXPECT_FALSE(app::WriteNewSettingsFile(path, "mute = no\n", error));
  EXPECT_EQ(error, "cannot write " + path + ": a file of that name exists already; nothing was written");
  // The refusal must leave the first text whole, not emptied by an open that truncates.
  EXPECT_EQ(testing_support::Slurp(path), "mute = yes\n");
  // Nor over a link, even one that leads nowhere.
  const std::string link = folder / "link.conf";
  // fs::exists follows a link and would say that nothing is there, and a plain open for writing
  // would then create "nowhere" through it. The last check looks for exactly that file.
  fs::create_symlink(folder / "nowhere", link);
  EXPECT_FALSE(app::WriteNewSettingsFile(link, "mute = no\n", error));
  EXPECT_FALSE(fs::exists(folder / "nowhere"));
}

// Whatever folder --write-config is given, the file it writes reads back to
// that very folder and sets nothing else; one it cannot write so is refused.
TEST(SettingsFile, EveryWrittenFolderReadsBackAsItself) {
  struct Value {
    const char* what;
    std::string folder;
    // True unless a row says otherwise, so only the folders that must be refused name it.
    bool writable = true;
  };
  const Value values[] = {
      {"a blank and a semicolon", "/srv/shots ;x"},
      {"comment signs and an equals sign", "/srv/a ; b # c = d"},
      {"blanks at either end of a relative folder", "  shots  "},
      {"tabs", "/srv/a\tb\t"},
      {"quotes and backslashes", "/srv/\"q\"\\x\\"},
      {"backslashes alone, doubled and before a quote", "/srv/a\\b\\\\c\\\"d"},
      {"a long folder", "/" + std::string(250, 'f')},
      {"a very long folder", "/srv/" + std::string(4000, 'g')},
      {"a line end and a line of its own", "/srv/a\nfullscreen = yes\n[keys]\nReturn = Picture", false},
      {"a carriage return", "/srv/a\rb", false},
      {"an escape sequence", "/srv/\x1b[2Jx", false},
  };
  for (const Value& v : values) {
    SCOPED_TRACE(v.what);
    Options options = Parsed({});
    // Set directly, so that the folder reaches SettingsText without passing through the option
    // parser.
    options.screenshot_dir = v.folder;
    const std::string refused = app::UnwritableSetting(options);
    // A tab may be written, while a line end, a carriage return and an escape are refused. Written
    // as it is, a line end would let the rest of the folder's name be read as lines of the file.
    if (!v.writable) {
      EXPECT_EQ(refused, "--screenshot-dir '" + platform::ShownName(v.folder) +
                             "' holds a control character, which a settings file cannot hold; nothing was written");
      continue;
    }
    EXPECT_EQ(refused, "");
    std::vector<std::string> messages;
    const Settings back = app::ParseSettings(app::SettingsText(options), "w.conf", kHome, messages);
    EXPECT_TRUE(messages.empty()) << messages.front();
    // The file takes no relative folder, so one is written in full: "  shots  " comes back below
    // the current folder with its blanks kept.
    EXPECT_EQ(back.screenshot_dir, fs::absolute(v.folder).lexically_normal().string());
    // The defaults are written out too, so this is a "no" from the file and not an unset value;
    // nothing in a folder's name may turn it on.
    EXPECT_EQ(back.fullscreen, false);
    EXPECT_TRUE(back.bindings.empty());
  }
}

// A name that ends in a folder's part is refused before any folder is made.
TEST(SettingsFile, ANameOfAFolderIsRefusedBeforeAnythingIsMade) {
  testing_support::TempFolder folder("lander-settings");
  for (const std::string name : {"new/", "new/deeper//", "new/.", "new/.."}) {
    SCOPED_TRACE(name);
    // Joined as text, so that the slashes and dots at the end arrive exactly as listed.
    const std::string path = folder.path().string() + "/" + name;
    std::string error;
    EXPECT_FALSE(app::WriteNewSettingsFile(path, "mute = yes\n", error));
    EXPECT_EQ(error, "cannot write " + path + ": that names a folder, not a file; nothing was written");
    // "new" would be the first folder made on the way to any of these names, so its absence shows
    // that the refusal came first.
    EXPECT_FALSE(fs::exists(folder.path() / "new"));
  }
}

}  // namespace
