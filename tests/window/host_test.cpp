// Window tests on a private X server: the picture in 4:3, letterboxing and redraws, typed keys, the close button.
#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/ends/errors.h"
#include "platform/display/frame_fill.h"
#include "platform/display/picture.h"
#include "platform/display/screen_state.h"
#include "platform/sdl/open_window.h"
#include "platform/ends/stop_signals.h"
#include "platform/display/text_cells.h"
#include "support/window/xvfb.h"

namespace {

using platform::KeyEvent;
using platform::ScreenState;
using testing_support::Capture;
using testing_support::ChildProcess;

struct SceneCase {
  platform::ScreenMode mode;
  const char* name;
};
const SceneCase kScenes[] = {
    {platform::Mode640x480, "Mode640x480"},
    {platform::Mode640x350, "Mode640x350"},
    {platform::Mode320x200, "Mode320x200"},
    {platform::ModeText80x25, "Text80x25"},
};

// A picture for each mode with every colour, single-pixel detail that blurs
// or shifts visibly if the scaling is wrong, and two registers changed from
// the standard colours. The two-page mode is drawn out of sight and copied.
std::unique_ptr<ScreenState> Scene(int index) {
  auto s = std::make_unique<ScreenState>();
  const platform::ScreenMode mode = kScenes[index].mode;
  if (mode == platform::ModeText80x25) {
    // The text screen shows characters only: rows of them, with their
    // one-pixel strokes, in light grey made reddish through its register.
    platform::SetScreenMode(*s, platform::Mode640x480);
    platform::SetScreenMode(*s, mode);
    for (int row = 1; row <= 24; ++row) {
      std::string line;
      for (int col = 0; col < 79; ++col) line += char(33 + (row * 7 + col) % 94);
      platform::Locate(*s, row, 1);
      platform::PrintText(*s, line, [] {});
    }
    platform::WriteColorRegister(*s, 7, 50, 10, 10);
    return s;
  }
  if (mode == platform::Mode640x350)
    platform::SetScreenMode(*s, mode, 1, 0);
  else
    platform::SetScreenMode(*s, mode);
  const platform::ModeInfo& info = s->Info();
  const int w = info.width, h = info.height;
  for (int c = 0; c < 16; ++c) platform::FillBox(*s, c * w / 16, 0, (c + 1) * w / 16 - 1, h / 3, c);
  // A checkerboard of single pixels, and a one-pixel grid.
  for (int y = h / 3 + 4; y < h / 3 + 40; ++y)
    for (int x = 8; x < w / 2; ++x) platform::PlotPoint(*s, x, y, (x + y) % 2 ? 15 : 1);
  for (int x = w / 2; x < w; x += 3) platform::DrawLine(*s, x, h / 3 + 4, x, h - 1, 14);
  for (int y = h / 3 + 44; y < h; y += 2) platform::DrawLine(*s, 0, y, w / 2 - 1, y, 12);
  platform::DrawBox(*s, 0, 0, w - 1, h - 1, 10);
  platform::DrawCircle(*s, w / 4, h * 3 / 4, float(h / 8), 11);
  platform::WriteColorRegister(*s, 1, 10, 20, 30);
  platform::WriteColorRegister(*s, 14, 63, 0, 40);
  if (mode == platform::Mode640x350) platform::CopyPage(*s, 1, 0);
  return s;
}

using testing_support::Encode;

// The child: one real window on the given display, driven by the parent's
// lines. It pumps the window's events between lines like a waiting game.
// "line on" and "line off": the game reads a line, or one key at a time.
int WindowChild(const ChildProcess::Link& link, const std::string& display, platform::SdlWindowOptions::Path path,
                const std::vector<platform::KeyBinding>& bindings) {
  setenv("DISPLAY", display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  platform::SdlWindowOptions options;
  options.sound = false;
  options.path = path;
  options.bindings = bindings;
  std::string error;
  std::unique_ptr<platform::Presenter> host = platform::OpenSdlWindow(options, &error);
  if (!host) {
    link.WriteLine("error " + error);
    return 3;
  }
  unsigned long window = 0;
  void* x_display = nullptr;
  if (!testing_support::FindSdlX11Window(window, x_display)) {
    link.WriteLine("error no X11 window");
    return 4;
  }
  platform::Keyboard keyboard;
  link.WriteLine("window " + std::to_string(window));
  // "hold": the window's events are left waiting until the next line, so
  // that keys typed meanwhile are all seen at once, however slowly they came.
  bool hold = false;
  try {
    for (;;) {
      std::string line;
      if (link.ReadLine(line, hold ? -1 : 0)) {
        hold = false;
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "hold") {
          hold = true;
          link.WriteLine("holding");
          continue;
        }
        if (word == "line") {
          std::string on;
          in >> on;
          keyboard.SetEditingLine(on == "on");
        } else if (word == "show") {
          int index = 0;
          in >> index;
          host->Show(*Scene(index));
        } else if (word == "keys") {
          std::string reply = "keys";
          while (auto k = keyboard.Take()) reply += " " + Encode(*k);
          link.WriteLine(reply);
          continue;
        } else if (word == "idle") {
          // A long wait for a key, and a stop from outside a tenth of a
          // second into it: the answer says how long the stop took.
          platform::InstallStopSignalHandlers();
          static std::atomic<std::int64_t> sent_ns{0};
          std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sent_ns = std::chrono::steady_clock::now().time_since_epoch().count();
            kill(getpid(), SIGTERM);
          }).detach();
          try {
            testing_support::PumpOrEnd(*host, keyboard, host->Now() + std::chrono::minutes(10), true);
          } catch (const platform::ProgramExit& end) {
            const auto took = std::chrono::steady_clock::now().time_since_epoch() - std::chrono::nanoseconds(sent_ns.load());
            link.WriteLine("stopped " + std::to_string(end.status) + " after " +
                           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
            throw;
          }
          link.WriteLine("woke without a stop");
          continue;
        } else if (word == "wait") {
          int ms = 0;
          in >> ms;
          link.WriteLine("waiting");
          testing_support::PumpOrEnd(*host, keyboard, host->Now() + std::chrono::milliseconds(ms), false);
          link.WriteLine("waited");
          continue;
        }
        // Every other line is answered once what came before is on the screen.
        testing_support::PumpOrEnd(*host, keyboard, host->Now(), false);
        testing_support::SyncDisplay(x_display);
        testing_support::PumpOrEnd(*host, keyboard, host->Now(), false);
        testing_support::SyncDisplay(x_display);
        link.WriteLine("done " + word);
      }
      testing_support::PumpOrEnd(*host, keyboard, host->Now() + std::chrono::milliseconds(5), false);
    }
  } catch (const platform::ProgramExit& end) {
    host.reset();
    return end.status;
  }
}

