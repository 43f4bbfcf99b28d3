// The hold in a real window under Xvfb: another window taking the focus, and the Pause key, stop the game until it may go on; a held window still ends at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "platform/display/screen_state.h"
#include "platform/ends/errors.h"
#include "platform/ends/stop_signals.h"
#include "platform/sdl/open_window.h"
#include "support/waits.h"
#include "support/window/xvfb.h"

namespace {

using platform::SdlWindowOptions;
using testing_support::Capture;
using testing_support::ChildProcess;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kTitle[] = "Lander";
constexpr char kHeldTitle[] = "Lander - held while the window is away";
constexpr char kPausedTitle[] = "Lander - paused, any key goes on";

// Bands of the sixteen colours, so that a dimmed picture is easy to tell.
std::unique_ptr<platform::ScreenState> Bands() {
  auto s = std::make_unique<platform::ScreenState>();
  platform::SetScreenMode(*s, platform::Mode640x480);
  for (int c = 0; c < 16; ++c) platform::FillBox(*s, c * 40, 0, c * 40 + 39, 479, c);
  return s;
}

// The child: a window that pumps its events like a game between frames, and
// answers each line once it has pumped after it. While the window holds the
// game, Pump does not return, so no line is answered.
int HoldChild(const ChildProcess::Link& link, const std::string& display, SdlWindowOptions options) {
  setenv("DISPLAY", display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  options.sound = false;
  std::string error;
  std::unique_ptr<platform::Presenter> window = platform::OpenSdlWindow(options, &error);
  if (!window) {
    link.WriteLine("error " + error);
    return 3;
  }
  platform::InstallStopSignalHandlers();
  unsigned long id = 0;
  void* x_display = nullptr;
  if (!testing_support::FindSdlX11Window(id, x_display)) {
    link.WriteLine("error no X11 window");
    return 4;
  }
  platform::Keyboard keyboard;
  window->Show(*Bands());
  link.WriteLine("window " + std::to_string(id));
  try {
    for (;;) {
      std::string line;
      if (link.ReadLine(line, 0)) {
        if (line == "keys") {
          std::string reply = "keys";
          while (auto k = keyboard.Take())
            for (unsigned char c : k->text) reply += " " + std::to_string(c);
          link.WriteLine(reply);
          continue;
        }
        testing_support::PumpOrEnd(*window, keyboard, window->Now(), false);
        testing_support::SyncDisplay(x_display);
        link.WriteLine("done " + line);
      }
      testing_support::PumpOrEnd(*window, keyboard, window->Now() + milliseconds(5), false);
    }
  } catch (const platform::ProgramExit& end) {
    window.reset();
    return end.status;
  }
}

class HoldTest : public ::testing::TestWithParam<SdlWindowOptions::Path> {
 protected:
  static void SetUpTestSuite() {
    server_.Start("1024x768x24");
  }
  static void TearDownTestSuite() {
    server_.Stop();
  }

  void SetUp() override {
    if (!testing_support::ProgramInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server_) << server_.error();
    x_ = std::make_unique<testing_support::XClient>(server_->display());
    ASSERT_TRUE(x_->ok());
    if (!x_->CanPressKeys()) GTEST_SKIP() << "the X server cannot press keys (no XTEST or no libXtst)";
  }

  void TearDown() override {
    if (other_ > 0) {
      kill(other_, SIGTERM);
      testing_support::WaitChild(other_, 5000);
    }
  }

  void Open(bool no_hold = false) {
    SdlWindowOptions options;
    options.path = GetParam();
    options.no_hold = no_hold;
    const std::string display = server_->display();
    child_ = std::make_unique<ChildProcess>(
        [display, options](const ChildProcess::Link& link) { return HoldChild(link, display, options); });
    std::string line;
    ASSERT_TRUE(child_->Receive(line)) << "the window child said nothing";
    ASSERT_EQ(line.rfind("window ", 0), 0u) << line;
    window_ = std::stoul(line.substr(7));
    // It has the focus, as a window manager gives it to a new window.
    ASSERT_TRUE(x_->Focus(window_));
    ASSERT_TRUE(Answers("ping"));
  }

  // The child answers `line` within `timeout_ms`.
  bool Answers(const std::string& line, int timeout_ms = int(testing_support::kPatience.count())) {
    child_->Send(line);
    return Answered(line, timeout_ms);
  }
  bool Answered(const std::string& line, int timeout_ms) {
    std::string reply;
    return child_->Receive(reply, timeout_ms) && reply == "done " + line;
  }

  // A second X client's window takes the focus, as a click on it would.
  ::testing::AssertionResult FocusAnotherWindow() {
    testing_support::ProgramSpec spec;
    spec.argv = {"xlogo", "-geometry", "100x100+0+0"};
    spec.env = {{"DISPLAY", server_->display()}};
    other_ = testing_support::StartProgram(spec);
    if (other_ <= 0) return ::testing::AssertionFailure() << "xlogo did not start";
    unsigned long other = 0;
    if (!PollUntil([&] { return x_->FindWindow("xlogo", other); }))
      return ::testing::AssertionFailure() << "no xlogo window";
    x_->Focus(other);
    return ::testing::AssertionSuccess();
  }

  template <typename Done>
  bool PollUntil(Done done, milliseconds timeout = testing_support::kPatience,
                 const std::source_location& where = std::source_location::current()) {
    return testing_support::WaitUntil(done, [] { return true; }, timeout, waited_, where);
  }
  // What the last wait took, for a failure message.
  std::string Waited() const { return "; the last wait " + waited_; }

  bool TitleIs(const char* title) {
    unsigned long found = 0;
    return x_->FindWindow(title, found) && found == window_;
  }

  Capture Grab() {
    Capture c;
    EXPECT_TRUE(x_->CaptureWindow(window_, c));
    return c;
  }

  static inline testing_support::SuiteServer server_;
  std::unique_ptr<testing_support::XClient> x_;
  std::unique_ptr<ChildProcess> child_;
  unsigned long window_ = 0;
  pid_t other_ = -1;
  std::string waited_;
};


// How long a held child is given to show that it answers nothing.
constexpr int kSilence = 300;

TEST_P(HoldTest, AnotherWindowTakingTheFocusHoldsTheGameDimmedUntilTheFocusComesBack) {
  if (!testing_support::ProgramInstalled("xlogo")) GTEST_SKIP() << "xlogo (x11-apps) is not installed";
  Open();
  const Capture picture = Grab();
  ASSERT_FALSE(picture.pixels.empty());
  ASSERT_TRUE(FocusAnotherWindow());
  ASSERT_TRUE(PollUntil([&] { return TitleIs(kHeldTitle); })) << "the title never said the game holds" << Waited();
  // Nothing is pumped through to the game: the line waits for the focus.
  EXPECT_FALSE(Answers("ping", kSilence)) << "the game went on while held";
  // The picture dimmed, by the window only.
  const Capture dimmed = Grab();
  ASSERT_EQ(dimmed.pixels.size(), picture.pixels.size());
  int brighter = 0;
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    for (int shift : {0, 8, 16}) {
      const int was = int((picture.pixels[i] >> shift) & 255), now = int((dimmed.pixels[i] >> shift) & 255);
      if (now > was / 2 + 1) ++brighter;
    }
  EXPECT_EQ(brighter, 0) << "the held picture is not dimmed";

  ASSERT_TRUE(x_->Focus(window_));
  EXPECT_TRUE(Answered("ping", int(testing_support::kPatience.count()))) << "the game did not go on with the focus back";
  EXPECT_TRUE(PollUntil([&] { return TitleIs(kTitle); })) << Waited();
  EXPECT_TRUE(PollUntil([&] { return Grab().pixels == picture.pixels; })) << "the picture stayed dimmed" << Waited();
}

TEST_P(HoldTest, WithoutTheFocusHoldTheGameGoesOnInTheBackground) {
  if (!testing_support::ProgramInstalled("xlogo")) GTEST_SKIP() << "xlogo (x11-apps) is not installed";
  Open(/*no_hold=*/true);
  ASSERT_TRUE(FocusAnotherWindow());
  // Well past the moment the window hears of the loss (SDL tells of it a
  // fifth of a second late), the game keeps answering.
  const auto until = Clock::now() + milliseconds(800);
  while (Clock::now() < until) ASSERT_TRUE(Answers("ping")) << "the game held without the focus hold";
  EXPECT_TRUE(TitleIs(kTitle));
}

TEST_P(HoldTest, PauseHoldsTheGameUntilTheNextKeyAndThatKeyReachesNoScreen) {
  Open();
  ASSERT_TRUE(x_->PressKey("Pause"));
  ASSERT_TRUE(PollUntil([&] { return TitleIs(kPausedTitle); })) << "the title never said the game is paused" << Waited();
  EXPECT_FALSE(Answers("ping", kSilence)) << "the game went on while paused";
  // Shift alone is no key: the game stays paused.
  ASSERT_TRUE(x_->PressKey("Shift_L"));
  EXPECT_FALSE(Answered("ping", kSilence)) << "Shift ended the pause";
  ASSERT_TRUE(x_->PressKey("a"));
  ASSERT_TRUE(Answered("ping", int(testing_support::kPatience.count()))) << "the key did not end the pause";
  EXPECT_TRUE(PollUntil([&] { return TitleIs(kTitle); })) << Waited();
  child_->Send("keys");
  std::string reply;
  ASSERT_TRUE(child_->Receive(reply));
  EXPECT_EQ(reply, "keys") << "the key that ended the pause reached the game";
  // The next key is the game's again.
  ASSERT_TRUE(x_->PressKey("b"));
  ASSERT_TRUE(Answers("ping"));
  child_->Send("keys");
  ASSERT_TRUE(child_->Receive(reply));
  EXPECT_EQ(reply, "keys 98");
}

// A held window ends as promptly as a running one: the close button, Ctrl+C, kill.
struct EndCase {
  const char* name;
  int signal;  // 0: the close button
};

class HeldEndTest : public HoldTest {};

// How soon is the benchmark's figure; here, that a held window ends at all, with its status.
TEST_P(HeldEndTest, AHeldWindowEndsWithItsStatus) {
  const EndCase ends[] = {{"close", 0}, {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}};
  for (const EndCase& end : ends) {
    SCOPED_TRACE(end.name);
    Open();
    ASSERT_TRUE(x_->PressKey("Pause"));
    ASSERT_TRUE(PollUntil([&] { return TitleIs(kPausedTitle); })) << Waited();
    if (end.signal)
      ASSERT_EQ(kill(child_->pid(), end.signal), 0);
    else
      ASSERT_TRUE(x_->RequestClose(window_));
    EXPECT_EQ(child_->Wait(int(testing_support::kPatience.count())), end.signal ? 128 + end.signal : 0);
    child_.reset();
  }
}

// The title tells the player of the window's own doings for a few seconds,
// and the game goes on meanwhile: here the bell muted and unmuted by Scroll
// Lock. (The title is the same on both paths: one of them is enough.)
class WindowTitleTest : public HoldTest {};

TEST_P(WindowTitleTest, ScrollLockMutesTheBellAndTheTitleSaysSoForAFewSeconds) {
  Open();
  ASSERT_TRUE(x_->PressKey("Scroll_Lock"));
  ASSERT_TRUE(PollUntil([&] { return TitleIs("Lander - bell off"); })) << "the title never told of the muted bell" << Waited();
  EXPECT_TRUE(Answers("ping"));
  ASSERT_TRUE(x_->PressKey("Scroll_Lock"));
  ASSERT_TRUE(PollUntil([&] { return TitleIs("Lander - bell on"); })) << Waited();
  // The notice goes after about four seconds; Scroll Lock reached no screen.
  EXPECT_TRUE(PollUntil([&] { return TitleIs(kTitle); })) << Waited();
  child_->Send("keys");
  std::string reply;
  ASSERT_TRUE(child_->Receive(reply));
  EXPECT_EQ(reply, "keys");
}

std::string PathName(const ::testing::TestParamInfo<SdlWindowOptions::Path>& info) {
  return info.param == SdlWindowOptions::kCard ? "Card" : "Framebuffer";
}
INSTANTIATE_TEST_SUITE_P(Paths, HoldTest, ::testing::Values(SdlWindowOptions::kCard, SdlWindowOptions::kFramebuffer),
                         PathName);
INSTANTIATE_TEST_SUITE_P(Paths, HeldEndTest,
                         ::testing::Values(SdlWindowOptions::kCard, SdlWindowOptions::kFramebuffer), PathName);

INSTANTIATE_TEST_SUITE_P(Paths, WindowTitleTest, ::testing::Values(SdlWindowOptions::kFramebuffer), PathName);

}  // namespace
