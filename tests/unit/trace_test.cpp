// Tests of the flight trace: the line format, key escapes, outcomes and a long run of random play.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "flight/flight.h"
#include "flight/steps.h"
#include "flight/trace.h"
#include "platform/ends/errors.h"
#include "support/script.h"

namespace {

using game::GameState;
using game::Screen;
using platform::KeyEvent;

// A trace written into memory (the memory file outlives the writer using it).
class MemoryTrace : private testing_support::MemoryFile {
 public:
  // The private base is built before the member, so file() already exists when the writer takes
  // it.
  MemoryTrace() : writer(file()) {}
  using MemoryFile::Text;
  // Splits the whole text written so far, afresh on each call. getline drops the newline and a
  // final newline adds no empty entry, so a trace of whole lines gives one element a frame.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::istringstream in(Text());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  flight::TraceWriter writer;
};

// The raw text of field `name` in a trace line: a number, or a string without its quotes.
std::string Field(const std::string& line, const std::string& name) {
  // The quotes and the colon are part of the search, so a name cannot match inside a longer one,
  // nor match a string value that happens to equal it.
  const std::string key = "\"" + name + "\":";
  const auto at = line.find(key);
  if (at == std::string::npos) return "?";
  auto from = at + key.size();
  if (line[from] == '"') {
    const auto end = line.find('"', from + 1);
    return line.substr(from + 1, end - from - 1);
  }
  const auto end = line.find_first_of(",}", from);
  return line.substr(from, end - from);
}
// A missing field gives "?", on which stoi throws, so the test fails instead of going on with a
// made-up number.
int IntField(const std::string& line, const std::string& name) { return std::stoi(Field(line, name)); }

class TraceTest : public ::testing::Test {
 protected:
  TraceTest() {
    // With no source, the keyboard holds only what a test pushes itself; the long run puts its own
    // pilot here.
    testing_support::KeyboardOf(m()).SetSource(nullptr);
    g.pad_x = 0;
    g.lives = 3;
    g.wins = 0;
  }
  platform::Machine& m() { return tm_.m(); }

  testing_support::TestMachine tm_;
  GameState g;
  MemoryTrace trace;
};

// Comparing the whole text fixes the order of the fields and the form of the numbers as well as
// the values. Nine digits show the float actually stored: 0.1f appears as 0.100000001.
TEST_F(TraceTest, TheFirstFrameOfARunHasTheseExactValues) {
  flight::NewRound(g, m(), &trace.writer);
  flight::FlightFrame(g, m(), &trace.writer);
  EXPECT_EQ(trace.Text(),
            "{\"frame\":1,\"descent\":1,\"key\":\"\",\"lives\":3,\"wins\":0,\"lander_x\":423,"
            "\"lander_y\":30.1000004,\"fall_speed\":0.100000001,\"thrust_timer\":-1,"
            "\"pad_x\":0.699999988,\"pad_dir\":0,\"credit_col\":-0.100000001,\"credit_dir\":1,"
            "\"outcome\":\"fly\"}\n");
  EXPECT_EQ(trace.writer.frames(), 1u);
}

TEST(TraceNumbers, FloatsAreWrittenAsPrintfsNineDigitGeneralForm) {
  // The values lie on both sides of the points where %g changes form: 0.000123456 stays in plain
  // digits while 2.5e-5 takes an exponent, and 123456789 (stored as 123456792) stays plain while
  // -4.8e9 does not. Negative zero must keep its sign, and 1e-40 is a subnormal.
  const float values[] = {30.1f,   0.1f,         -1.0f,   0.0f,         -0.0f,  610.4054f, -0.6999946f,
                          1e-8f,   2.5e-5f,      1e20f,   123456789.0f, 1e-40f, 301.2999878f, 10.0000019f,
                          65536.0f, 0.000123456f, -4.8e9f, 1.0f / 3.0f};
  MemoryTrace trace;
  for (float v : values) {
    GameState g;
    g.lander_y = v;
    // The negated value goes through a second field, so each number is tried with both signs.
    g.pad_x = -v;
    trace.writer.OnFrame(g, "fly");
    char want[64];
    std::snprintf(want, sizeof want, "%.9g", static_cast<double>(v));
    const std::string line = trace.Lines().back();
    EXPECT_EQ(Field(line, "lander_y"), want);
    std::snprintf(want, sizeof want, "%.9g", static_cast<double>(-v));
    EXPECT_EQ(Field(line, "pad_x"), want);
  }
}

TEST(TraceKeys, EscapedAsJsonStringsByteByByte) {
  struct Row {
    // These are std::string because a key may hold a zero byte; the rows with one give the length,
    // or the text would stop at the zero.
    std::string key, json;
  };
  const Row rows[] = {
      {"", ""},
      {std::string("\0H", 2), "\\u0000H"},
      {"\x1b", "\\u001b"},
      {"\r", "\\u000d"},
      {"\t", "\\u0009"},
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"a", "a"},
      {"\x7f", "\\u007f"},
      {"\xe9", "\\u00e9"},
      {std::string("\0\x85", 2), "\\u0000\\u0085"},
  };
  for (const Row& r : rows) EXPECT_EQ(flight::JsonEscape(r.key), r.json) << r.json;
}

