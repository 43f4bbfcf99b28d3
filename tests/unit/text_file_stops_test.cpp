// Tests of the title file's reader while a long stretch is read: its periodic check runs, and may end the program.
#include <gtest/gtest.h>

#include <string>

#include "platform/ends/errors.h"
#include "platform/files/text_file.h"
#include "support/files.h"

namespace {

using platform::TextFile;

TEST(TextFileWhileReading, TheCheckRunsEveryStretchWhateverTheLinesAndMayEndTheProgram) {
  testing_support::TempFolder dir("lander-textfile-stops");
  constexpr std::size_t kStretch = TextFile::kCheckEvery;
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"one line of ten stretches", std::string(10 * kStretch, 'x') + "\r\n"},
      {"ten stretches of code 0", std::string(10 * kStretch, '\0')},
      {"short lines", [] {
         std::string s;
         while (s.size() < 10 * kStretch) s += "a line\r\n";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Write("LOGO.DIZ", c.bytes);
    TextFile file;
    int checks = 0;
    file.SetWhileReading([&checks] { ++checks; });
    file.Open(path);
    while (!file.AtEnd()) file.ReadLine();
    EXPECT_GE(checks, 9);
    EXPECT_LE(checks, 21) << "a check a stretch, not a check a byte";

    // A stop inside the first long stretch ends the reading there.
    TextFile stopped;
    stopped.SetWhileReading([] { throw platform::ProgramExit{130}; });
    stopped.Open(path);
    try {
      while (!stopped.AtEnd()) stopped.ReadLine();
      ADD_FAILURE() << "read to the end";
    } catch (const platform::ProgramExit& e) {
      EXPECT_EQ(e.status, 130);
    }
  }
}

}  // namespace
