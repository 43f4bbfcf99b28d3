// The options' one table against the help: every option the game reads is in the help and the usage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace {

TEST(Options, EveryOptionOfTheTableIsInTheHelpAndTheUsage) {
  const std::string help = app::HelpText();
  const std::string usage = app::UsageText();
  ASSERT_GE(app::OptionNames().size(), 15u);
  for (const std::string& name : app::OptionNames()) {
    SCOPED_TRACE(name);
    EXPECT_NE(help.find(" " + name), std::string::npos);
    EXPECT_NE(usage.find(name), std::string::npos);
    // The table's name is what the parser takes (a value may be missing).
    app::Options options;
    std::string error;
    const char* argv[] = {"lander", name.c_str()};
    app::ParseOptions(2, argv, options, error);
    EXPECT_EQ(error.find("unknown"), std::string::npos) << error;
  }
}

bool Parses(std::vector<const char*> args, app::Options& options, std::string& error) {
  args.insert(args.begin(), "lander");
  return app::ParseOptions(static_cast<int>(args.size()), args.data(), options, error);
}

// Every number inside a range is taken, its ends too, and one past them is not.
TEST(Options, NumbersAreTakenAcrossTheirWholeRange) {
  struct Number {
    const char* option;
    const char* value;
    bool taken;
  };
  const Number numbers[] = {
      {"--scale", "1", true},  {"--scale", "9", true},   {"--scale", "16", true},  {"--scale", "17", false},
      {"--fps", "10", true},   {"--fps", "90", true},    {"--fps", "240", true},   {"--fps", "241", false},
      {"--fps", "9", false},   {"--scale", "0", false},
  };
  for (const Number& n : numbers) {
    SCOPED_TRACE(std::string(n.option) + " " + n.value);
    app::Options options;
    std::string error;
    EXPECT_EQ(Parses({n.option, n.value}, options, error), n.taken) << error;
    if (!n.taken) continue;
    EXPECT_EQ(std::string(n.option) == "--scale" ? options.scale : options.fps, std::stoi(n.value));
  }
}

// Two options that do not go together: the refusal names both.
TEST(Options, TheRefusalOfTwoOptionsNamesBoth) {
  struct Pair {
    std::vector<const char*> args;
    const char* first;
    const char* second;
  };
  const Pair pairs[] = {
      {{"--config", "a.conf", "--no-config"}, "--config", "--no-config"},
      {{"--no-config", "--config", "a.conf"}, "--config", "--no-config"},
      {{"--no-config", "--write-config"}, "--write-config", "--no-config"},
      {{"--timedemo", "--replay", "r.replay"}, "--timedemo", "--headless"},
      {{"--timedemo", "--headless"}, "--timedemo", "--replay"},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::string(p.first) + " " + p.second);
    app::Options options;
    std::string error;
    EXPECT_FALSE(Parses(p.args, options, error));
    EXPECT_NE(error.find(p.first), std::string::npos) << error;
    EXPECT_NE(error.find(p.second), std::string::npos) << error;
  }
}

// The forms of the command line, each with what it gives: a long option by
// any shortening only one option starts with, its value after '=' or as the
// next argument whatever that looks like, -h alone or in a cluster, "--"
// ending the options; and the message of each way to get it wrong.
TEST(Options, TheCommandLinesFormsAndTheirMessages) {
  struct Case {
    std::vector<const char*> args;
    std::string error;    // empty: taken
    std::string replay;   // when taken
  };
  const std::string all =
      "--help, --version, --headless, --timedemo, --replay, --record, --trace, --resume, --fps, --fullscreen, "
      "--scale, --mute, --no-hold, --presenter, --screenshot-dir, --allow-shot-paths, --config, --no-config, "
      "--write-config";
  const Case cases[] = {
      {{"--rep", "r.replay"}, "", "r.replay"},
      {{"--rep=r.replay"}, "", "r.replay"},
      {{"--replay", "--"}, "", "--"},
      {{"--no-c"}, "", ""},
      {{"-hx"}, "", ""},
      {{"-h", "--bogus"}, "", ""},
      {{"--replay="}, "option --replay needs a value", ""},
      {{"--replay"}, "option --replay needs a value", ""},
      {{"--scale", ""}, "option --scale needs a value", ""},
      {{"--scale", "--fps"}, "--scale needs a whole number from 1 to 16, not '--fps'", ""},
      {{"--re", "x"}, "option '--re' is ambiguous: it could be --replay, --record, --resume", ""},
      {{"--no"}, "option '--no' is ambiguous: it could be --no-hold, --no-config", ""},
      {{"--=x"}, "option '--=x' is ambiguous: it could be " + all, ""},
      {{"--fullscreen=1"}, "option --fullscreen takes no value", ""},
      {{"---x"}, "unknown option '---x'", ""},
      {{"--bogus=1"}, "unknown option '--bogus'", ""},
      {{"-x"}, "unknown option '-x'", ""},
      {{"-"}, "unexpected argument '-' (the game takes options only)", ""},
      {{"a"}, "unexpected argument 'a' (the game takes options only)", ""},
      {{"--", "--mute"}, "unexpected argument '--mute'", ""},
      {{"--mute", "--mute"}, "option --mute is given more than once", ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char* a : c.args) shown += std::string(" ") + a;
    SCOPED_TRACE(shown);
    app::Options options;
    std::string error;
    EXPECT_EQ(Parses(c.args, options, error), c.error.empty());
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(options.replay, c.replay);
    }
  }
  // A second reading starts afresh.
  app::Options options;
  std::string error;
  ASSERT_TRUE(Parses({"--mute"}, options, error));
  EXPECT_TRUE(Parses({"--mute"}, options, error)) << error;
}

// The help is the same text on every system, with the system's own words
// filled in from its table: none is left out, and every line still fits a
// console of 80 columns.
TEST(Options, TheHelpHasEveryWordOfItsSystemAndFitsEightyColumns) {
  const std::string help = app::HelpText();
  EXPECT_EQ(help.find('{'), std::string::npos) << help;
  EXPECT_EQ(help.find('}'), std::string::npos) << help;
  std::size_t at = 0;
  while (at < help.size()) {
    const std::size_t end = help.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "the help ends with a line end";
    EXPECT_LE(end - at, 80u) << help.substr(at, end - at);
    at = end + 1;
  }
#ifdef _WIN32
  for (const char* linux_word : {"XDG", "~/", ".config", "user-dirs", "SIGHUP", "/Lander"})
    EXPECT_EQ(help.find(linux_word), std::string::npos) << linux_word;
  EXPECT_NE(help.find("%APPDATA%\\Lander\\lander.conf"), std::string::npos);
#endif
}

}  // namespace
