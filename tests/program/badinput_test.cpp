// Tests of hostile and broken input: random and endless standard input, bad replay files, unwritable shots and key floods.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/input/keyboard.h"
#include "support/program.h"
#include "support/script.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::kReplayHead;
using testing_support::kToTheFarewell;
using testing_support::kToTheFlight;
using platform::KeyEvent;
using platform::Keyboard;

constexpr std::size_t kMiB = std::size_t{1} << 20;
// A run that takes longer than this is a hang: the child gets SIGALRM.
constexpr unsigned kHangSeconds = 300;
// How much more memory than a run that reads nothing a run may use. The game
// keeps no more than a line of 255 characters of what it reads, so a
// mebibyte of input that were held would show. The sanitizers keep freed
// memory aside for a while, so there the bound is only a sanity check.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMaxGrowthKiB = 32 * 1024;
#else
constexpr long kMaxGrowthKiB = 768;
#endif


std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

using Child = testing_support::ProgramResult;

class BadInputTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name, const std::string& bytes) { return folder_.Write(name, bytes); }

  // Runs the game in data/ with `args`; standard input is the file `input`,
  // or, when `piped` is set, `input` itself written down a pipe.
  Child Run(const std::vector<std::string>& args, const std::string& input = "/dev/null", bool piped = false) {
    testing_support::ProgramRun run;
    run.args = args;
    if (piped) {
      run.stdin_bytes = input;
    } else {
      run.stdin_path = input;
    }
    run.hang_seconds = kHangSeconds;
    return testing_support::RunProgram(run);
  }

  // The peak memory of a run that ends at its first ask.
  long BaselineRss() {
    Child c = Run({"--headless", "--replay", File("nothing.rep", kReplayHead + "0 end\n")});
    EXPECT_EQ(c.status, 0) << c.err;
    return c.max_rss_kib;
  }

  testing_support::TempFolder folder_{"lander-badinput"};
  const fs::path& dir_ = folder_.path();
};

// Whatever standard input holds, the game ends cleanly at its end (or at the
// error stop when a line is asked for past it), holding no more of it than a line.
TEST_F(BadInputTest, StandardInputOfNoiseOrOneHugeLineEndsCleanly) {
  struct Case {
    const char* what;
    std::string bytes;
    bool piped;
  };
  const Case cases[] = {
      {"a mebibyte of random bytes in a file", RandomBytes(kMiB, 1), false},
      {"a mebibyte of random bytes down a pipe", RandomBytes(kMiB, 2), true},
      {"one line of a mebibyte", std::string(kMiB - 1, 'x') + "\n", false},
      {"one unended line of a mebibyte down a pipe", std::string(kMiB, 'y'), true},
      {"half a million empty lines", [] {
         std::string s;
         for (std::size_t i = 0; i < kMiB / 2; ++i) s += "\r\n";
         return s;
       }(), false},
      {"a mebibyte of code 0", std::string(kMiB, '\0'), false},
  };
  const long baseline = BaselineRss();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Child r = c.piped ? Run({"--headless"}, c.bytes, true) : Run({"--headless"}, File("in.bin", c.bytes));
    // Ended by the end of the input (at a key wait, or at the error stop
    // when a line is asked for), or by the answers the noise happened to give.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(r.out.empty());

    EXPECT_LT(r.max_rss_kib, baseline + kMaxGrowthKiB) << "baseline " << baseline << " KiB";
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(r.max_rss_kib, 100 * 1024);
#endif
  }
}

// A broken replay is refused with its file and line before anything runs:
// nothing on standard output, and no record file started.
TEST_F(BadInputTest, BrokenReplaysAreRefusedWithFileAndLineAndStatus2) {
  std::string garbage = RandomBytes(kMiB, 3);
  garbage[0] = '\x01';
  struct Case {
    const char* what;
    std::string text;
    std::size_t line;
    std::string message;  // the whole message after "FILE:LINE: ", or its start when it ends in "..."
  };
  const Case cases[] = {
      {"an unknown event", kReplayHead + "0 key Up\n0 jump\n", 3, "unknown event \"jump\" (expected key, type, shot or end)"},
      {"an unknown key", kReplayHead + "0 key Warp\n", 2, "unknown key name \"Warp\"..."},
      {"a negative gap", kReplayHead + "# fine so far\n-5 key Up\n", 3,
       "the number of empty asks before the event must not be negative: -5"},
      {"a huge gap", kReplayHead + "1000000000000 key Up\n", 2,
       "the number of empty asks before the event 1000000000000 is too large (at most 1000000000)"},
      {"too many asks in all", kReplayHead + "999999999 key Up\n1 key Up\n", 3,
       "the replay runs too long: more than 1000000000 asks of the keyboard in all, gaps and keys together"},
      {"an unterminated text", kReplayHead + "0 type \"abc\n", 2, "unterminated quote"},
      {"an unterminated key", kReplayHead + "0 key \"\n", 2, "unterminated quote"},
      {"binary garbage after the header", kReplayHead + garbage, 2, "unexpected control byte 0x01: this is not a text file"},
      {"a picture instead of a replay", "\x89PNG\r\n\x1a\n" + garbage, 1, "not a replay file..."},
      {"code 0 in a line", kReplayHead + std::string("0 key Up\0\n", 10), 2, "unexpected control byte 0x00..."},
      {"one line of 10 MiB", kReplayHead + std::string(10 * kMiB, 'a'), 2, "line too long (more than 65536 characters)"},
  };
  const long baseline = BaselineRss();
  const std::string record = (dir_ / "record.rep").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = File("bad.rep", c.text);
    Child r = Run({"--headless", "--replay", path, "--record", record});
    EXPECT_EQ(r.status, 2);
    std::string want = path + ":" + std::to_string(c.line) + ": " + c.message;
    if (want.size() > 3 && want.substr(want.size() - 3) == "...") {
      want.resize(want.size() - 3);
      EXPECT_EQ(r.err.substr(0, want.size()), want) << r.err;
    } else {
      EXPECT_EQ(r.err, want + "\n");
    }
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(record)) << "the record was started";
    EXPECT_LT(r.max_rss_kib, baseline + kMaxGrowthKiB) << "baseline " << baseline << " KiB";
  }
}