// Every window test runs on both ways of showing the picture: the graphics
// card's renderer and the window's own framebuffer.
class WindowTest : public ::testing::TestWithParam<platform::SdlWindowOptions::Path> {
 protected:
  static void SetUpTestSuite() {
    server_.Start();
  }
  static void TearDownTestSuite() {
    server_.Stop();
  }

  void SetUp() override {
    if (!testing_support::ProgramInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server_) << server_.error();
    const std::string display = server_->display();
    const platform::SdlWindowOptions::Path path = GetParam();
    const std::vector<platform::KeyBinding> bindings = Bindings();
    child_ = std::make_unique<ChildProcess>([display, path, bindings](const ChildProcess::Link& link) {
      return WindowChild(link, display, path, bindings);
    });
    std::string line;
    ASSERT_TRUE(child_->Receive(line)) << "the window child said nothing";
    ASSERT_EQ(line.rfind("window ", 0), 0u) << line;
    window_ = std::stoul(line.substr(7));
    x_ = std::make_unique<testing_support::XClient>(display);
    ASSERT_TRUE(x_->ok()) << "cannot talk to " << display;
  }

  // The player's own keys the window opens with.
  virtual std::vector<platform::KeyBinding> Bindings() const { return {}; }

  // Types `keys` with xdotool while the window holds its events, and
  // returns what reached the queue ("keys t0,72 ...").
  // Each key through the X server's test extension, as XClient::PressKey
  // names it: "Control_R+b" holds the right Ctrl itself (xdotool would hold
  // the left one with it).
  std::string TypedKeys(const std::vector<std::string>& keys) {
    // The window looks at the keys only once they have all been typed: on a
    // busy machine a key whose release came half a second after its press
    // would rightly repeat, and this is about what each key gives.
    // One key at a time: SDL takes the same key pressed again among keys
    // that came all at once for the system's repeat of it.
    for (const std::string& key : keys) {
      child_->Send("hold");
      std::string held;
      if (!child_->Receive(held) || held != "holding") return "no hold: " + held;
      if (!x_->PressKey(key)) return "cannot press " + key;
      Do("ping");
    }
    child_->Send("keys");
    std::string reply;
    if (!child_->Receive(reply)) return "no reply";
    return reply;
  }

