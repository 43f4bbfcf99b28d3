// Picture tests of the flight: drawing order, status bar, crash burst and the landing message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "flight/flight.h"
#include "flight/steps.h"
#include "platform/ends/errors.h"
#include "platform/display/text_cells.h"
#include "support/script.h"

namespace {

using game::GameState;
using game::Screen;
using Page = std::vector<std::uint8_t>;

constexpr int kW = 640;
constexpr int kH = 350;

Page VisiblePicture(const platform::ScreenState& s) {
  const std::uint8_t* p = s.VisualPage();
  return Page(p, p + kW * kH);
}

Page HiddenPage(const platform::ScreenState& s) {
  const std::uint8_t* p = s.pages[1].data();
  return Page(p, p + kW * kH);
}

int At(const Page& p, int x, int y) { return p[y * kW + x]; }

// Keeps the first picture shown after each page copy of the flight, keyed by
// the pacer's count of copies; never waits.
class FrameRecorder : public platform::Presenter {
 public:
  void Show(const platform::ScreenState& s) override {
    if (!machine) return;
    shown.try_emplace(machine->frames(), VisiblePicture(s));
  }
  platform::PumpReport Pump(platform::Keyboard&, platform::Clock::time_point, bool) override { return {}; }
  void Beep() override {}
  platform::Clock::time_point Now() override { return platform::Clock::time_point{}; }

  const platform::Machine* machine = nullptr;
  std::map<std::uint64_t, Page> shown;
};

using testing_support::QueueGuard;

// The text "text" at (row, col) alone on a black 640x350 page in `colour`,
// written by the screen's own text service.
Page TextAlone(int row, int col, const std::string& text, int colour) {
  platform::ScreenState s;
  platform::SetScreenMode(s, platform::Mode640x350, 1, 0);
  platform::SetColor(s, colour);
  platform::Locate(s, row, col);
  platform::PrintText(s, text, [] {});
  return HiddenPage(s);
}

class SceneTest : public ::testing::Test {
 protected:
  SceneTest() : tm_({.presenter = &host_, .realtime = true}), m_(tm_.m()) {
    host_.machine = &m_;
    tm_.UseSource(guard_);
    g.pad_x = 0;
    g.lives = 3;
    g.wins = 0;
    flight::NewRound(g, m_, nullptr);
  }

  // A key for the frame to take and ignore, and one for the wait after a landing.
  void KeysForALanding() {
    testing_support::KeyboardOf(m_).Push(platform::KeyEvent::Char(' '));
    testing_support::KeyboardOf(m_).Push(platform::KeyEvent::Char(' '));
  }

  // Holds the lander still for this frame: no gravity, no speed.
  void Hover(std::int16_t x, float y) {
    g.lander_x = x;
    g.lander_y = y;
    g.fall_speed = 0;
    g.thrust_timer = 45;
  }

