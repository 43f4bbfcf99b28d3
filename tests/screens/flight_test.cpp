// Tests of the flight: gravity and thrust, keys, ceiling, cart, credit, touchdown and crash rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "flight/flight.h"
#include "flight/steps.h"
#include "platform/ends/errors.h"
#include "support/script.h"

namespace {

using game::GameState;
using game::Screen;
using platform::KeyEvent;

using testing_support::QueueGuard;

class FlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::KeyboardOf(m()).SetSource(&guard_);
    // A game as the story screen starts it.
    g.pad_x = 0;
    g.lives = 3;
    g.wins = 0;
    flight::NewRound(g, m(), nullptr);
  }
  platform::Machine& m() { return tm_.m(); }
  void Push(const std::string& key) { testing_support::KeyboardOf(m()).Push(KeyEvent::Text(key)); }
  Screen Frame(const std::string& key = "") {
    if (!key.empty()) Push(key);
    return flight::FlightFrame(g, m(), nullptr);
  }

  testing_support::TestMachine tm_;
  QueueGuard guard_;
  GameState g;
};

// Speeds from rest under steady gravity, frame by frame.
TEST_F(FlightTest, GravityFromRestCrossesOneAtTheTenthFrameAndJumpsToTheCap) {
  struct Row {
    int frame;
    float speed;
  };
  const Row rows[] = {{1, 0.1f}, {9, 0.9000001f}, {10, 1.0000001f}, {17, 1.7000003f}, {18, 2.0f}, {60, 2.0f}};
  std::vector<float> speeds;
  for (int n = 1; n <= 60; ++n) {
    ASSERT_EQ(Frame(), Screen::Flight) << "frame " << n;
    speeds.push_back(g.fall_speed);
  }
  for (const Row& r : rows) EXPECT_EQ(speeds[r.frame - 1], r.speed) << "frame " << r.frame;
  EXPECT_LT(speeds[8], 1.0f);
  EXPECT_GE(speeds[9], 1.0f);
  // The cap takes about 1.7 straight to 2: no frame ever shows 1.8 or 1.9.
  for (float s : speeds) EXPECT_FALSE(s > 1.7000003f && s < 2.0f) << s;
}

TEST_F(FlightTest, UnaidedFallReachesTheGroundInFrame145) {
  int n = 0;
  Screen next = Screen::Flight;
  while (next == Screen::Flight && n < 1000) {
    ++n;
    next = Frame();
    if (g.lander_y < 300.0f) {
      ASSERT_EQ(next, Screen::Flight);
    }
  }
  EXPECT_EQ(n, 145);
  EXPECT_EQ(g.lander_y, 301.2999878f);
  EXPECT_EQ(g.fall_speed, 2.0f);
  // Inside the landing height window, but far too fast: a crash.
  EXPECT_EQ(next, Screen::NewRound);
  EXPECT_EQ(g.lives, 2);
  EXPECT_EQ(g.wins, 0);
}

// One count-down step from the given timer and speed.
TEST(ThrustAndGravity, CountDownRegimes) {
  struct Row {
    float timer, speed;
    float want_speed, want_timer;
  };
  const Row rows[] = {
      {61, 0.5f, 0.5f, 60},             // just after Up: no gravity
      {31, 0.5f, 0.5f, 30},             // exactly 30 left: still none
      {30, 0.5f, 0.6f, 29},             // gravity returns, uncapped
      {2, 1.7000003f, 1.8000003f, 1},   // uncapped branch passes 1.8
      {2, 4.0f, 4.1f, 1},               // and 2
      {1, 0.5f, 0.6f, -1},              // exactly 0: gravity with the cap, timer held at -1
      {1, 1.7000003f, 2.0f, -1},        // the cap
      {-1, std::nextafterf(1.7f, 0.0f), 2.0f, -1},  // lands on 1.8 exactly: capped
      {0, 2.0f, 2.0f, -1},              // resting regime
      {-1, 1.6f, 1.7f, -1},
  };
  for (const Row& r : rows) {
    GameState g;
    g.thrust_timer = r.timer;
    g.fall_speed = r.speed;
    flight::ThrustAndGravity(g);
    EXPECT_EQ(g.fall_speed, r.want_speed) << "timer " << r.timer << " speed " << r.speed;
    EXPECT_EQ(g.thrust_timer, r.want_timer) << "timer " << r.timer << " speed " << r.speed;
  }
}