TEST_F(TraceTest, EachWayOutOfAFrameHasItsOutcome) {
  struct Row {
    const char* outcome;
    std::string key;
    std::int16_t lives;
    float y;
    Screen next;
  };
  // The lander is over the middle of the cart in each row, so height separates the landing (300.5)
  // from the crash (305). The last row presses Esc with no lives left: the game over wins, yet the
  // key is still traced.
  const Row rows[] = {
      {"fly", std::string("\0M", 2), 3, 100, Screen::Flight},
      {"touchdown", "a", 3, 300.5f, Screen::NewRound},
      {"crash", "", 3, 305, Screen::NewRound},
      {"esc", "\x1b", 3, 100, Screen::Menu},
      {"gameover", "\x1b", 0, 100, Screen::GameOver},
  };
  // One writer serves all the rows, and each row makes one round of one frame, so the frame and
  // descent numbers both equal this count.
  std::uint64_t frame = 0;
  for (const Row& r : rows) {
    // The round is started first, so that nothing it sets can replace the row's values below.
    flight::NewRound(g, m(), &trace.writer);
    g.lives = r.lives;
    g.lander_x = 320;
    g.lander_y = r.y;
    g.fall_speed = 0.5f;
    g.thrust_timer = 45;
    g.pad_x = 300;
    g.pad_dir = 0;
    if (!r.key.empty()) testing_support::KeyboardOf(m()).Push(KeyEvent::Text(r.key));
    // The space is queued behind the row's own key, and the trace must still name "a" as the
    // frame's key.
    if (std::string(r.outcome) == "touchdown") testing_support::KeyboardOf(m()).Push(KeyEvent::Char(' '));  // its key wait
    EXPECT_EQ(flight::FlightFrame(g, m(), &trace.writer), r.next) << r.outcome;
    while (testing_support::KeyboardOf(m()).Waiting() > 0) testing_support::KeyboardOf(m()).Take();
    ++frame;
    const std::string last = trace.Lines().back();
    EXPECT_EQ(Field(last, "outcome"), r.outcome);
    EXPECT_EQ(IntField(last, "frame"), static_cast<int>(frame));
    EXPECT_EQ(IntField(last, "descent"), static_cast<int>(frame));
    EXPECT_EQ(Field(last, "key"), flight::JsonEscape(r.key));
    // Values at the end of the frame, after the landing or the crash.
    const std::string outcome = r.outcome;
    if (outcome == "touchdown") {
      EXPECT_EQ(IntField(last, "wins"), 1);
    } else if (outcome == "crash") {
      EXPECT_EQ(IntField(last, "lives"), 2);
    } else if (outcome == "fly") {
      // The key is the right arrow, which moves the lander 5 columns: 320 becomes 325.
      EXPECT_EQ(IntField(last, "lander_x"), 325);
    }
    // The landing raised wins to 1; the next row starts from 0 again. Lives are set anew at the
    // top of the loop.
    g.wins = 0;
  }
}

TEST_F(TraceTest, EveryLineIsOnItsWayOutAsSoonAsTheFrameEnds) {
  std::FILE* out = std::tmpfile();
  {
    // The line is read while this writer is alive and the file still open, so neither the writer's
    // end nor fclose can be what put it there.
    flight::TraceWriter writer(out);
    flight::NewRound(g, m(), &writer);
    flight::FlightFrame(g, m(), &writer);
    // Read through a second descriptor: the line is already in the file.
    std::FILE* again = std::fopen(("/proc/self/fd/" + std::to_string(fileno(out))).c_str(), "r");
    ASSERT_NE(again, nullptr);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, again), nullptr);
    EXPECT_EQ(Field(line, "outcome"), "fly");
    std::fclose(again);
  }
  std::fclose(out);
}

// Keys for a long run: mostly a clumsy pilot steering for the cart and
// braking near the ground, sometimes any key at all, now and then Esc.
class RandomPilot : public platform::KeySource {
 public:
  RandomPilot(const GameState& g, std::uint32_t seed) : g_(g), rng_(seed) {}
  void OnAsk(platform::Keyboard& keyboard, platform::AskFor) override {
    // Out of 1000 draws, 2 give Esc, 318 go to steering, 100 to any key and the other 580 to no
    // key.
    const int r = static_cast<int>(rng_() % 1000);
    if (r < 2) {
      keyboard.Push(KeyEvent::Char(27));
    } else if (r < 320) {
      // Steering leaves a gap of 8 either side of the middle: with pad_x at 300 the middle is 320,
      // so the pilot goes right below 312 and left above 328. Braking is considered only inside
      // that gap.
      const float centre = g_.pad_x + 20;
      if (g_.lander_x < centre - 8) keyboard.Push(KeyEvent::Ext('M'));
      else if (g_.lander_x > centre + 8) keyboard.Push(KeyEvent::Ext('K'));
      else if (g_.fall_speed > 0.6f && g_.lander_y > 150) keyboard.Push(KeyEvent::Ext('H'));
    } else if (r < 420) {
      static const KeyEvent any[] = {KeyEvent::Ext('H'), KeyEvent::Ext('K'), KeyEvent::Ext('M'),
                                     KeyEvent::Ext('P'), KeyEvent::Char('h'), KeyEvent::Char(0),
                                     KeyEvent{KeyEvent::kNoText, ""}};
      keyboard.Push(any[rng_() % std::size(any)]);
    }
  }

