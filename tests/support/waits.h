// Waits for what a program shows: a deadline that is a safety net, never a measure, and a note of how long each took.
#pragma once

#include <chrono>
#include <source_location>
#include <string>
#include <thread>

namespace testing_support {

using WaitClock = std::chrono::steady_clock;

// How long a window test waits at most for what the game shows (a picture,
// a title, a file, a line from a child): many times what a busy two-core
// machine needs, so that only a program that never shows it fails.
inline constexpr std::chrono::milliseconds kPatience{60000};

// Notes a wait that ended after `took`, with or without what it waited for
// (`came`): written to the file LANDER_WAIT_LOG names, when set, for
// tools/soak-tests' slowest wait, and said on standard error when it took
// more than half its deadline. Returns what a failure message should say of
// it: "waited 60.0 s of its 60 s (game_test.cpp:312)".
std::string NoteWait(const std::source_location& where, WaitClock::duration took, WaitClock::duration deadline,
                     bool came);

// Asks `done` every few milliseconds until it holds, `going` turns false
// (the program ended) or `deadline` has passed; true when `done` held.
// `waited` gets what NoteWait says of the wait.
template <typename Done, typename Going>
bool WaitUntil(Done&& done, Going&& going, std::chrono::milliseconds deadline, std::string& waited,
               const std::source_location& where) {
  const auto start = WaitClock::now();
  const auto end = start + deadline;
  bool came = false;
  while (!came && WaitClock::now() < end && going()) {
    came = done();
    if (!came) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!came) came = done();
  waited = NoteWait(where, WaitClock::now() - start, deadline, came);
  return came;
}

}  // namespace testing_support