TEST_F(FlightTest, OneUpAtFullSpeedHoldsThenLetsGravityBackInTwoStages) {
  g.fall_speed = 2.0f;
  g.thrust_timer = -1.0f;
  ASSERT_EQ(Frame(flight::kKeyUp), Screen::Flight);
  EXPECT_EQ(g.fall_speed, 1.9f);
  EXPECT_EQ(g.thrust_timer, 60.0f);
  struct Row {
    int after;
    float speed;
  };
  // The uncapped climb ends near 4.8 (accumulated single-precision steps),
  // and the next gravity step, 4.9, is capped to 2.
  const Row rows[] = {{1, 1.9f}, {30, 1.9f}, {31, 2.0f}, {59, 4.7999973f}, {60, 2.0f}, {61, 2.0f}};
  std::vector<float> speeds;
  for (int n = 1; n <= 61; ++n) {
    ASSERT_EQ(Frame(), Screen::Flight) << n;
    speeds.push_back(g.fall_speed);
  }
  for (const Row& r : rows) EXPECT_EQ(speeds[r.after - 1], r.speed) << r.after << " frames after Up";
  EXPECT_EQ(g.thrust_timer, -1.0f);
}

TEST_F(FlightTest, ThrustLeftByThePreviousDescentSuspendsGravityAtTheStart) {
  g.thrust_timer = 45.0f;
  for (int n = 1; n <= 15; ++n) {
    Frame();
    EXPECT_EQ(g.fall_speed, 0.0f) << n;
  }
  Frame();
  EXPECT_EQ(g.fall_speed, 0.1f);
}

TEST_F(FlightTest, KeysActOnceBeforeTheFramesTests) {
  struct Row {
    std::string key;
    int dx;
    bool thrust;
  };
  const Row rows[] = {
      {flight::kKeyUp, 0, true},
      {flight::kKeyRight, 5, false},
      {flight::kKeyLeft, -5, false},
      {std::string("\0P", 2), 0, false},  // Down does nothing
      {"H", 0, false},                    // the letter alone is not the Up key
      {"M", 0, false},
      {std::string("\0h", 2), 0, false},
      {" ", 0, false},
  };
  for (const Row& r : rows) {
    g.lander_x = 300;
    g.lander_y = 100;
    g.fall_speed = 0.5f;
    g.thrust_timer = 45;  // no gravity this frame
    ASSERT_EQ(Frame(r.key), Screen::Flight);
    EXPECT_EQ(g.last_key, r.key);
    EXPECT_EQ(g.lander_x, 300 + r.dx) << "key size " << r.key.size();
    EXPECT_EQ(g.fall_speed, r.thrust ? 0.4f : 0.5f) << "key size " << r.key.size();
    EXPECT_EQ(g.thrust_timer, r.thrust ? 60.0f : 44.0f);
    // The fall used the speed before the key.
    EXPECT_EQ(g.lander_y, 100.5f);
  }
}

TEST_F(FlightTest, OnlyOneKeyIsTakenPerFrame) {
  g.lander_x = 300;
  Push(flight::kKeyRight);
  Push(flight::kKeyRight);
  Frame();
  EXPECT_EQ(g.lander_x, 305);
  EXPECT_EQ(testing_support::KeyboardOf(m()).Waiting(), 1u);
  Frame();
  EXPECT_EQ(g.lander_x, 310);
}