  // Sends a line and waits for the child to have handled it.
  void Do(const std::string& line) {
    child_->Send(line);
    std::string reply;
    ASSERT_TRUE(child_->Receive(reply)) << line;
    ASSERT_EQ(reply, "done " + line.substr(0, line.find(' '))) << line;
  }
  void Show(int scene) { Do("show " + std::to_string(scene)); }
  // Runs xdotool against the window's display.
  int Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return testing_support::RunProgram(args, server_->display());
  }
  Capture Grab() {
    Capture c;
    EXPECT_TRUE(x_->CaptureWindow(window_, c));
    return c;
  }

  static inline testing_support::SuiteServer server_;
  std::unique_ptr<ChildProcess> child_;
  std::unique_ptr<testing_support::XClient> x_;
  unsigned long window_ = 0;
};


// Compares the picture of `scene` with the window's `rect` of the capture,
// at the centre of every pixel of the mode; writes both pictures when they
// differ. Returns the number of pixels that differ. Where the window is less
// than twice the picture's size the last, linear, step of the scaling blends
// each pixel with its neighbours, so `sharp` false looks only at pixels
// whose neighbours have their colour.
int Compare(const Capture& got, int scene, int rx, int ry, int rw, int rh, const std::string& label,
            bool sharp = true) {
  auto s = Scene(scene);
  std::vector<std::uint32_t> want;
  platform::ToRgba(*s, want);
  const int w = s->Info().width, h = s->Info().height;
  int wrong = 0;
  std::string first;
  auto uniform = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = std::clamp(x + dx, 0, w - 1), ny = std::clamp(y + dy, 0, h - 1);
        if (want[std::size_t(ny) * w + nx] != want[std::size_t(y) * w + x]) return false;
      }
    return true;
  };
  int looked = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!sharp && !uniform(x, y)) continue;
      ++looked;
      const int cx = rx + int((x + 0.5) * rw / w), cy = ry + int((y + 0.5) * rh / h);
      const std::uint32_t g = got.At(cx, cy), e = want[std::size_t(y) * w + x] & 0xFFFFFF;
      bool same = true;
      for (int shift : {0, 8, 16}) same &= std::abs(int((g >> shift) & 255) - int((e >> shift) & 255)) <= 2;
      if (!same && wrong++ == 0) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "first at (%d, %d): window %06x, picture %06x", x, y, g, e);
        first = buf;
      }
    }
  EXPECT_GT(looked, w * h / 4) << label << ": too little of the picture to compare";
  if (wrong) {
    ADD_FAILURE() << label << ": " << wrong << " pixels differ, " << first;
    // The two pictures, to look at: what the game drew and what the window showed.
    const std::string base = ::testing::TempDir() + "window-" + label;
    platform::WritePng(*s, base + "-expected.png");
    std::FILE* f = std::fopen((base + "-window.ppm").c_str(), "wb");
    if (f) {
      std::fprintf(f, "P6 %d %d 255\n", got.width, got.height);
      for (std::uint32_t p : got.pixels) {
        const unsigned char rgb[3] = {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)};
        std::fwrite(rgb, 1, 3, f);
      }
      std::fclose(f);
    }
  }
  return wrong;
}

