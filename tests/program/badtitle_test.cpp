// Tests of the title screen with hostile title files: binary, huge, endless, overlong, and not a file at all.
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "platform/values/texts_and_numbers.h"
#include "support/screens_check.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

std::string RandomBytes(std::size_t n, bool all_codes) {
  std::mt19937 gen(1234);
  std::string s;
  s.reserve(n);
  while (s.size() < n) {
    const char c = static_cast<char>(gen() & 0xFF);
    if (!all_codes && (c == '\r' || c == '\x1a')) continue;
    s += c;
  }
  return s;
}

// A line of n characters that are not all alike, so a cut shows where it falls.
std::string LongLine(std::size_t n) {
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

void Write(const fs::path& p, const std::string& content) {
  std::ofstream(p, std::ios::binary) << content;
}

struct BadTitle {
  const char* name;
  // Puts something named LOGO.DIZ into the folder; false when the case
  // cannot be made here (a file nobody may read, for the superuser).
  std::function<bool(const fs::path& dir)> make;
  std::optional<int> error;   // the run-time error that stops the title, if any
  const char* message;        // the error stop's message, on the console
  // What the title made of the file when it stops at its key wait.
  std::function<void(const game::GameState& g)> check;
};

void Lines(const fs::path& dir, int count) {
  std::string s;
  for (int k = 1; k <= count; ++k) s += "Line " + std::to_string(k) + "\r\n";
  Write(dir / "LOGO.DIZ", s);
}

// Drops code 0, which the reader drops too.
std::string WithoutZeros(std::string s) {
  std::erase(s, '\0');
  return s;
}

const BadTitle kCases[] = {
    {"RandomBytesOfAllCodes",
     [](const fs::path& d) { Write(d / "LOGO.DIZ", RandomBytes(1 << 16, true)); return true; },
     std::nullopt, nullptr, nullptr},  // what it holds decides: a few lines, or error 5 after 20
    {"RandomBytesAsOneLine",
     [](const fs::path& d) { Write(d / "LOGO.DIZ", RandomBytes(1 << 16, false)); return true; },
     std::nullopt, nullptr,
     [](const game::GameState& g) {
       EXPECT_EQ(g.logo_line, WithoutZeros(RandomBytes(1 << 16, false)).substr(0, platform::kMaxText));
     }},
    {"TenMebibyteLine",
     [](const fs::path& d) { Write(d / "LOGO.DIZ", LongLine(10 << 20)); return true; },
     std::nullopt, nullptr,
     [](const game::GameState& g) { EXPECT_EQ(g.logo_line, LongLine(platform::kMaxText)); }},
    {"LineAtTheTextLimit",
     [](const fs::path& d) { Write(d / "LOGO.DIZ", LongLine(32767) + "\r\n"); return true; },
     std::nullopt, nullptr,
     [](const game::GameState& g) { EXPECT_EQ(g.logo_line, LongLine(32767)); }},
    {"LineOneOverTheTextLimit",
     [](const fs::path& d) { Write(d / "LOGO.DIZ", LongLine(32768)); return true; },
     std::nullopt, nullptr,
     [](const game::GameState& g) { EXPECT_EQ(g.logo_line, LongLine(32767)); }},
    {"LineAfterAnOverlongOneIsWhole",
     [](const fs::path& d) { Write(d / "LOGO.DIZ", LongLine(40000) + "\r\nEND\r\n"); return true; },
     std::nullopt, nullptr, [](const game::GameState& g) { EXPECT_EQ(g.logo_line, "END"); }},
    {"HundredThousandLines",
     [](const fs::path& d) { Lines(d, 100000); return true; },
     platform::kIllegalFunctionCall, "Illegal function call",
     [](const game::GameState& g) {
       // The 21st line stops at its Locate: counted, never read.
       EXPECT_EQ(g.lives, 21);
       EXPECT_EQ(g.logo_line, "Line 20");
     }},
    {"Directory",
     [](const fs::path& d) { return fs::create_directory(d / "LOGO.DIZ"); },
     75, "LOGO.DIZ is a directory", nullptr},
    {"DanglingLink",
     [](const fs::path& d) { fs::create_symlink(d / "gone" / "LOGO.TXT", d / "LOGO.DIZ"); return true; },
     platform::kFileNotFound, "File not found", nullptr},
    {"LinkToItself",
     [](const fs::path& d) { fs::create_symlink("LOGO.DIZ", d / "LOGO.DIZ"); return true; },
     75, "LOGO.DIZ cannot be opened: ", nullptr},
    {"FifoWithoutWriter",
     [](const fs::path& d) { return mkfifo((d / "LOGO.DIZ").c_str(), 0600) == 0; },
     75, "LOGO.DIZ is not a regular file", nullptr},
    {"Unreadable",
     [](const fs::path& d) {
       Lines(d, 3);
       fs::permissions(d / "LOGO.DIZ", fs::perms::none);
       return access((d / "LOGO.DIZ").c_str(), R_OK) != 0;  // the superuser reads it anyway
     },
     70, "LOGO.DIZ cannot be read: permission denied", nullptr},
};

// Test names print the case's name, not the bytes of its struct.
void PrintTo(const BadTitle& c, std::ostream* os) { *os << c.name; }

class BadTitleTest : public ::testing::TestWithParam<BadTitle> {
 protected:
  void SetUp() override {
    // A title that hangs fails here, not at the suite's time limit.
    alarm(60);
  }
  void TearDown() override {
    alarm(0);
    std::error_code ec;
    fs::permissions(dir_ / "LOGO.DIZ", fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                    ec);
  }
  testing_support::WorkingFolder folder_{"lander-badtitle"};
  const fs::path& dir_ = folder_.path();
};

// With a player at the keyboard and the screen (nothing redirected), and
// with both ends redirected: the error stop waits for a key only for the player.
TEST_P(BadTitleTest, EndsInTheDefinedWay) {
  const BadTitle& c = GetParam();
  if (!c.make(dir_)) GTEST_SKIP() << "this case cannot be made here";
  for (const bool player : {true, false}) {
    SCOPED_TRACE(player ? "a player at the keyboard" : "redirected");
    game::GameState g;
    testing_support::TestMachine tm(!player, !player);
    tm.script().Char(' ');  // ends the title's wait, or the error stop's
    const screens_check::Outcome out = screens_check::RunGame(g, tm);
    EXPECT_EQ(out.status, 0);
    EXPECT_FALSE(tm.m().FileIsOpen());
    const std::string console = tm.ConsoleText();
    if (!c.message && !c.check) {
      // Only what the file holds decides between a title and its 21st line.
      ASSERT_TRUE(!out.error || *out.error == platform::kIllegalFunctionCall) << *out.error;
    } else {
      EXPECT_EQ(out.error, c.error);
    }
    if (out.error) {
      const std::string message = c.message ? c.message : platform::ErrorMessage(*out.error);
      EXPECT_NE(console.find("\n" + message), std::string::npos) << console;
      EXPECT_NE(console.find(" in module LANDER   at address "), std::string::npos) << console;
      EXPECT_EQ(console.find("Hit any key to return to system") != std::string::npos, player) << console;
    } else {
      // The title reached its key wait: the counter is back at 0.
      EXPECT_EQ(testing_support::ScreenOf(tm.m()).mode, platform::Mode640x480);
      if (c.check) {
        EXPECT_EQ(g.lives, 0);
      }
    }
    if (c.check) c.check(g);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadTitleTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadTitle>& info) { return info.param.name; });

}  // namespace