TEST_F(FlightTest, TheColumnHasNoBoundsAndWrapsAsA16BitValue) {
  struct Row {
    std::int16_t from;
    std::string key;
    std::int16_t to;
  };
  const Row rows[] = {{2, flight::kKeyLeft, -3},
                      {638, flight::kKeyRight, 643},
                      {32765, flight::kKeyRight, -32766},
                      {-32766, flight::kKeyLeft, 32765}};
  for (const Row& r : rows) {
    g.lander_x = r.from;
    g.lander_y = 100;
    Frame(r.key);
    EXPECT_EQ(g.lander_x, r.to) << r.from;
  }
}

TEST_F(FlightTest, CeilingHoldsTheLanderUntilItsSpeedTurnsPositive) {
  struct Row {
    float y, speed, want_y;
  };
  const Row rows[] = {{25, -0.5f, 25}, {26, -3.0f, 25}, {25.5f, -0.5f, 25}, {25, 0.5f, 25.5f}, {25, 0, 25}};
  for (const Row& r : rows) {
    g.lander_y = r.y;
    g.fall_speed = r.speed;
    g.thrust_timer = 45;
    Frame();
    EXPECT_EQ(g.lander_y, r.want_y) << r.y << " " << r.speed;
    EXPECT_EQ(g.fall_speed, r.speed) << "the clamp keeps the speed";
  }
}

TEST_F(FlightTest, EscFadesSwitchesToTheMenuModeAndSkipsTheScene) {
  const auto random_before = m().random().state();
  g.lander_y = 100;
  EXPECT_EQ(Frame(flight::kKeyEsc), Screen::Menu);
  EXPECT_EQ(testing_support::ScreenOf(m()).mode, platform::Mode640x480);
  EXPECT_EQ(g.fade_pass, 66.0f);
  for (int c = 0; c < 16; ++c) EXPECT_EQ(testing_support::ScreenOf(m()).registers[c], platform::kStandardColours[c]) << c;
  // No stars were drawn: the random sequence did not move.
  EXPECT_EQ(m().random().state(), random_before);
  // Physics ran before the key test.
  EXPECT_EQ(g.fall_speed, 0.1f);
}

TEST_F(FlightTest, AFrameWithNoLivesLeftLosesItsKeyAndLeavesForGameOver) {
  g.lives = 0;
  const auto random_before = m().random().state();
  const float y = g.lander_y;
  const float credit = g.credit_col;
  const float pad = g.pad_x;
  EXPECT_EQ(Frame(flight::kKeyEsc), Screen::GameOver);
  EXPECT_EQ(testing_support::KeyboardOf(m()).Waiting(), 0u);
  // The Esc there does not fade, and nothing moves but the credit.
  EXPECT_EQ(testing_support::ScreenOf(m()).mode, platform::Mode640x350);
  EXPECT_EQ(testing_support::ScreenOf(m()).registers[15], platform::kStandardColours[15]);
  EXPECT_EQ(m().random().state(), random_before);
  EXPECT_EQ(g.lander_y, y);
  EXPECT_EQ(g.pad_x, pad);
  EXPECT_NE(g.credit_col, credit);
}

TEST(Cart, TurnsAtBothEndsOfItsTrack) {
  GameState g;
  std::vector<std::pair<int, float>> turns;
  float dir = g.pad_dir;
  for (int n = 1; n <= 872 + 873 && turns.size() < 2; ++n) {
    flight::MoveCart(g);
    if (g.pad_dir != dir) turns.emplace_back(n, g.pad_x);
    dir = g.pad_dir;
  }
  ASSERT_EQ(turns.size(), 2u);
  EXPECT_EQ(turns[0].first, 872);
  EXPECT_EQ(turns[0].second, 610.4054f);
  EXPECT_EQ(turns[1].first, 872 + 873);
  EXPECT_EQ(turns[1].second, -0.6999946f);
}