// The capture's `rect` is exactly the sharp picture of `scene` as the
// window's own scaling makes it, pixel for pixel; the number that differ.
int CompareExactly(const Capture& got, int scene, platform::PictureRect rect, const std::string& label) {
  auto s = Scene(scene);
  std::vector<std::uint32_t> want(std::size_t(got.width) * got.height, 0);
  platform::FrameFiller filler;
  filler.SetPicture(*s, platform::ArgbColours(*s));
  std::vector<platform::RowSpan> rows;
  filler.Fill(want.data(), got.width, rect, true, rows);
  int wrong = 0;
  for (int y = rect.y; y < rect.y + rect.h; ++y)
    for (int x = rect.x; x < rect.x + rect.w; ++x) {
      const std::uint32_t g = got.At(x, y), e = want[std::size_t(y) * got.width + x] & 0xFFFFFF;
      if (g != e && wrong++ == 0)
        ADD_FAILURE() << label << ": first difference at (" << x << ", " << y << "): window " << std::hex << g
                      << ", picture " << e;
    }
  return wrong;
}

// Black, as the bars around the picture must be.
bool AllBlack(const Capture& c, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (c.At(x, y) != 0) return false;
  return true;
}

TEST_P(WindowTest, EachModeFillsTheWindowIn4By3ThroughTheRegisters) {
  // Twice 640x480 fits the 1280x1024 screen.
  Capture c = Grab();
  ASSERT_EQ(c.width, 1280);
  ASSERT_EQ(c.height, 960);
  for (int scene = 0; scene < 4; ++scene) {
    Show(scene);
    c = Grab();
    EXPECT_EQ(Compare(c, scene, 0, 0, 1280, 960, kScenes[scene].name), 0);
    EXPECT_EQ(CompareExactly(c, scene, {0, 0, 1280, 960}, kScenes[scene].name), 0);
  }
}

TEST_P(WindowTest, OtherWindowShapesAreLetterboxedAndRedrawnWithoutANewPicture) {
  if (!testing_support::ProgramInstalled("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  Show(1);
  // A wide window: the picture is the centred 800x600, black bars at the sides.
  ASSERT_EQ(Xdotool({"windowsize", "--sync", std::to_string(window_), "1280", "600"}), 0);
  Do("ping");
  Capture c = Grab();
  ASSERT_EQ(c.width, 1280);
  ASSERT_EQ(c.height, 600);
  EXPECT_EQ(Compare(c, 1, 240, 0, 800, 600, "wide", false), 0);
  EXPECT_EQ(CompareExactly(c, 1, {240, 0, 800, 600}, "wide"), 0);
  EXPECT_TRUE(AllBlack(c, 0, 0, 240, 600));
  EXPECT_TRUE(AllBlack(c, 1040, 0, 1280, 600));

  // A tall one: bars above and below.
  ASSERT_EQ(Xdotool({"windowsize", "--sync", std::to_string(window_), "640", "900"}), 0);
  Do("ping");
  c = Grab();
  ASSERT_EQ(c.height, 900);
  EXPECT_EQ(Compare(c, 1, 0, 210, 640, 480, "tall", false), 0);
  EXPECT_EQ(CompareExactly(c, 1, {0, 210, 640, 480}, "tall"), 0);
  EXPECT_TRUE(AllBlack(c, 0, 0, 640, 210));
  EXPECT_TRUE(AllBlack(c, 0, 690, 640, 900));

  // Hidden and shown again: the window draws its last picture once more.
  // A hidden window holds the game, so the child answers once it is back
  // and has the focus again, which a window manager would give it.
  ASSERT_EQ(Xdotool({"windowunmap", "--sync", std::to_string(window_)}), 0);
  ASSERT_EQ(Xdotool({"windowmap", "--sync", std::to_string(window_)}), 0);
  ASSERT_TRUE(x_->Focus(window_));
  Do("ping");
  c = Grab();
  EXPECT_EQ(Compare(c, 1, 0, 210, 640, 480, "exposed", false), 0);
}

// A screen with room for windows larger than the CPU enlarges pictures for.
class LargeWindowTest : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    server_.Start("2400x1800x24");
  }
};