  FrameRecorder host_;
  QueueGuard guard_;
  testing_support::TestMachine tm_;
  platform::Machine& m_;
  GameState g;
};

TEST_F(SceneTest, TheLanderBodyCoversAStar) {
  // Where this frame's stars will fall: run the same random values on a
  // spare screen.
  testing_support::TestMachine spare;
  spare.m().SetScreenMode(platform::Mode640x350, 1, 0);
  testing_support::RandomOf(spare.m()) = m_.random();
  GameState probe;
  flight::DrawStars(probe, spare.m());
  const Page stars = HiddenPage(testing_support::ScreenOf(spare.m()));
  int sx = -1, sy = -1;
  for (int y = 60; y < 290 && sx < 0; ++y)
    for (int x = 20; x < 600 && sx < 0; ++x)
      if (At(stars, x, y) == 15) sx = x, sy = y;
  ASSERT_GE(sx, 0) << "no star in the open sky this frame";

  // The body's rightmost point is 6 pixels right of its centre, which is 3
  // left of and 3 above the reference point: put that point on the star.
  Hover(static_cast<std::int16_t>(sx - 3), static_cast<float>(sy + 3));
  g.pad_x = 300;
  ASSERT_EQ(flight::FlightFrame(g, m_, nullptr), Screen::Flight);
  const Page page = HiddenPage(m_.screen());
  EXPECT_EQ(At(page, sx, sy), 10);
  // The other stars of the frame are where the spare screen put them.
  int white = 0;
  for (int y = 30; y < 300; ++y)
    for (int x = 0; x < kW; ++x)
      if (At(stars, x, y) == 15 && (x < sx - 20 || x > sx + 20)) {
        ++white;
        EXPECT_EQ(At(page, x, y), 15) << x << "," << y;
      }
  EXPECT_GT(white, 0);
}

TEST_F(SceneTest, TheCartIsDrawnOverTheLandersFeet) {
  // A landing: the first page copy of the landing shows its own frame.
  Hover(320, 300.5f);
  g.pad_x = 300;  // moves to 300.7: the cart spans 301 to 341
  KeysForALanding();
  const auto before = m_.frames();
  ASSERT_EQ(flight::FlightFrame(g, m_, nullptr), Screen::NewRound);
  ASSERT_EQ(g.wins, 1);
  ASSERT_TRUE(host_.shown.count(before + 2));
  const Page& landing = host_.shown[before + 2];
  // The right leg runs from (320, 302) to (325, 310); the cart's top edge,
  // drawn after it in light grey, is whole beneath it.
  for (int x = 301; x <= 341; ++x) EXPECT_EQ(At(landing, x, 310), 7) << x;
  // The left leg above the cart is still red, the body green.
  EXPECT_EQ(At(landing, 320, 302), 12);
  EXPECT_EQ(At(landing, 323, 298), 10);
  // Body filled red inside the outline; white wheels below.
  EXPECT_EQ(At(landing, 320, 315), 12);
  EXPECT_EQ(At(landing, 301, 315), 7);
  EXPECT_EQ(At(landing, 306, 329), 15);  // bottom of the left wheel (centre 305.7 -> 306)
  EXPECT_EQ(At(landing, 301, 325), 15);  // its left end
}

TEST_F(SceneTest, TheLandingMessageSlidesFromColumn1To29AndWaitsAt30) {
  Hover(320, 300.5f);
  g.pad_x = 300;
  KeysForALanding();
  const auto before = m_.frames();
  ASSERT_EQ(flight::FlightFrame(g, m_, nullptr), Screen::NewRound);
  // Copy before+2 is the landing; copy before+2+k shows the message at column k.
  struct Row {
    int copy, column;
  };
  const Row rows[] = {{3, 1}, {4, 2}, {31, 29}};
  for (const Row& r : rows) {
    ASSERT_TRUE(host_.shown.count(before + r.copy)) << r.copy;
    EXPECT_TRUE(host_.shown[before + r.copy] == TextAlone(15, r.column, flight::kLandingMessage, 15))
        << "column " << r.column;
  }
  EXPECT_EQ(m_.frames(), before + 31);
  // The first frame of the next descent shows the hidden page: column 30.
  flight::NewRound(g, m_, nullptr);
  flight::FlightFrame(g, m_, nullptr);
  ASSERT_TRUE(host_.shown.count(before + 32));
  EXPECT_TRUE(host_.shown[before + 32] == TextAlone(15, 30, flight::kLandingMessage, 15));
}

TEST_F(SceneTest, TheCrashPictureIsShownByTheFirstFrameOfTheNextDescent) {
  Hover(200, 300.0f);
  g.pad_x = 400;
  ASSERT_EQ(flight::FlightFrame(g, m_, nullptr), Screen::NewRound);
  const Page crash = HiddenPage(m_.screen());
  // The burst is centred on the reference point, 30 across and 22 up and down.
  EXPECT_EQ(At(crash, 200, 300), 12);
  EXPECT_EQ(At(crash, 230, 300), 12);
  EXPECT_EQ(At(crash, 170, 300), 12);
  EXPECT_EQ(At(crash, 200, 278), 12);
  EXPECT_EQ(At(crash, 200, 322), 12);
  EXPECT_EQ(At(crash, 231, 300), 0);

  ASSERT_EQ(flight::NewRound(g, m_, nullptr), Screen::Flight);
  EXPECT_TRUE(HiddenPage(m_.screen()) == crash) << "a later descent start clears nothing";
  const auto before = m_.frames();
  flight::FlightFrame(g, m_, nullptr);
  ASSERT_TRUE(host_.shown.count(before + 1));
  EXPECT_TRUE(host_.shown[before + 1] == crash);
}

TEST_F(SceneTest, TheStatusBarWithNoLivesLeftIsAllTheLastFrameDraws) {
  g.lives = 0;
  g.wins = 4;
  g.credit_col = 3.0f;
  g.credit_dir = 1.0f;
  ASSERT_EQ(flight::FlightFrame(g, m_, nullptr), Screen::GameOver);
  const Page page = HiddenPage(m_.screen());

  platform::ScreenState want;
  platform::SetScreenMode(want, platform::Mode640x350, 1, 0);
  platform::DrawBox(want, 0, 0, 630, 20, 3);
  platform::Locate(want, 2, 5);
  platform::PrintText(want, " Lives:  0", [] {});
  platform::Locate(want, 2, 20);
  platform::PrintText(want, " Wins:  4", [] {});
  platform::SetColor(want, 14);
  platform::Locate(want, 2, 43);  // 40 + 3.1
  platform::PrintText(want, flight::kCreditLine, [] {});
  EXPECT_TRUE(page == HiddenPage(want));
  // The box's lower edge is broken under the texts and whole elsewhere.
  EXPECT_EQ(At(page, 2, 20), 3);
  EXPECT_EQ(At(page, 36, 20), 0);    // under the lives text's first blank (column 5)
  EXPECT_EQ(At(page, 630, 10), 3);   // the box's right edge, short of the screen's
  EXPECT_EQ(At(page, 631, 10), 0);
  for (int y = 28; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(At(page, x, y), 0) << x << "," << y;
}

TEST_F(SceneTest, TheFirstDescentOfAGameStartsOnAClearedPage) {
  platform::SetScreenMode(testing_support::ScreenOf(m_), platform::Mode640x480);
  m_.FillBox(0, 0, 639, 479, 9);
  flight::NewRound(g, m_, nullptr);
  const auto before = m_.frames();
  flight::FlightFrame(g, m_, nullptr);
  ASSERT_TRUE(host_.shown.count(before + 1));
  for (std::uint8_t px : host_.shown[before + 1]) ASSERT_EQ(px, 0);
}

TEST_F(SceneTest, ALanderAtTheCeilingReachesIntoTheStatusBar) {
  Hover(300, 25.0f);
  g.pad_x = 100;
  flight::FlightFrame(g, m_, nullptr);
  const Page page = HiddenPage(m_.screen());
  // Body centre (297, 22): its top at 22 - 4 = 18, over the bar's text row.
  EXPECT_EQ(At(page, 297, 18), 10);
  EXPECT_EQ(At(page, 297, 26), 10);
  EXPECT_EQ(At(page, 303, 22), 10);
}

TEST_F(SceneTest, ACartAtTheLeftTurnIsClippedAtColumnZero) {
  Hover(500, 100.0f);
  g.pad_x = 0.0f;
  g.pad_dir = 1.0f;  // moves to -0.7 and turns
  flight::FlightFrame(g, m_, nullptr);
  EXPECT_EQ(g.pad_x, -0.7f);
  const Page page = HiddenPage(m_.screen());
  EXPECT_EQ(At(page, 0, 315), 12) << "the left edge at x -1 is off the screen";
  EXPECT_EQ(At(page, 39, 310), 7);
  EXPECT_EQ(At(page, 39, 315), 7);  // right edge at round(39.3) = 39
  EXPECT_EQ(At(page, 40, 315), 0);
}

}  // namespace