TEST(Cart, ANewGameWithTheCartMovingLeftTurnsItAtOnce) {
  GameState g;
  g.pad_x = 0;
  g.pad_dir = 1;
  flight::MoveCart(g);
  EXPECT_EQ(g.pad_x, -0.7f);
  EXPECT_EQ(g.pad_dir, 0.0f);
}

// The column where the credit line starts, from its yellow pixels on text row 2.
int CreditColumn(const platform::ScreenState& s) {
  const std::uint8_t* page = s.pages[s.active_page].data();
  int min_x = 9999;
  for (int y = 14; y < 28; ++y)
    for (int x = 0; x < 640; ++x)
      if (page[y * 640 + x] == 14 && x < min_x) min_x = x;
  return min_x == 9999 ? 0 : min_x / 8 + 1;
}

TEST_F(FlightTest, CreditSwingsBetweenColumns40And50) {
  std::vector<float> offsets;
  std::vector<int> columns;
  for (int n = 1; n <= 250; ++n) {
    m().ClearScreen();
    flight::MoveAndPrintCredit(g, m());
    offsets.push_back(g.credit_col);
    columns.push_back(CreditColumn(testing_support::ScreenOf(m())));
    EXPECT_EQ(testing_support::ScreenOf(m()).foreground, 15) << "the credit leaves white for the wheels";
  }
  EXPECT_EQ(offsets[0], -0.1f);
  EXPECT_EQ(columns[0], 40);
  // The top turn comes at 10.0000019 in frame 102.
  EXPECT_EQ(offsets[101], 10.0000019f);
  EXPECT_EQ(columns[101], 50);
  EXPECT_LT(offsets[102], offsets[101]);
  int lo = 99, hi = 0;
  for (int c : columns) {
    lo = std::min(lo, c);
    hi = std::max(hi, c);
  }
  EXPECT_EQ(lo, 40);
  EXPECT_EQ(hi, 50);
}

TEST_F(FlightTest, CreditColumnRoundsHalvesToEven) {
  struct Row {
    float offset_before;
    float offset;
    int column;
  };
  const Row rows[] = {{0.4f, 0.5f, 40}, {1.4f, 1.5f, 42}, {2.4f, 2.5f, 42}, {3.5f, 3.6f, 44}};
  for (const Row& r : rows) {
    g.credit_col = r.offset_before;
    g.credit_dir = 1;
    m().ClearScreen();
    flight::MoveAndPrintCredit(g, m());
    EXPECT_EQ(g.credit_col, r.offset);
    EXPECT_EQ(CreditColumn(testing_support::ScreenOf(m())), r.column) << r.offset;
  }
}

TEST_F(FlightTest, StarsFallWhereTheirRandomValuesPutThem) {
  for (int frame = 0; frame < 50; ++frame) {
    platform::RandomSequence copy = m().random();
    m().ClearScreen();
    flight::DrawStars(g, m());
    const std::uint8_t* page = testing_support::ScreenOf(m()).pages[1].data();
    int drawn = 0;
    for (int i = 0; i < 6; ++i) {
      // x takes its random value first; each coordinate is one single-precision value.
      const double rx = copy.Next();
      const double ry = copy.Next();
      const int x = platform::RoundToInt(static_cast<float>(rx * 627 + i));
      const int y = platform::RoundToInt(static_cast<float>(ry * 427 + 50));
      if (y < 350) {
        ASSERT_EQ(page[y * 640 + x], 15) << "frame " << frame << " star " << i;
        ++drawn;
      }
    }
    int white = 0;
    for (int p = 0; p < 640 * 350; ++p) white += page[p] == 15;
    ASSERT_LE(white, drawn) << "frame " << frame;
  }
}