TEST_P(LargeWindowTest, AWindowTooLargeForTheCardPathToFillOnTheCpuShowsTheSamePicture) {
  if (!testing_support::ProgramInstalled("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  // 2200x1650: no whole multiple of 640 across, and too many pixels to
  // stretch on the CPU each frame; then back to 1280x960, and larger again.
  struct Step {
    int w, h;
    bool sharp;  // at least twice the picture both ways: every pixel keeps its colour
  };
  const Step steps[] = {{2200, 1650, true}, {1280, 960, true}, {2200, 1650, true}, {1000, 750, false}};
  // All of it on the screen, where it can be read back.
  ASSERT_EQ(Xdotool({"windowmove", "--sync", std::to_string(window_), "0", "0"}), 0);
  for (int scene : {1, 0}) {
    Show(scene);
    for (const Step& step : steps) {
      ASSERT_EQ(Xdotool({"windowsize", "--sync", std::to_string(window_), std::to_string(step.w), std::to_string(step.h)}),
                0);
      Do("ping");
      const Capture c = Grab();
      ASSERT_EQ(c.width, step.w);
      ASSERT_EQ(c.height, step.h);
      const std::string label = std::string(kScenes[scene].name) + "-" + std::to_string(step.w);
      EXPECT_EQ(Compare(c, scene, 0, 0, step.w, step.h, label, step.sharp), 0);
    }
  }
}

// A screen wider than the widest picture the window shows.
class HugeWindowTest : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    server_.Start("4400x3400x24");
  }
};

// Peak resident memory of a process, in MiB (0 when it cannot be read).
long PeakMiB(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(f);
  return kb / 1024;
}