 private:
  // A reference, so each key is chosen from the state of the frame being played.
  const GameState& g_;
  // The standard fixes this generator's output for a seed, and plain remainders are used on it, so
  // the draws are the same with any library.
  std::mt19937 rng_;
};

TEST_F(TraceTest, ALongRunOfRandomPlayEndsEveryDescentOneWay) {
  RandomPilot pilot(g, 20240611u);
  testing_support::KeyboardOf(m()).SetSource(&pilot);
  std::vector<int> game_starts;  // first descent of each game
  Screen next = Screen::NewRound;
  game_starts.push_back(1);
  // The loop stops as soon as round 400 has been started, before it has a frame, so that last
  // descent may have no line in the trace.
  for (long step = 0; step < 200000 && trace.writer.descents() < 400; ++step) {
    switch (next) {
      case Screen::NewRound: next = flight::NewRound(g, m(), &trace.writer); break;
      case Screen::Flight: next = flight::FlightFrame(g, m(), &trace.writer); break;
      case Screen::Menu:
      case Screen::GameOver:
        ASSERT_EQ(testing_support::ScreenOf(m()).mode, next == Screen::Menu ? platform::Mode640x480 : platform::Mode640x350);
        g.pad_x = 0;
        g.lives = 3;
        g.wins = 0;
        // The next NewRound opens the new game: after 7 descents it starts at descent 8.
        game_starts.push_back(static_cast<int>(trace.writer.descents()) + 1);
        next = Screen::NewRound;
        break;
      default: FAIL() << "the flight left to an unexpected screen";
    }
  }
  const std::vector<std::string> lines = trace.Lines();
  ASSERT_EQ(lines.size(), trace.writer.frames());
  ASSERT_GT(trace.writer.descents(), 100u);

  int touchdowns = 0, crashes = 0, escs = 0, gameovers = 0;
  std::string previous_end = "crash";
  // These hold the values of the line before. Descent 0 makes the very first line count as the
  // start of a descent.
  int lives = 3, wins = 0, descent = 0;
  std::size_t game = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    ASSERT_EQ(IntField(l, "frame"), static_cast<int>(i + 1));
    const int d = IntField(l, "descent");
    const bool first_of_descent = d != descent;
    ASSERT_TRUE(d == descent || d == descent + 1) << l;
    if (first_of_descent) {
      ASSERT_TRUE(i == 0 || Field(lines[i - 1], "outcome") != "fly") << "descent " << descent << " ended flying";
      // A new game is the one place where lives may go up and wins may go down, so the expected
      // values restart here, before the comparisons below.
      if (game + 1 < game_starts.size() && d == game_starts[game + 1]) {
        ++game;
        lives = 3;
        wins = 0;
      }
    }
    descent = d;
    const std::string outcome = Field(l, "outcome");
    const int l_lives = IntField(l, "lives"), l_wins = IntField(l, "wins");
    ASSERT_GE(l_lives, 0) << l;
    ASSERT_LE(l_lives, 3) << l;
    ASSERT_GE(l_wins, wins) << "wins only grow within a game: " << l;
    if (outcome == "fly") {
      ASSERT_EQ(l_lives, lives);
      ASSERT_EQ(l_wins, wins);
    } else if (outcome == "touchdown") {
      ++touchdowns;
      ASSERT_EQ(l_wins, wins + 1) << l;
      ASSERT_EQ(l_lives, lives);
    } else if (outcome == "crash") {
      ++crashes;
      ASSERT_EQ(l_lives, lives - 1) << l;
      ASSERT_EQ(l_wins, wins);
    } else if (outcome == "esc") {
      ++escs;
      ASSERT_EQ(l_lives, lives);
    } else if (outcome == "gameover") {
      ++gameovers;
      // The crash that takes the last life still leads to a new round; the game over comes in that
      // round's first frame, with lives already at 0.
      ASSERT_TRUE(first_of_descent) << "the game ends in the first frame after the last crash";
      ASSERT_EQ(previous_end, "crash");
      ASSERT_EQ(l_lives, 0);
    } else {
      FAIL() << "unknown outcome in " << l;
    }
    // Flying frames are skipped, so this keeps how the last finished descent ended.
    if (outcome != "fly") previous_end = outcome;
    ASSERT_TRUE(outcome != "gameover" || l_lives == 0);
    ASSERT_TRUE(l_lives > 0 || outcome == "crash" || outcome == "gameover") << l;
    lives = l_lives;
    wins = l_wins;
  }
  // The run met every way out, many times.
  EXPECT_GT(touchdowns, 5);
  EXPECT_GT(crashes, 5);
  EXPECT_GT(escs, 2);
  EXPECT_GT(gameovers, 2);
}

}  // namespace