// The touchdown rule on the values a frame leaves, each compared exactly.
TEST(TouchdownRule, Table) {
  enum Outcome { kFly, kTouchdown, kCrash };
  struct Row {
    const char* what;
    float y, speed;
    std::int16_t x;
    float pad;
    Outcome want;
  };
  const float above300 = std::nextafterf(300.0f, INFINITY);
  const float below300 = std::nextafterf(300.0f, 0.0f);
  const float below302 = std::nextafterf(302.0f, 0.0f);
  const Row rows[] = {
      {"just above the ground height", below300, 0.5f, 20, 0, kFly},
      {"exactly 300 crashes even at rest", 300.0f, 0.0f, 20, 0, kCrash},
      {"next value above 300 lands", above300, 0.5f, 20, 0, kTouchdown},
      {"speed exactly 1 is too fast", 301.0f, 1.0f, 20, 0, kCrash},
      {"nine gravity steps are slow enough", 301.0f, 0.9000001f, 20, 0, kTouchdown},
      {"ten gravity steps are too fast", 301.0f, 1.0000001f, 20, 0, kCrash},
      {"rising at exactly 1 is allowed", 301.0f, -1.0f, 20, 0, kTouchdown},
      {"rising faster crashes", 301.0f, std::nextafterf(-1.0f, -INFINITY), 20, 0, kCrash},
      {"just under 302 lands", below302, 0.0f, 20, 0, kTouchdown},
      {"exactly 302 crashes", 302.0f, 0.0f, 20, 0, kCrash},
      {"far below crashes", 340.0f, 0.0f, 20, 0, kCrash},
      {"left of the cart", 301.0f, 0.5f, 12, 12.6f, kCrash},
      {"left edge", 301.0f, 0.5f, 13, 12.6f, kTouchdown},
      {"right edge", 301.0f, 0.5f, 52, 12.6f, kTouchdown},
      {"right of the cart", 301.0f, 0.5f, 53, 12.6f, kCrash},
      // pad_x + 40 taken exactly: 52.999999..., which single precision would round to 53.
      {"right edge sum not rounded", 301.0f, 0.5f, 53, std::nextafterf(13.0f, 0.0f), kCrash},
      {"beside the cart", 300.5f, 0.0f, 400, 0, kCrash},
      {"off the screen to the left", 300.0f, 0.5f, -100, 0, kCrash},
      {"off the screen, still flying", 299.0f, 0.5f, -100, 0, kFly},
  };
  for (const Row& r : rows) {
    GameState g;
    g.lander_y = r.y;
    g.fall_speed = r.speed;
    g.lander_x = r.x;
    g.pad_x = r.pad;
    const bool touch = flight::IsTouchdown(g);
    const Outcome got = touch ? kTouchdown : flight::IsCrash(g) ? kCrash : kFly;
    EXPECT_EQ(got, r.want) << r.what;
  }
}

// Whole frames: the test sees the speed after this frame's key, the column
// after the arrows and the cart after its move.
TEST_F(FlightTest, LandingTestUsesTheValuesTheFrameLeaves) {
  struct Row {
    const char* what;
    std::int16_t x;
    float speed;
    float pad;
    std::string key;
    bool lands;
  };
  const Row rows[] = {
      {"arriving at 1.0000001 crashes", 300, 1.0000001f, 280, "", false},
      {"an Up key in the frame of arrival lands it", 300, 1.0000001f, 280, flight::kKeyUp, true},
      {"right edge after the cart's move", 320, 0.5f, 280, "", true},
      {"past the right edge", 321, 0.5f, 280, "", false},
      {"Left brings it over the cart", 325, 0.5f, 280, flight::kKeyLeft, true},
      {"the cart moved away from under it", 280, 0.5f, 279.5f, "", false},
  };
  for (const Row& r : rows) {
    g.lives = 3;
    g.wins = 0;
    g.lander_x = r.x;
    g.lander_y = 300.0f;  // the fall brings it to 300.5 or 301
    g.fall_speed = r.speed;
    g.thrust_timer = 45;  // no gravity in this frame
    g.pad_x = r.pad;      // moves 0.7 to the right before the test
    g.pad_dir = 0;
    Push(r.key.empty() ? " " : r.key);  // the frame's key, acted on or ignored
    Push("x");                            // for the key wait after a landing
    EXPECT_EQ(flight::FlightFrame(g, m(), nullptr), Screen::NewRound) << r.what;
    EXPECT_EQ(g.wins, r.lands ? 1 : 0) << r.what;
    EXPECT_EQ(g.lives, r.lands ? 3 : 2) << r.what;
    // The landing's key wait took the waiting key; a crash does not wait.
    EXPECT_EQ(testing_support::KeyboardOf(m()).Waiting(), r.lands ? 0u : 1u) << r.what;
    while (testing_support::KeyboardOf(m()).Waiting() > 0) testing_support::KeyboardOf(m()).Take();
  }
}