TEST_P(HugeWindowTest, BeyondTheWidestPictureTheBarsGrowAndTheMemoryStaysBounded) {
  if (!testing_support::ProgramInstalled("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  ASSERT_EQ(Xdotool({"windowmove", "--sync", std::to_string(window_), "0", "0"}), 0);
  ASSERT_EQ(Xdotool({"windowsize", "--sync", std::to_string(window_), "4400", "3400"}), 0);
  Show(1);
  const Capture c = Grab();
  ASSERT_EQ(c.width, 4400);
  ASSERT_EQ(c.height, 3400);
  // 4096x3072 in the middle, black all round. (So large a picture the card
  // path stretches on the card, linearly: the same picture, not to the bit.)
  if (GetParam() == platform::SdlWindowOptions::kFramebuffer) {
    EXPECT_EQ(CompareExactly(c, 1, {152, 164, 4096, 3072}, "huge"), 0);
  }
  EXPECT_EQ(Compare(c, 1, 152, 164, 4096, 3072, "huge"), 0);
  EXPECT_TRUE(AllBlack(c, 0, 0, 4400, 164));
  EXPECT_TRUE(AllBlack(c, 0, 3236, 4400, 3400));
  EXPECT_TRUE(AllBlack(c, 0, 164, 152, 3236));
  EXPECT_TRUE(AllBlack(c, 4248, 164, 4400, 3236));
  // The framebuffer path holds the picture and little else; the card path's
  // memory is the graphics driver's (a software OpenGL here) and not measured.
  if (GetParam() == platform::SdlWindowOptions::kFramebuffer) {
    EXPECT_LT(PeakMiB(child_->pid()), 100);
  }
}

TEST_P(WindowTest, KeysTypedInTheWindowReachTheQueueAsPcKeyTexts) {
  if (!testing_support::ProgramInstalled("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  ASSERT_EQ(Xdotool({"windowfocus", "--sync", std::to_string(window_)}), 0);
  Do("ping");
  // The window looks at the keys only once they have all been typed: on a
  // busy machine a key whose release came half a second after its press
  // would rightly repeat, and this is about what each key gives.
  child_->Send("hold");
  std::string held;
  ASSERT_TRUE(child_->Receive(held));
  ASSERT_EQ(held, "holding");
  ASSERT_EQ(Xdotool({"key", "--delay", "1", "Up", "Left", "a", "shift+b", "ctrl+c", "alt+x", "F1", "Escape",
                     "Return", "KP_Enter", "shift+Tab", "ctrl+Pause", "1", "shift+Left"}),
            0);
  // Letters and signs of other keyboards, on keys of their own: code page
  // 437 has the first two, not the euro sign.
  for (const char* key : {"eacute", "sterling", "EuroSign", "udiaeresis"}) EXPECT_TRUE(x_->PressKey(key)) << key;
  Do("ping");
  child_->Send("keys");
  std::string reply;
  ASSERT_TRUE(child_->Receive(reply));
  EXPECT_EQ(reply,
            "keys t0,72 t0,75 t97 t66 t3 t0,45 t0,59 t27 t13 t13 t0,15 b t49 t0,75 t130 t156 t129");
}

// The PC keyboard's rules that the window's system once hid, through real
// X key events (a US layout, where the right Alt is a plain Alt).
TEST_P(WindowTest, TheRightAltShiftTheKeypadAltSpaceAndCtrlShiftBracketsAreThePcs) {
  if (!testing_support::ProgramInstalled("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  ASSERT_EQ(Xdotool({"windowfocus", "--sync", std::to_string(window_)}), 0);
  Do("ping");
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    const char* expected;
  };
  const Case cases[] = {
      {"right Alt+Shift with 1, = and [", {"Alt_R+shift+1", "Alt_R+shift+equal", "Alt_R+shift+bracketleft"},
       "keys t0,120 t0,131 n"},
      {"Shift with the keypad without NumLock", {"shift+KP_Up", "shift+KP_Home", "shift+KP_Delete"},
       "keys t56 t55 t46"},
      {"Ctrl with the keypad", {"ctrl+KP_Left", "ctrl+KP_End"}, "keys t0,115 t0,117"},
      {"Alt+space", {"alt+space", "Alt_R+space"}, "keys t32 t32"},
      {"Ctrl+Shift with [ and \\", {"ctrl+shift+bracketleft", "ctrl+shift+backslash"}, "keys t27 t28"},
  };
  for (const Case& c : cases) EXPECT_EQ(TypedKeys(c.keys), c.expected) << c.what;
}

// The player's own keys, the README's and two modifiers made keys.
class BoundWindowTest : public WindowTest {
 protected:
  std::vector<platform::KeyBinding> Bindings() const override {
    return {{SDL_SCANCODE_W, platform::PcKey::kUp},         {SDL_SCANCODE_A, platform::PcKey::kLeft},
            {SDL_SCANCODE_D, platform::PcKey::kRight},      {SDL_SCANCODE_SPACE, platform::PcKey::kUp},
            {SDL_SCANCODE_LSHIFT, platform::PcKey::kDown},  {SDL_SCANCODE_RCTRL, platform::PcKey::kF1}};
  }
};

TEST_P(BoundWindowTest, ABoundKeyIsOnlyItsBindingAndAtALineTheKeysTypeAName) {
  if (!testing_support::ProgramInstalled("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  ASSERT_EQ(Xdotool({"windowfocus", "--sync", std::to_string(window_)}), 0);
  Do("ping");
  // One key at a time: the bindings, and a bound modifier modifies nothing.
  EXPECT_EQ(TypedKeys({"w", "a", "d", "space"}), "keys t0,72 t0,75 t0,77 t0,72");
  EXPECT_EQ(TypedKeys({"Shift_L+b", "Control_R+b"}), "keys t0,80 t98 t0,59 t98");
  // The keys of the same kinds left unbound are modifiers as ever.
  EXPECT_EQ(TypedKeys({"Shift_R+b", "Control_L+b"}), "keys t66 t2");
  // At a line the letters, the space bar and Shift are their own.
  Do("line on");
  EXPECT_EQ(TypedKeys({"Shift_L+d", "a", "v", "e", "space", "Shift_L+s", "w", "a", "n", "Return"}),
            "keys t68 t97 t118 t101 t32 t83 t119 t97 t110 t13");
  Do("line off");
  EXPECT_EQ(TypedKeys({"w"}), "keys t0,72");
}

TEST_P(WindowTest, TheWindowHasTheDesktopEntrysClassAndTheGamesIcon) {
  if (!testing_support::ProgramInstalled("xprop")) GTEST_SKIP() << "xprop is not installed";
  std::string out;
  ASSERT_EQ(testing_support::RunProgram({"xprop", "-id", std::to_string(window_), "WM_CLASS", "_NET_WM_ICON"},
                                        server_->display(), &out),
            0);
  // The desktop entry's StartupWMClass, and the icon drawn by the game.
  EXPECT_NE(out.find("WM_CLASS(STRING) = \"lander\", \"lander\""), std::string::npos) << out.substr(0, 200);
  EXPECT_NE(out.find("Icon (64 x 64)"), std::string::npos) << out.substr(0, 200);
}

TEST_P(WindowTest, AStopSignalEndsALongWaitForAKeyAtOnce) {
  // A window waiting for a key sleeps for long stretches; Ctrl+C or a kill
  // still ends the program at once, not at the wait's end.
  child_->Send("idle");
  std::string line;
  ASSERT_TRUE(child_->Receive(line));
  int status = 0, ms = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "stopped %d after %d", &status, &ms), 2) << line;
  EXPECT_EQ(status, 143);
  // Long before the wait's own end, whatever the machine's load (how soon is
  // the benchmark's figure).
  EXPECT_LT(ms, 60000);
  EXPECT_EQ(child_->Wait(), 143);
}

TEST_P(WindowTest, ClosingTheWindowEndsTheProgramAtOnceWithExitCodeZero) {
  Show(0);
  // The game is in the middle of a long wait, as in a pause or a fade.
  child_->Send("wait 600000");
  std::string line;
  ASSERT_TRUE(child_->Receive(line));
  ASSERT_EQ(line, "waiting");
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(x_->RequestClose(window_));
  EXPECT_EQ(child_->Wait(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::minutes(1));
}

std::string PathName(const ::testing::TestParamInfo<platform::SdlWindowOptions::Path>& info) {
  return info.param == platform::SdlWindowOptions::kCard ? "Card" : "Framebuffer";
}
INSTANTIATE_TEST_SUITE_P(Paths, WindowTest,
                         ::testing::Values(platform::SdlWindowOptions::kCard, platform::SdlWindowOptions::kFramebuffer),
                         PathName);
INSTANTIATE_TEST_SUITE_P(Paths, BoundWindowTest, ::testing::Values(platform::SdlWindowOptions::kFramebuffer));
INSTANTIATE_TEST_SUITE_P(Paths, HugeWindowTest,
                         ::testing::Values(platform::SdlWindowOptions::kCard, platform::SdlWindowOptions::kFramebuffer),
                         PathName);
INSTANTIATE_TEST_SUITE_P(Paths, LargeWindowTest,
                         ::testing::Values(platform::SdlWindowOptions::kCard, platform::SdlWindowOptions::kFramebuffer),
                         PathName);

}  // namespace
