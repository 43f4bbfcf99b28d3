// The options' one table against the help: every option the game reads is in the help and the usage.
#include <gtest/gtest.h>

#include <string>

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