TEST_F(FlightTest, TouchdownBeepsCountsTheWinAfterItsPassesAndWaitsForAKey) {
  g.lander_x = 300;
  g.lander_y = 300.5f;
  g.fall_speed = 0.5f;
  g.thrust_timer = 45;
  g.pad_x = 280;
  const float timer_after = 44;
  // Arrow keys held through the landing: the frame takes one, the wait the
  // next, and the third is left for the next descent.
  Push(flight::kKeyRight);
  Push(flight::kKeyRight);
  Push(flight::kKeyRight);
  EXPECT_EQ(flight::FlightFrame(g, m(), nullptr), Screen::NewRound);
  EXPECT_EQ(g.lander_x, 305);
  EXPECT_EQ(g.wins, 1);
  EXPECT_EQ(g.lives, 3);
  EXPECT_EQ(g.landing_step, 30.0f);
  EXPECT_EQ(g.thrust_timer, timer_after);
  EXPECT_EQ(g.pad_x, 280.7f);
  EXPECT_EQ(testing_support::KeyboardOf(m()).Waiting(), 1u);
  EXPECT_EQ(tm_.ConsoleText(), "\a");
  // The win shows from the first frame of the next descent.
  flight::NewRound(g, m(), nullptr);
  EXPECT_EQ(g.wins, 1);
}

TEST_F(FlightTest, TheWinCountStopsAtItsLargestValueInsteadOfTurningNegative) {
  g.wins = 32767;
  g.lander_x = 300;
  g.lander_y = 300.5f;
  g.fall_speed = 0.5f;
  g.thrust_timer = 45;
  g.pad_x = 280;
  Push(" ");
  Push(" ");
  EXPECT_EQ(flight::FlightFrame(g, m(), nullptr), Screen::NewRound);
  EXPECT_EQ(g.landing_step, 30.0f) << "it was a landing";
  EXPECT_EQ(g.wins, 32767);
}

TEST_F(FlightTest, TheKeyWaitAfterALandingPollsUntilAKeyComes) {
  g.lander_x = 300;
  g.lander_y = 300.5f;
  g.fall_speed = 0.5f;
  g.thrust_timer = 45;
  g.pad_x = 280;
  // No key waits: the script gives one at the 51st ask.
  testing_support::ScriptSource script;
  script.Idle(50).Char('k');
  testing_support::KeyboardOf(m()).SetSource(&script);
  const auto asks = testing_support::KeyboardOf(m()).asks();
  EXPECT_EQ(flight::FlightFrame(g, m(), nullptr), Screen::NewRound);
  // The frame's own ask, then the wait's empty asks and the one that found the key.
  EXPECT_EQ(testing_support::KeyboardOf(m()).asks() - asks, 51u);
  EXPECT_TRUE(script.Done());
  testing_support::KeyboardOf(m()).SetSource(&guard_);
}

