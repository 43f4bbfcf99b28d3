// Tests of the palette fade: 66 passes over all 256 registers, shown pass by pass, pixels kept.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "effects/fade.h"
#include "state/state.h"
#include "platform/machine/machine.h"
#include "support/script.h"

namespace {

using platform::Rgb6;

// A presenter that never waits and keeps the registers as they stand at
// every pause of a pass (the pacer's wait) and at every picture shown.
class PassRecorder : public platform::Presenter {
 public:
  void Show(const platform::ScreenState& s) override { shown.push_back(s.registers); }
  platform::PumpReport Pump(platform::Keyboard&, platform::Clock::time_point, bool) override {
    // The fixture sets screen only in its constructor's body, after the machine is built, so a
    // Pump during the machine's own construction finds null here and records nothing.
    if (screen) paused.push_back(screen->registers);
    return {};
  }
  void Beep() override {}
  platform::Clock::time_point Now() override { return platform::Clock::time_point{}; }

  // Borrowed from the machine, not owned. It points at the live screen, so Pump copies the
  // registers as they stand at that moment.
  const platform::ScreenState* screen = nullptr;
  std::vector<std::array<Rgb6, 256>> shown;
  std::vector<std::array<Rgb6, 256>> paused;
};

class FadeTest : public ::testing::Test {
 protected:
  FadeTest() : tm_({.presenter = &host_, .realtime = true}), m_(tm_.m()) { host_.screen = &m_.screen(); }

