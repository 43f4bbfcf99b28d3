// Tests of what the program says about itself: the version and licence text, and help or version written where nothing fits.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"

namespace {

using testing_support::ProgramRun;
using testing_support::RunProgram;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(AboutTest, VersionInTheUsualForm) {
  ProgramRun run;
  run.args = {"--version"};
  const auto result = RunProgram(run);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const auto lines = Lines(result.out);
  ASSERT_GE(lines.size(), 5u) << result.out;
  EXPECT_EQ(lines[0], "lander 1.0.0");
  EXPECT_EQ(lines[1].rfind("Copyright (C) ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("License GPLv2+: GNU GPL version 2 or later", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "This is free software: you are free to change and redistribute it.");
  EXPECT_EQ(lines[4], "There is NO WARRANTY, to the extent permitted by law.");
  // The fonts the glyphs come from, and their terms.
  EXPECT_NE(result.out.find("default8x16"), std::string::npos);
  EXPECT_NE(result.out.find("public domain"), std::string::npos);
}

TEST(AboutTest, HelpOrVersionOnAFullDeviceFails) {
  for (const char* option : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(option);
    // Through a shell, so the test never reads back from /dev/full (which
    // reads as endless zeros).
    ProgramRun run;
    run.program = "/bin/sh";
    run.args = {"-c", "exec \"$0\" \"$1\" >/dev/full", LANDER_BINARY, option};
    const auto result = RunProgram(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "lander: cannot write to standard output: No space left on device\n");
  }
}

}  // namespace