TEST_F(FlightTest, CrashDrawsTheBurstTakesALifeAndDoesNotWait) {
  g.lander_x = 100;
  g.lander_y = 299.0f;
  g.fall_speed = 2.0f;
  g.pad_x = 400;
  Push("x");
  EXPECT_EQ(Frame(), Screen::NewRound);
  EXPECT_EQ(g.lives, 2);
  EXPECT_EQ(g.wins, 0);
  EXPECT_EQ(g.blast_radius, 31.0f);
  EXPECT_EQ(testing_support::KeyboardOf(m()).Waiting(), 0u) << "the frame took the key; the crash waits for none";
  EXPECT_EQ(tm_.ConsoleText(), "") << "no sound";
  const std::uint8_t* page = testing_support::ScreenOf(m()).pages[1].data();
  const int y = 301;  // 299 + 2
  EXPECT_EQ(page[y * 640 + 100], 12) << "radius 0: the reference point";
  EXPECT_EQ(page[y * 640 + 130], 12);
  EXPECT_EQ(page[y * 640 + 70], 12);
  EXPECT_EQ(page[(y - 22) * 640 + 100], 12);
  EXPECT_EQ(page[(y + 22) * 640 + 100], 12);
}

TEST_F(FlightTest, LosingTheLastLifePassesThroughOneMoreDescentStart) {
  g.lives = 1;
  g.lander_y = 299.0f;
  g.fall_speed = 2.0f;
  ASSERT_EQ(Frame(), Screen::NewRound);
  EXPECT_EQ(g.lives, 0);
  const auto before = m().random().state();
  EXPECT_EQ(flight::NewRound(g, m(), nullptr), Screen::Flight);
  EXPECT_NE(m().random().state(), before) << "a new start column is drawn";
  EXPECT_EQ(g.lander_y, 30.0f);
  EXPECT_EQ(Frame(), Screen::GameOver);
  EXPECT_EQ(g.lives, 0);
}

TEST_F(FlightTest, NewRoundPlacesTheLanderAndKeepsEverythingElse) {
  g.thrust_timer = 45;
  g.pad_x = 123.4f;
  g.pad_dir = 1;
  g.credit_col = 5.5f;
  g.credit_dir = 0;
  g.lives = 2;
  g.wins = 7;
  g.fall_speed = -3;
  g.lander_y = 200;
  platform::RandomSequence copy = m().random();
  const float r = copy.Next();
  EXPECT_EQ(flight::NewRound(g, m(), nullptr), Screen::Flight);
  EXPECT_EQ(g.lander_x, platform::RoundToInt(static_cast<double>(r) * 600));
  EXPECT_GE(g.lander_x, 0);
  EXPECT_LE(g.lander_x, 600);
  EXPECT_EQ(g.fall_speed, 0.0f);
  EXPECT_EQ(g.lander_y, 30.0f);
  EXPECT_EQ(g.thrust_timer, 45.0f);
  EXPECT_EQ(g.pad_x, 123.4f);
  EXPECT_EQ(g.pad_dir, 1.0f);
  EXPECT_EQ(g.credit_col, 5.5f);
  EXPECT_EQ(g.credit_dir, 0.0f);
  EXPECT_EQ(g.lives, 2);
  EXPECT_EQ(g.wins, 7);
  EXPECT_EQ(testing_support::ScreenOf(m()).mode, platform::Mode640x350);
  EXPECT_EQ(testing_support::ScreenOf(m()).active_page, 1);
  EXPECT_EQ(testing_support::ScreenOf(m()).visual_page, 0);
}

TEST_F(FlightTest, TheFirstDescentOfARunStartsAtTheSameColumn) {
  // The fixture's NewRound took the first value of the unseeded sequence.
  EXPECT_EQ(g.lander_x, 423);
}

TEST_F(FlightTest, EveryFlyingFrameDrawsTwelveRandomValuesWorthOfStars) {
  platform::RandomSequence copy = m().random();
  for (int i = 0; i < 12; ++i) copy.Next();
  Frame();
  EXPECT_EQ(m().random().state(), copy.state());
  EXPECT_EQ(g.star_index, 6.0f);
}

}  // namespace
