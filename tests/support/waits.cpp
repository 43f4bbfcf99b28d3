// Waits for what a program shows: the note of how long each took.
#include "support/waits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace testing_support {

// The returned text is built for each wait, but the note on standard error and the log line are
// written only when the wait succeeded; a timeout is left to the caller's failure message.
std::string NoteWait(const std::source_location& where, WaitClock::duration took, WaitClock::duration deadline,
                     bool came) {
  const double seconds = std::chrono::duration<double>(took).count();
  const double of = std::chrono::duration<double>(deadline).count();
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string place = std::filesystem::path(where.file_name()).filename().string() + ":" +
                            std::to_string(where.line());
  // Outside a running test there is no test info, and the place alone names the wait.
  const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() + " " + place : place;
  char said[64];
  std::snprintf(said, sizeof said, "waited %.1f s of its %.0f s", seconds, of);
  if (came) {
    // With a deadline of 60 s, a wait of 31 s is noted and one of 30 s is not.
    if (seconds > of / 2) std::fprintf(stderr, "slow wait: %s: %s\n", name.c_str(), said);
    if (const char* log = std::getenv("LANDER_WAIT_LOG"); log && *log) {
      if (std::FILE* out = std::fopen(log, "a")) {
        std::fprintf(out, "%.3f\t%.0f\t%s\n", seconds, of, name.c_str());
        std::fclose(out);
      }
    }
  }
  return std::string(said) + " (" + place + ")";
}

}  // namespace testing_support
