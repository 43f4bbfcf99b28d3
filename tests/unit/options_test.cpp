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

}  // namespace