  // The order of these members matters: tm_ is given the address of host_, and m_ refers into tm_,
  // so each must be declared after the one it needs. Destruction runs the other way, and the
  // presenter outlives the machine.
  PassRecorder host_;
  testing_support::TestMachine tm_;
  platform::Machine& m_;
  game::GameState g_;
};

// The expected value of a component after a number of passes, held at 0: 21 gives 1 after pass 20
// and 0 from pass 21 on. The floor also keeps the later cast to an unsigned byte from wrapping.
int Fade(int start, int pass) { return start > pass ? start - pass : 0; }

TEST_F(FadeTest, EachPassTakesOneStepOffEveryRegisterBeforeItsPause) {
  m_.SetScreenMode(platform::Mode640x350, 1, 0);
  struct Row {
    int reg;
    Rgb6 start;
  };
  const Row rows[] = {
      {15, {63, 63, 63}},  // white
      {6, {42, 21, 0}},    // brown
      {0, {0, 0, 0}},      // black stays black
      {16, {1, 2, 3}},     // registers that back no colour fade too
      {200, {10, 20, 30}},
      {255, {63, 0, 62}},
  };
  // Written after the mode switch, since a switch can load the standard colours over them.
  for (const Row& r : rows) m_.WriteColorRegister(r.reg, r.start.r, r.start.g, r.start.b);
  // Drops the pauses recorded during set-up, so that index 0 is pass 1.
  host_.paused.clear();

  effects::PaletteFade(g_, m_);

  ASSERT_EQ(host_.paused.size(), 66u) << "one pause per pass";
  for (int pass = 1; pass <= 66; ++pass) {
    const auto& regs = host_.paused[pass - 1];
    for (const Row& r : rows) {
      const Rgb6 want{static_cast<std::uint8_t>(Fade(r.start.r, pass)),
                      static_cast<std::uint8_t>(Fade(r.start.g, pass)),
                      static_cast<std::uint8_t>(Fade(r.start.b, pass))};
      EXPECT_EQ(regs[r.reg], want) << "register " << r.reg << " after pass " << pass;
    }
  }
  // Spot values named for the standard colours.
  EXPECT_EQ(host_.paused[0][15], (Rgb6{62, 62, 62}));
  // Index 20 is pass 21: brown's 42 is down to 21 and its 21 has just reached 0. Its red needs
  // pass 42, index 41.
  EXPECT_EQ(host_.paused[20][6], (Rgb6{21, 0, 0}));
  EXPECT_EQ(host_.paused[41][6], (Rgb6{0, 0, 0}));
  EXPECT_EQ(host_.paused[62][15], (Rgb6{0, 0, 0}));
  // The new colours of a pass reach the monitor before its pause.
  ASSERT_GE(host_.shown.size(), 63u);
  // Stops at 63, the largest starting value: white changes in each of these passes, so each has a
  // picture of its own, while passes 64 to 66 find all black already.
  for (int pass = 1; pass <= 63; ++pass) {
    bool seen = false;
    for (const auto& regs : host_.shown) seen = seen || regs == host_.paused[pass - 1];
    EXPECT_TRUE(seen) << "colours of pass " << pass << " shown";
  }
}

TEST_F(FadeTest, LeavesItsCountersOnePastTheirLastValues) {
  // Odd starting values, so the results below can't be leftovers of a fresh state.
  g_.fade_pass = -7;
  g_.dac_index = 1234;
  g_.dac_red = g_.dac_green = g_.dac_blue = 9;
  g_.fade_delay = 3;
  m_.SetScreenMode(platform::Mode640x480);
  effects::PaletteFade(g_, m_);
  EXPECT_EQ(g_.fade_pass, 66.0f);
  EXPECT_EQ(g_.dac_index, 256.0f);
  EXPECT_EQ(g_.fade_delay, 10001.0f);
  EXPECT_EQ(g_.dac_red, 0.0f);
  EXPECT_EQ(g_.dac_green, 0.0f);
  EXPECT_EQ(g_.dac_blue, 0.0f);
}

TEST_F(FadeTest, EveryRegisterEndsBlackWhileThePixelsStay) {
  m_.SetScreenMode(platform::Mode640x350, 1, 0);
  // Sixteen stripes 40 pixels wide fill the 640 columns; colour 15 takes 600 to 639.
  for (int c = 0; c < 16; ++c) m_.FillBox(c * 40, 0, c * 40 + 39, 349, c);
  m_.CopyPage(1, 0);
  // Keeps each component within 0 to 63; register 200 gets 8, 63, 56. Green at 63 needs 63 passes
  // to go black.
  for (int reg = 16; reg < 256; ++reg) m_.WriteColorRegister(reg, reg % 64, 63, (reg * 7) % 64);
  // Plain auto takes a copy, not a reference, so the comparison is with the pixels before the
  // fade.
  const auto pages = m_.screen().pages;

  effects::PaletteFade(g_, m_);

  for (int reg = 0; reg < 256; ++reg) EXPECT_EQ(m_.ReadColorRegister(reg), (Rgb6{0, 0, 0})) << reg;
  EXPECT_TRUE(m_.screen().pages == pages) << "the fade changes no pixel";
  EXPECT_EQ(m_.screen().mode, platform::Mode640x350);
}

TEST_F(FadeTest, TheModeSwitchAfterAFadeBringsTheColoursBack) {
  struct Row {
    const char* what;
    platform::ScreenMode during;
    std::vector<platform::ScreenMode> after;
    bool restored;
  };
  // Colours return only when the mode really changes: the third row sets the mode it is already in
  // and stays black, the fourth gets back to the same mode by way of another.
  const Row rows[] = {
      {"Esc in flight", platform::Mode640x350, {platform::Mode640x480}, true},
      {"game over", platform::Mode640x350, {platform::Mode640x480}, true},
      {"the menu mode again changes nothing", platform::Mode640x480, {platform::Mode640x480}, false},
      {"after the score table", platform::Mode640x480, {platform::Mode320x200, platform::Mode640x480}, true},
      {"the farewell", platform::Mode640x480, {platform::ModeText80x25}, true},
  };
  for (const Row& r : rows) {
    if (r.during == platform::Mode640x350) {
      m_.SetScreenMode(r.during, 1, 0);
    } else {
      // The row before may have left this same mode with black registers; the detour makes the
      // next switch a real change.
      m_.SetScreenMode(platform::Mode320x200);
      m_.SetScreenMode(r.during);
    }
    effects::PaletteFade(g_, m_);
    for (platform::ScreenMode mode : r.after) m_.SetScreenMode(mode);
    for (int c = 0; c < 16; ++c) {
      const Rgb6 want = r.restored ? platform::kStandardColours[c] : Rgb6{0, 0, 0};
      EXPECT_EQ(m_.ReadColorRegister(c), want) << r.what << ", colour " << c;
    }
  }
}

TEST_F(FadeTest, ASecondFadeWithoutAModeSwitchFindsEverythingBlack) {
  m_.SetScreenMode(platform::Mode640x480);
  effects::PaletteFade(g_, m_);
  // Keeps only the second fade's pauses, which must still number 66: black registers don't cut the
  // fade short.
  host_.paused.clear();
  effects::PaletteFade(g_, m_);
  ASSERT_EQ(host_.paused.size(), 66u);
  for (const auto& regs : host_.paused)
    for (const Rgb6& c : regs) EXPECT_EQ(c, (Rgb6{0, 0, 0}));
}

}  // namespace