// When the events run out the game ends at its next ask, wherever it waits.
TEST_F(BadInputTest, AReplayThatEndsInsideAWaitEndsTheGame) {
  struct Case {
    const char* what;
    std::string events;
  };
  const Case cases[] = {
      {"no events at all", ""},
      {"at the title, after a long gap", "100000 shot title.png\n"},
      {"at the menu's question", "0 key \" \"\n"},
      {"in the middle of a typed answer", "0 key \" \"\n0 type \"yy\"\n"},
      {"in the middle of the flight", kToTheFlight + "30 key Up\n"},
      {"long after every descent has crashed", kToTheFlight + "100000 key Esc\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string events = c.events;
    // Pictures go to the test's folder, not to data/.
    std::size_t at = events.find("shot ");
    if (at != std::string::npos) events.insert(at + 5, dir_.string() + "/");
    Child r = Run({"--headless", "--allow-shot-paths", "--replay", File("short.rep", kReplayHead + events)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_TRUE(fs::exists(dir_ / "title.png"));
}

// A picture that cannot be written is reported and the game goes on.
TEST_F(BadInputTest, AShotThatCannotBeWrittenIsReportedAndTheGameGoesOn) {
  std::string replay = kReplayHead + "0 shot /nonexistent-dir/title.png\n" + kToTheFarewell;
  Child r = Run({"--headless", "--allow-shot-paths", "--replay", File("s.rep", replay)});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "lander: cannot write picture /nonexistent-dir/title.png: No such file or directory\n");
  EXPECT_NE(r.out.find("Thank you for flying Lander."), std::string::npos) << r.out;
}

// Keys past 256 waiting are dropped, as a full PC keyboard buffer did.
TEST(KeyFlood, AHundredThousandKeysAtOnceKeepTheFirst256InOrder) {
  Keyboard kb;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < 100'000; ++i) {
      if (kb.Push(KeyEvent::Char(static_cast<unsigned char>(i % 251)))) ++accepted;
      ASSERT_LE(kb.Waiting(), Keyboard::kCapacity);
    }
    EXPECT_EQ(accepted, Keyboard::kCapacity);
    for (std::size_t i = 0; i < Keyboard::kCapacity; ++i) {
      ASSERT_EQ(kb.Take(), KeyEvent::Char(static_cast<unsigned char>(i % 251))) << i;
    }
    EXPECT_FALSE(kb.Take().has_value()) << "the dropped keys are gone";
  }
}

// A flood typed into the line editor: 256 keys wait, the line keeps 255 and
// rings for the one after, and a key that comes once the queue has room ends it.
TEST(KeyFlood, AFloodIntoTheLineEditorIsCutAtTheQueueAndTheLine) {
  testing_support::TestMachine tm;
  platform::Machine& m = tm.m();
  m.SetScreenMode(platform::Mode640x480);
  // The flood comes before the first ask, then the script gives Enter.
  struct Flood : platform::KeySource {
    testing_support::ScriptSource& script;
    bool flooded = false;
    explicit Flood(testing_support::ScriptSource& s) : script(s) {}
    void OnAsk(Keyboard& keyboard, platform::AskFor what) override {
      if (!flooded) {
        flooded = true;
        for (int i = 0; i < 100'000; ++i) keyboard.Push(KeyEvent::Char('a'));
      }
      script.OnAsk(keyboard, what);
    }
  } flood(tm.script());
  tm.UseSource(flood);
  tm.script().Key(KeyEvent::Char(13), static_cast<long>(Keyboard::kCapacity));
  m.Locate(2, 1);
  EXPECT_EQ(m.InputLine(), std::string(255, 'a'));
  std::string console = tm.ConsoleText();
  EXPECT_EQ(std::count(console.begin(), console.end(), '\a'), 1) << "one bell, for the 256th key";
  EXPECT_EQ(testing_support::KeyboardOf(m).asks(), Keyboard::kCapacity + 1);
  EXPECT_EQ(testing_support::KeyboardOf(m).Waiting(), 0u);
}

}  // namespace
