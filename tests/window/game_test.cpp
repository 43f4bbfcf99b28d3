// The real game in a real window: a session played with X key presses, replayed headless to the same pictures, and every way the run can end.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/display/picture.h"
#include "platform/display/screen_state.h"
#include "platform/display/text_cells.h"
#include "platform/input/kept_run.h"
#include "platform/input/replay.h"
#include "support/waits.h"
#include "support/window/xvfb.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Capture;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The game's last words, as the menu writes them.
std::string Farewell() {
  const std::string source = ReadFile(std::string(LANDER_SOURCE_DIR) + "/game/menu.cpp");
  const std::string mark = "kFarewell = \"";
  const std::size_t at = source.find(mark);
  if (at == std::string::npos) return {};
  const std::size_t start = at + mark.size();
  return source.substr(start, source.find('"', start) - start);
}

// A fresh directory for one run of the game, with the title file in it.
std::string GameDir(const std::string& name) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("lander-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(LANDER_SOURCE_DIR) / "data" / "LOGO.DIZ", dir / "LOGO.DIZ");
  return dir.string();
}

// The window's picture sampled at the centres of the mode's pixels, in the
// 4:3 rectangle the window shows it in.
Capture Unscale(const Capture& window, int w, int h) {
  int rw = window.width, rh = window.height;
  if (rw * 3 > rh * 4)
    rw = rh * 4 / 3;
  else
    rh = rw * 3 / 4;
  const int rx = (window.width - rw) / 2, ry = (window.height - rh) / 2;
  Capture out;
  out.width = w;
  out.height = h;
  out.pixels.resize(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.pixels[std::size_t(y) * w + x] = window.At(rx + int((x + 0.5) * rw / w), ry + int((y + 0.5) * rh / h));
  return out;
}

bool Same(const Capture& a, const Capture& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// Where two pictures first differ, for a failure message.
std::string FirstDifference(const Capture& got, const Capture& want) {
  if (got.width != want.width || got.height != want.height)
    return std::to_string(got.width) + "x" + std::to_string(got.height) + " against " + std::to_string(want.width) +
           "x" + std::to_string(want.height);
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (got.At(x, y) != want.At(x, y)) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "first at (%d, %d): %06x, not %06x", x, y, got.At(x, y), want.At(x, y));
        return buf;
      }
  return "none";
}

void WritePpm(const Capture& c, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6 %d %d 255\n", c.width, c.height);
  for (std::uint32_t p : c.pixels) {
    const unsigned char rgb[3] = {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

// The game without a window on a replay, in `dir`: its exit status.
int RunHeadless(const std::string& dir, const std::string& replay) {
  testing_support::ProgramSpec spec;
  spec.argv = {LANDER_BINARY, "--headless", "--replay", replay};
  spec.dir = dir;
  spec.stdout_path = dir + "/stdout.txt";
  spec.stderr_path = dir + "/stderr.txt";
  const pid_t pid = testing_support::StartProgram(spec);
  return pid > 0 ? testing_support::WaitChild(pid, 30000) : -1;
}

// The pictures of the three places the game waits for the player at the
// start, as the game itself makes them without a window: the title's wait
// for a key, the menu's Continue prompt, and the story's wait.
struct Waits {
  Capture title, menu, story;
  std::string error;
};

Waits MakeWaits() {
  Waits w;
  const std::string dir = GameDir("waits");
  std::ofstream(dir + "/waits.replay") << "lander-replay 1\n"
                                          "0 shot title.png\n0 key \" \"\n"
                                          "0 shot menu.png\n0 key \"y\"\n0 key Enter\n"
                                          "0 shot story.png\n0 end\n";
  const int status = RunHeadless(dir, "waits.replay");
  if (status != 0) {
    w.error = "the headless game ended with " + std::to_string(status) + ": " + ReadFile(dir + "/stderr.txt");
    return w;
  }
  for (auto [picture, name] : {std::pair{&w.title, "title"}, {&w.menu, "menu"}, {&w.story, "story"}}) {
    std::string why;
    if (!testing_support::ReadPng(dir + "/" + name + ".png", *picture, &why)) w.error += why + "\n";
  }
  if (w.error.empty()) fs::remove_all(dir);
  return w;
}

class GameWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_.Start();
    waits_ = new Waits(MakeWaits());
  }
  static void TearDownTestSuite() {
    server_.Stop();
    delete waits_;
    waits_ = nullptr;
  }

  void SetUp() override {
    if (!testing_support::ProgramInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server_) << server_.error();
    ASSERT_EQ(waits_->error, "");
    x_ = std::make_unique<testing_support::XClient>(server_->display());
    ASSERT_TRUE(x_->ok()) << "cannot talk to " << server_->display();
    if (!x_->CanPressKeys()) GTEST_SKIP() << "the X server cannot press keys (no XTEST or no libXtst)";
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      testing_support::WaitChild(pid_, 5000);
    }
    // What a failed run left is kept to look at.
    if (!HasFailure())
      for (const std::string& dir : dirs_) fs::remove_all(dir);
  }

  std::string Dir(const std::string& name) {
    dirs_.push_back(GameDir(name));
    return dirs_.back();
  }

  // Starts the game in a window, in a directory of its own.
  // `prepare` changes the directory's files before the game starts.
  void Start(const std::string& name, std::vector<std::string> args,
             std::vector<std::pair<std::string, std::string>> env = {},
             const std::function<void(const std::string& dir)>& prepare = {}) {
    dir_ = Dir(name);
    if (prepare) prepare(dir_);
    testing_support::ProgramSpec spec;
    spec.argv = {LANDER_BINARY};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.env = {{"DISPLAY", server_->display()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}};
    // In a sanitizer build the window's desktop libraries (D-Bus, the GL
    // driver) leave allocations at exit that are none of the game's; its
    // own are checked by the runs without a window.
    const char* asan = std::getenv("ASAN_OPTIONS");
    spec.env.push_back({"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0"});
    // The way the window shows its pictures, when the test names one.
    if (!presenter_.empty()) spec.env.push_back({"LANDER_PRESENTER", presenter_});
    // The player's settings file is the run's own (none unless a test makes one).
    spec.env.push_back({"XDG_CONFIG_HOME", dir_ + "/config"});
    // So is the folder the window keeps its run in.
    spec.env.push_back({"XDG_STATE_HOME", dir_ + "/state"});
    spec.env.insert(spec.env.end(), env.begin(), env.end());
    spec.dir = dir_;
    spec.stdout_path = dir_ + "/stdout.txt";
    spec.stderr_path = dir_ + "/stderr.txt";
    spec.closed_descriptors = closed_descriptors_;
    pid_ = testing_support::StartProgram(spec);
    ASSERT_GT(pid_, 0);
  }

  // True while the game has not ended (its end is left for End to collect).
  bool Running() {
    siginfo_t info{};
    return waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }

  std::string Why() {
    return (waited_.empty() ? "" : "; the last wait " + waited_) + "; the game's errors: " + ReadFile(dir_ + "/stderr.txt");
  }

  // Polls until `done` holds, at most `timeout`; false when the game ended first.
  template <typename Done>
  bool PollUntil(Done done, milliseconds timeout = testing_support::kPatience,
                 const std::source_location& where = std::source_location::current()) {
    return testing_support::WaitUntil(done, [&] { return Running(); }, timeout, waited_, where);
  }

  ::testing::AssertionResult WaitForWindow() {
    if (!PollUntil([&] { return x_->FindWindow("Lander", window_); }))
      return ::testing::AssertionFailure() << "no window titled Lander" << Why();
    x_->Focus(window_);
    return ::testing::AssertionSuccess();
  }

  // What the window shows now, at the mode's size.
  Capture Shown(int w = 640, int h = 480) {
    Capture c;
    if (!x_->CaptureWindow(window_, c) || c.width == 0) return {};
    return Unscale(c, w, h);
  }

  ::testing::AssertionResult WaitUntilShows(const Capture& picture, const std::string& what) {
    Capture last;
    if (PollUntil([&] { return Same(last = Shown(picture.width, picture.height), picture); }))
      return ::testing::AssertionSuccess();
    if (last.width == 0)
      return ::testing::AssertionFailure() << "the window " << window_ << " cannot be read (it was shown, then replaced?)"
                                           << Why();
    std::string file = dir_ + "/window-" + what + ".ppm";
    std::replace(file.begin() + dir_.size(), file.end(), ' ', '-');
    WritePpm(last, file);
    return ::testing::AssertionFailure() << "the window never showed the " << what << " picture ("
                                         << FirstDifference(last, picture) << "; last capture in " << file << ")"
                                         << Why();
  }

  ::testing::AssertionResult WaitUntilChangesFrom(const Capture& picture, const std::string& what) {
    if (PollUntil([&] {
          const Capture now = Shown(picture.width, picture.height);
          return now.width != 0 && !Same(now, picture);
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window kept showing " << what << Why();
  }

  ::testing::AssertionResult Press(const std::string& key) {
    if (x_->PressKey(key)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cannot press " << key;
  }

  ::testing::AssertionResult WaitForFile(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    if (PollUntil([&] { return fs::exists(path); })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " was never written" << Why();
  }

  // The exit status, waiting at most `timeout` for the end.
  int End(milliseconds timeout = testing_support::kPatience,
          const std::source_location& where = std::source_location::current()) {
    testing_support::WaitUntil([&] { return !Running(); }, [] { return true; }, timeout, waited_, where);
    const int status = testing_support::WaitChild(pid_, 1000);
    pid_ = -1;
    return status;
  }

  static inline testing_support::SuiteServer server_;
  static Waits* waits_;
  std::unique_ptr<testing_support::XClient> x_;
  std::string dir_;
  std::string waited_;  // what the last wait took, for a failure message
  std::vector<std::string> dirs_;
  std::string presenter_;  // "card", "framebuffer", or empty for the game's own choice
  std::vector<int> closed_descriptors_;  // closed in the game when it starts
  pid_t pid_ = -1;
  unsigned long window_ = 0;
};

Waits* GameWindowTest::waits_ = nullptr;

TEST_F(GameWindowTest, PauseAtTheTitleHoldsItAndTheKeyThatEndsThePauseIsInNoRecord) {
  const Waits& w = *waits_;
  Start("pause", {"--record", "pause.replay"});
  ASSERT_TRUE(WaitForWindow());
  ASSERT_TRUE(WaitUntilShows(w.title, "title"));
  const auto titled = [&](const char* title) {
    unsigned long found = 0;
    return x_->FindWindow(title, found) && found == window_;
  };
  ASSERT_TRUE(Press("Pause"));
  ASSERT_TRUE(PollUntil([&] { return titled("Lander - paused, any key goes on"); })) << Why();
  // Any key would end the title's wait; this one only ends the pause.
  ASSERT_TRUE(Press("a"));
  ASSERT_TRUE(PollUntil([&] { return titled("Lander"); })) << Why();
  ASSERT_TRUE(Press("space"));
  ASSERT_TRUE(WaitUntilShows(w.menu, "menu"));
  ASSERT_TRUE(Press("n"));
  ASSERT_TRUE(Press("Return"));
  EXPECT_EQ(End(), 0) << Why();

  // The record holds the keys that reached the game, nothing of the pause.
  const std::string record = ReadFile(dir_ + "/pause.replay");
  std::string keys;
  try {
    for (const platform::ReplayEvent& e : platform::ParseReplay(record, "pause.replay").events)
      if (e.kind == platform::ReplayEvent::kKey) keys += char(e.code);
  } catch (const platform::ReplayError& e) {
    FAIL() << e.what() << "\n" << record;
  }
  EXPECT_EQ(keys, " n\r") << record;
}

TEST_F(GameWindowTest, WithoutASoundCardTheGameStartsWithoutAWordOnStandardError) {
  // ALSA asked for a sound card where there may be none: it has much to say
  // about that, and the window lets none of it through. (With a card the
  // bell plays and there is nothing to say either.)
  const std::string replays = Dir("quiet-replay");
  std::ofstream(replays + "/end.replay") << "lander-replay 1\n0 end\n";
  Start("quiet", {"--replay", replays + "/end.replay"}, {{"SDL_AUDIODRIVER", "alsa"}});
  ASSERT_EQ(End(), 0) << Why();
  EXPECT_EQ(ReadFile(dir_ + "/stderr.txt"), "");
}

// A closed standard output is taken by no file the window opens, and a
// pictures folder whose name holds a NUL is no folder: Print Screen saves
// into the default one, and the farewell ends the game at once.
TEST_F(GameWindowTest, AClosedStandardOutputAndAPoisonedPicturesFolderLetTheGameEndAsUsual) {
  const Waits& w = *waits_;
  const std::string home = Dir("poisoned-home");
  fs::create_directories(home + "/.config");
  fs::create_directories(home + "/pics");
  std::string line = "XDG_PICTURES_DIR=\"" + home + "/pics";
  line.push_back('\0');
  line += "/x\"\n";
  std::ofstream(home + "/.config/user-dirs.dirs", std::ios::binary) << line;
  closed_descriptors_ = {1};
  Start("closed-out", {}, {{"HOME", home}, {"XDG_CONFIG_HOME", ""}});
  ASSERT_TRUE(WaitForWindow());
  ASSERT_TRUE(WaitUntilShows(w.title, "title"));
  ASSERT_TRUE(Press("Print"));
  const std::string picture = home + "/Pictures/Lander/lander-0001.png";
  ASSERT_TRUE(PollUntil([&] { return fs::exists(picture); })) << "no picture in the default folder" << Why();
  EXPECT_TRUE(fs::is_empty(home + "/pics"));
  ASSERT_TRUE(Press("space"));
  ASSERT_TRUE(WaitUntilShows(w.menu, "menu"));
  ASSERT_TRUE(Press("n"));
  ASSERT_TRUE(Press("Return"));
  EXPECT_EQ(End(), 0) << Why();
  EXPECT_EQ(ReadFile(dir_ + "/stderr.txt"), "");
}

// The window's two ways of showing pictures: the graphics card's renderer
// and the window's own framebuffer.
const char* const kPaths[] = {"card", "framebuffer"};

class GamePathTest : public GameWindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    presenter_ = GetParam();
  }
};

TEST_P(GamePathTest, ASessionPlayedInTheWindowReplaysHeadlessToTheSamePictures) {
  const Waits& w = *waits_;
  Start("session", {"--record", "session.replay", "--screenshot-dir", "."});
  ASSERT_TRUE(WaitForWindow());

  // At each of the three waits: Print Screen, the picture file, and the
  // window showing that same picture.
  struct Shot {
    const char* wait;
    const Capture* picture;
    std::vector<std::string> keys_after;  // what the player types then
  };
  const Shot shots[] = {
      {"title", &w.title, {"space"}},
      {"menu", &w.menu, {"y", "Return"}},
      {"story", &w.story, {"space"}},
  };
  int number = 0;
  for (const Shot& shot : shots) {
    ASSERT_TRUE(WaitUntilShows(*shot.picture, shot.wait));
    ASSERT_TRUE(Press("Print"));
    char name[32];
    std::snprintf(name, sizeof name, "lander-%04d.png", ++number);
    ASSERT_TRUE(WaitForFile(name));
    Capture png;
    std::string why;
    ASSERT_TRUE(testing_support::ReadPng(dir_ + "/" + name, png, &why)) << why;
    const Capture window = Shown(png.width, png.height);
    EXPECT_TRUE(Same(window, png)) << shot.wait << ": the window and " << name << " differ, "
                                   << FirstDifference(window, png);
    for (const std::string& key : shot.keys_after) ASSERT_TRUE(Press(key));
  }

  // The descent: once its frames are on the window, thrust, left, right, a
  // picture of the flight, and Esc back to the menu.
  ASSERT_TRUE(WaitUntilChangesFrom(w.story, "the story"));
  for (const char* key : {"Up", "Left", "Right", "Print", "Escape"}) ASSERT_TRUE(Press(key));
  ASSERT_TRUE(WaitForFile("lander-0004.png"));
  ASSERT_TRUE(WaitUntilShows(w.menu, "menu after the descent"));
  ASSERT_TRUE(Press("n"));
  ASSERT_TRUE(Press("Return"));
  EXPECT_EQ(End(), 0) << Why();

  const std::string farewell = Farewell();
  ASSERT_FALSE(farewell.empty()) << "no farewell found in game/menu.cpp";
  const std::string out = ReadFile(dir_ + "/stdout.txt");
  EXPECT_NE(out.find(farewell), std::string::npos) << "standard output: " << out;

  // The record, played without a window elsewhere, takes the same pictures
  // at the same moments of the game, the one in flight included.
  const std::string record = ReadFile(dir_ + "/session.replay");
  for (const char* key : {" key Up", " key Left", " key Right", " key Esc", " key \"n\""})
    EXPECT_NE(record.find(key), std::string::npos) << key << " is not in the record:\n" << record;
  const std::string again = Dir("session-replayed");
  fs::copy_file(dir_ + "/session.replay", again + "/session.replay");
  ASSERT_EQ(RunHeadless(again, "session.replay"), 0) << ReadFile(again + "/stderr.txt");
  EXPECT_NE(ReadFile(again + "/stdout.txt").find(farewell), std::string::npos);
  for (int i = 1; i <= 4; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "lander-%04d.png", i);
    Capture live, replayed;
    std::string why;
    ASSERT_TRUE(testing_support::ReadPng(dir_ + "/" + name, live, &why)) << why;
    ASSERT_TRUE(testing_support::ReadPng(again + "/" + name, replayed, &why)) << why;
    // The player's picture is the one seen, 4:3 and enlarged; the replay's
    // shot is the stored one, at the mode's own size: the same picture.
    const Capture seen = Unscale(live, replayed.width, replayed.height);
    EXPECT_TRUE(Same(seen, replayed)) << name << ": " << FirstDifference(replayed, seen);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, GamePathTest, ::testing::ValuesIn(kPaths), [](const auto& info) {
  std::string path = info.param;
  path[0] = char(std::toupper(path[0]));
  return path;
});

// Where the game is when the run is ended from outside.
enum class Stage { kKeyWait, kPause, kLineInput, kFade, kFlight };
struct EndCase {
  Stage stage;
  const char* stage_name;
  int signal;  // 0: the window's close button
  const char* end_name;
  const char* path;  // how the window shows its pictures
};
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.end_name << " during " << c.stage_name << " on the " << c.path << " path";
}

std::vector<EndCase> EndCases() {
  const std::pair<Stage, const char*> stages[] = {{Stage::kKeyWait, "KeyWait"},
                                                  {Stage::kPause, "Pause"},
                                                  {Stage::kLineInput, "LineInput"},
                                                  {Stage::kFade, "Fade"},
                                                  {Stage::kFlight, "Flight"}};
  const std::pair<int, const char*> ends[] = {{0, "Close"}, {SIGINT, "Sigint"}, {SIGTERM, "Sigterm"}};
  std::vector<EndCase> cases;
  for (auto [stage, stage_name] : stages)
    for (auto [signal, end_name] : ends)
      for (const char* path : kPaths) cases.push_back({stage, stage_name, signal, end_name, path});
  return cases;
}

class GameEndTest : public GameWindowTest, public ::testing::WithParamInterface<EndCase> {
 protected:
  // How far the cyan of the menu's frame has faded: its green, 170 at full
  // strength (register 42), 0 at the end.
  int FrameCyan() {
    const Capture c = Shown();
    return c.width ? int((c.At(79, 200) >> 8) & 255) : -1;
  }

  // Plays up to `stage` and makes sure the game is in it.
  void PlayTo(Stage stage) {
    const Waits& w = *waits_;
    ASSERT_TRUE(WaitUntilShows(w.title, "title"));
    if (stage == Stage::kKeyWait) return;
    ASSERT_TRUE(Press("space"));
    if (stage == Stage::kPause) {
      // The menu's lines come one pause after another for nearly two
      // seconds; its first line on the window is the first pause.
      ASSERT_TRUE(WaitUntilChangesFrom(w.title, "the title"));
      ASSERT_FALSE(Same(Shown(), w.menu)) << "the menu was already finished";
      return;
    }
    ASSERT_TRUE(WaitUntilShows(w.menu, "menu"));
    if (stage == Stage::kLineInput) return;
    if (stage == Stage::kFade) {
      ASSERT_TRUE(Press("n"));
      ASSERT_TRUE(Press("Return"));
      // In the fade: a picture with the frame's cyan begun to fade and not
      // yet gone (how far it has come depends on how soon this machine
      // looked, and does not matter: the end comes during it).
      ASSERT_TRUE(PollUntil([&] {
        const int seen = FrameCyan();
        return seen > 0 && seen < 170;
      })) << Why();
      return;
    }
    ASSERT_TRUE(Press("y"));
    ASSERT_TRUE(Press("Return"));
    ASSERT_TRUE(WaitUntilShows(w.story, "story"));
    ASSERT_TRUE(Press("space"));
    ASSERT_TRUE(WaitUntilChangesFrom(w.story, "the story"));
    // Two different frames: the descent is running.
    const Capture frame = Shown(640, 350);
    ASSERT_TRUE(WaitUntilChangesFrom(frame, "one frame of the descent"));
  }
};

// How soon the end comes is the benchmark's figure (bench/tools/cpu_compare.sh:
// a stop at the title's wait); here, that it comes in every stage at all,
// with its status and the record whole.
TEST_P(GameEndTest, EndsWithItsStatusAndACompleteRecord) {
  const EndCase& c = GetParam();
  presenter_ = c.path;
  Start(std::string(c.stage_name) + "-" + c.end_name + "-" + c.path, {"--record", "record.replay"});
  ASSERT_TRUE(WaitForWindow());
  PlayTo(c.stage);
  if (HasFatalFailure()) return;

  if (c.signal)
    ASSERT_EQ(kill(pid_, c.signal), 0);
  else
    ASSERT_TRUE(x_->RequestClose(window_));
  const int status = End();
  EXPECT_EQ(status, c.signal ? 128 + c.signal : 0) << Why();

  // The record holds whole lines only, reads back, and says where it ended.
  const std::string record = ReadFile(dir_ + "/record.replay");
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record.back(), '\n') << record;
  try {
    const platform::ReplayScript script = platform::ParseReplay(record, "record.replay");
    ASSERT_FALSE(script.events.empty());
    EXPECT_EQ(script.events.back().kind, platform::ReplayEvent::kEnd) << record;
  } catch (const platform::ReplayError& e) {
    ADD_FAILURE() << e.what() << "\n" << record;
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, GameEndTest, ::testing::ValuesIn(EndCases()), [](const auto& info) {
  std::string path = info.param.path;
  path[0] = char(std::toupper(path[0]));
  return std::string(info.param.end_name) + "During" + info.param.stage_name + "On" + path;
});

// A title file of 4 GiB of nothing: while it is read the window still
// answers, and a signal or a closed window ends the game within half a second.
TEST_F(GameWindowTest, WhileAHugeTitleFileIsReadTheWindowAnswersAndEveryEndIsPrompt) {
  for (const int sig : {SIGTERM, 0}) {
    SCOPED_TRACE(sig);
    Start(sig ? "huge-title-signal" : "huge-title-close", {}, {}, [](const std::string& dir) {
      fs::resize_file(dir + "/LOGO.DIZ", std::uintmax_t{4} << 30);
    });
    ASSERT_TRUE(WaitForWindow());
    // Once 64 MiB are read the title is in the middle of its file.
    const std::string io = "/proc/" + std::to_string(pid_) + "/io";
    const auto read_so_far = [&] {
      const std::string text = ReadFile(io);
      const auto at = text.find("rchar: ");
      return at == std::string::npos ? -1ll : std::stoll(text.substr(at + 7));
    };
    ASSERT_TRUE(PollUntil([&] { return read_so_far() >= (64ll << 20); })) << Why();
    if (sig)
      ASSERT_EQ(kill(pid_, sig), 0);
    else
      ASSERT_TRUE(x_->RequestClose(window_));
    // Prompt, whatever the machine's speed: the game ended in the middle of
    // the file, not once it had read it all (what it read is still to be
    // seen until its end is collected).
    ASSERT_TRUE(testing_support::WaitUntil([&] { return !Running(); }, [] { return true; }, testing_support::kPatience,
                                           waited_, std::source_location::current()))
        << Why();
    const long long read = read_so_far();
    EXPECT_GT(read, 0) << Why();
    EXPECT_LT(read, std::int64_t{4} << 30) << "the game read the whole title file before it ended";
    EXPECT_EQ(End(), sig ? 128 + sig : 0) << Why();
  }
}

// The game's sound through SDL's disk driver, which writes the samples to a
// file in real time instead of to a loudspeaker.
class GameSoundTest : public GameWindowTest {
 protected:
  static void SetUpTestSuite() {
    // A small screen: the window opens at 640x480 and costs little to draw.
    server_.Start("800x600x24");
  }

  void SetUp() override {
    if (!testing_support::ProgramInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server_) << server_.error();
    bool disk = false;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) disk |= std::string(SDL_GetAudioDriver(i)) == "disk";
    if (!disk) GTEST_SKIP() << "this SDL has no disk audio driver";
  }
};

TEST_F(GameSoundTest, TheTouchdownBellIsAnEightHundredHertzToneOnTheSoundDevice) {
  // The recorded session with its one touchdown, shown in the window at a
  // quick frame rate.
  Start("sound", {"--fps", "240", "--replay", std::string(LANDER_TEST_DATA) + "/session.replay"},
        {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "bell.raw"}});
  ASSERT_EQ(End(milliseconds(240000)), 0) << Why();

  // Mono 16-bit samples at 48 kHz, as the window asks for them.
  const std::string raw = ReadFile(dir_ + "/bell.raw");
  std::vector<std::int16_t> samples(raw.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = std::int16_t(std::uint8_t(raw[2 * i]) | std::uint8_t(raw[2 * i + 1]) << 8);
  ASSERT_GT(samples.size(), 48000u) << "the sound device wrote less than a second";
  struct Tone {
    std::size_t first, count;
  };
  std::vector<Tone> tones;
  for (std::size_t i = 0; i < samples.size();) {
    if (samples[i] == 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < samples.size() && samples[j] != 0) ++j;
    tones.push_back({i, j - i});
    i = j;
  }
  // One bell on the console, one tone on the sound device.
  const std::string out = ReadFile(dir_ + "/stdout.txt");
  ASSERT_EQ(std::count(out.begin(), out.end(), '\a'), 1);
  ASSERT_EQ(tones.size(), 1u);
  const Tone& t = tones[0];
  EXPECT_NEAR(double(t.count) / 48000, 0.25, 0.01);
  int flips = 0;
  for (std::size_t i = t.first + 1; i < t.first + t.count; ++i) {
    ASSERT_EQ(std::abs(samples[i]), std::abs(samples[t.first])) << "a square wave has two levels; sample " << i;
    if ((samples[i] > 0) != (samples[i - 1] > 0)) ++flips;
  }
  EXPECT_NEAR((flips + 1) / 2.0 / (double(t.count) / 48000), 800, 10);
}

// The names of the keys a record holds, in order.
std::vector<std::string> RecordedKeys(const std::string& record, const std::string& name) {
  std::vector<std::string> keys;
  try {
    for (const platform::ReplayEvent& e : platform::ParseReplay(record, name).events)
      if (e.kind == platform::ReplayEvent::kKey) keys.push_back(platform::KeyName(e.Key()).value_or("?"));
  } catch (const platform::ReplayError& e) {
    keys.push_back(e.what());
  }
  return keys;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += n + " ";
  return s;
}

// The player's own keys from the settings file: W, A and D steer the flight
// as Up, Left and Right, F12 takes the picture; the record holds the PC keys
// the game read, the same as a session played with the usual keys.
TEST_F(GameWindowTest, BoundKeysSteerTheFlightAndTheRecordIsThatOfTheUsualKeys) {
  const Waits& w = *waits_;
  struct Run {
    const char* name;
    std::vector<std::string> picture_and_flight;  // the picture key, then Up, Left, Right
    std::vector<std::string> record;
    std::string trace;
    Capture picture;
  };
  Run runs[] = {{"usual-keys", {"Print", "Up", "Left", "Right"}, {}, {}, {}},
                {"bound-keys", {"F12", "w", "a", "d"}, {}, {}, {}}};
  for (Run& run : runs) {
    SCOPED_TRACE(run.name);
    Start(run.name, {"--record", "keys.replay", "--trace", "keys.trace", "--screenshot-dir", "."}, {},
          [](const std::string& dir) {
            fs::create_directories(dir + "/config/lander");
            std::ofstream(dir + "/config/lander/lander.conf")
                << "# WASD and a picture key the desktop does not take\n"
                   "[keys]\nW = Up\nA = Left\nD = Right\nF12 = Picture\n";
          });
    ASSERT_TRUE(WaitForWindow());
    ASSERT_TRUE(WaitUntilShows(w.title, "title"));
    ASSERT_TRUE(Press(run.picture_and_flight[0]));
    ASSERT_TRUE(WaitForFile("lander-0001.png"));
    std::string why;
    ASSERT_TRUE(testing_support::ReadPng(dir_ + "/lander-0001.png", run.picture, &why)) << why;
    for (const char* key : {"space", "y", "Return"}) ASSERT_TRUE(Press(key));
    ASSERT_TRUE(WaitUntilShows(w.story, "story"));
    ASSERT_TRUE(Press("space"));
    ASSERT_TRUE(WaitUntilChangesFrom(w.story, "the story"));
    for (std::size_t i = 1; i < run.picture_and_flight.size(); ++i) ASSERT_TRUE(Press(run.picture_and_flight[i]));
    ASSERT_TRUE(Press("Escape"));
    ASSERT_TRUE(WaitUntilShows(w.menu, "menu after the descent"));
    ASSERT_TRUE(Press("n"));
    ASSERT_TRUE(Press("Return"));
    EXPECT_EQ(End(), 0) << Why();
    EXPECT_EQ(ReadFile(dir_ + "/stderr.txt"), "");
    run.record = RecordedKeys(ReadFile(dir_ + "/keys.replay"), "keys.replay");
    run.trace = ReadFile(dir_ + "/keys.trace");
  }
  const std::vector<std::string> expected = {"\" \"", "\"y\"", "Enter", "\" \"", "Up",
                                             "Left", "Right", "Esc", "\"n\"", "Enter"};
  EXPECT_EQ(runs[0].record, expected) << Joined(runs[0].record);
  EXPECT_EQ(runs[1].record, runs[0].record) << Joined(runs[1].record);
  // The flight read them: thrust, then the two steps sideways.
  for (const char* key : {R"("key":"\u0000H")", R"("key":"\u0000K")", R"("key":"\u0000M")"})
    EXPECT_NE(runs[1].trace.find(key), std::string::npos) << key << " is in no frame of the trace";
  // F12 saved the title's picture as Print Screen does.
  EXPECT_TRUE(Same(runs[1].picture, runs[0].picture)) << FirstDifference(runs[1].picture, runs[0].picture);
}

// The name prompt as the score screen shows it: "Enter Your Name:" and the
// edit cursor where the name starts, in cyan on black.
Capture NamePrompt() {
  platform::ScreenState s;
  platform::SetScreenMode(s, platform::Mode640x480);
  platform::SetColor(s, 3);
  platform::Locate(s, 10, 15);
  platform::PrintText(s, "Enter Your Name:", [] {});
  platform::DrawCursorBar(s, 10, 37, s.Info().cell_height - 2, 3);
  Capture c;
  c.width = s.Info().width;
  c.height = s.Info().height;
  platform::ToRgba(s, c.pixels);
  for (std::uint32_t& p : c.pixels) p &= 0xFFFFFF;
  return c;
}

// Where a run of keys stands in a record's keys, or npos.
std::size_t Find(const std::vector<std::string>& keys, const std::vector<std::string>& run) {
  const auto at = std::search(keys.begin(), keys.end(), run.begin(), run.end());
  return at == keys.end() ? std::string::npos : std::size_t(at - keys.begin());
}

// The README's own keys (W, A, D and the space bar steer; F12 takes the
// picture) steer the flight, and at the score table the same keys type
// the player's name; the record replays headless to the same picture.
TEST_F(GameWindowTest, BoundKeysSteerTheFlightAndTheSameKeysTypeANameAtTheScoreTable) {
  const Waits& w = *waits_;
  const Capture prompt = NamePrompt();
  Start("bound-name", {"--fps", "240", "--record", "name.replay", "--trace", "name.trace", "--screenshot-dir", "."},
        {}, [](const std::string& dir) {
          fs::create_directories(dir + "/config/lander");
          std::ofstream(dir + "/config/lander/lander.conf")
              << "[keys]\nW = Up\nA = Left\nD = Right\nSpace = Up\nF12 = Picture\n";
        });
  ASSERT_TRUE(WaitForWindow());
  ASSERT_TRUE(WaitUntilShows(w.title, "title"));
  // The menu's answer is a line: y is typed as ever.
  for (const char* key : {"space", "y", "Return"}) ASSERT_TRUE(Press(key));
  ASSERT_TRUE(WaitUntilShows(w.story, "story"));
  ASSERT_TRUE(Press("space"));
  ASSERT_TRUE(WaitUntilChangesFrom(w.story, "the story"));
  for (const char* key : {"w", "a", "d", "space"}) ASSERT_TRUE(Press(key));
  // Down means nothing in flight and ends every wait for a key, until the
  // three lives are spent and the name is asked for.
  const auto until = Clock::now() + std::chrono::seconds(90);
  bool asked = false;
  while (!asked && Clock::now() < until && Running()) {
    ASSERT_TRUE(Press("Down"));
    asked = PollUntil([&] { return Same(Shown(), prompt); }, milliseconds(300));
  }
  ASSERT_TRUE(asked) << "the name was never asked for" << Why();
  // Each key once the one before it is on the screen.
  for (const char* key : {"shift+d", "a", "v", "e", "space", "shift+s", "w", "a", "n"}) {
    const Capture before = Shown();
    ASSERT_TRUE(Press(key));
    ASSERT_TRUE(WaitUntilChangesFrom(before, std::string("the name before ") + key));
  }
  ASSERT_TRUE(Press("Return"));
  ASSERT_TRUE(WaitUntilChangesFrom(prompt, "the name prompt"));
  // At the score table F12 is the picture key still.
  ASSERT_TRUE(Press("F12"));
  ASSERT_TRUE(WaitForFile("lander-0001.png"));
  ASSERT_TRUE(Press("Return"));
  ASSERT_TRUE(WaitUntilShows(w.menu, "menu after the score table"));
  ASSERT_TRUE(Press("n"));
  ASSERT_TRUE(Press("Return"));
  EXPECT_EQ(End(), 0) << Why();

  const std::vector<std::string> keys = RecordedKeys(ReadFile(dir_ + "/name.replay"), "name.replay");
  EXPECT_NE(Find(keys, {"\"y\"", "Enter"}), std::string::npos) << Joined(keys);
  EXPECT_NE(Find(keys, {"Up", "Left", "Right", "Up"}), std::string::npos) << "the flight: " << Joined(keys);
  EXPECT_NE(Find(keys, {"\"D\"", "\"a\"", "\"v\"", "\"e\"", "\" \"", "\"S\"", "\"w\"", "\"a\"", "\"n\"", "Enter"}),
            std::string::npos)
      << "the name: " << Joined(keys);
  const std::string trace = ReadFile(dir_ + "/name.trace");
  for (const char* key : {R"("key":"\u0000H")", R"("key":"\u0000K")", R"("key":"\u0000M")"})
    EXPECT_NE(trace.find(key), std::string::npos) << key << " is in no frame of the trace";
  // The record replays headless to the same score table, the name on it.
  const std::string again = Dir("bound-name-replayed");
  fs::copy_file(dir_ + "/name.replay", again + "/name.replay");
  ASSERT_EQ(RunHeadless(again, "name.replay"), 0) << ReadFile(again + "/stderr.txt");
  Capture live, replayed;
  std::string why;
  ASSERT_TRUE(testing_support::ReadPng(dir_ + "/lander-0001.png", live, &why)) << why;
  ASSERT_TRUE(testing_support::ReadPng(again + "/lander-0001.png", replayed, &why)) << why;
  const Capture seen = Unscale(live, replayed.width, replayed.height);
  EXPECT_TRUE(Same(seen, replayed)) << FirstDifference(replayed, seen);
}

// The window never comes out larger than the screen (1280x1024 here, where
// 2 is the largest scale that fits): a scale that does not fit is lowered to
// it with one line, and either end of the range that fits opens as asked.
TEST_F(GameWindowTest, TheScaleIsLoweredToFitTheScreenAndKeptAtEitherEndOfWhatFits) {
  struct Case {
    const char* scale;
    int width, height;
    std::string said;
  };
  const Case cases[] = {
      {"1", 640, 480, ""},
      {"2", 1280, 960, ""},
      {"3", 1280, 960,
       "lander: scale 3 (1920x1440) does not fit the screen (1280x1024 usable); the window opens at scale 2 "
       "(1280x960)\n"},
      {"16", 1280, 960,
       "lander: scale 16 (10240x7680) does not fit the screen (1280x1024 usable); the window opens at scale 2 "
       "(1280x960)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("--scale ") + c.scale);
    Start(std::string("scale-") + c.scale, {"--scale", c.scale});
    ASSERT_TRUE(WaitForWindow());
    ASSERT_TRUE(WaitUntilShows(waits_->title, "title"));
    Capture inside;
    ASSERT_TRUE(x_->CaptureWindow(window_, inside));
    EXPECT_EQ(inside.width, c.width);
    EXPECT_EQ(inside.height, c.height);
    ASSERT_TRUE(x_->RequestClose(window_));
    EXPECT_EQ(End(), 0) << Why();
    EXPECT_EQ(ReadFile(dir_ + "/stderr.txt"), c.said);
  }
}

}  // namespace

namespace {

// Where a run is left, and how: a moment of the game, and the window closed
// or the game killed there, at once or some way into it.
struct LeftCase {
  const char* name;
  Stage stage;
  int signal;     // 0: closed by the window manager
  int later_ms;   // how long after reaching the moment
};

const LeftCase kLeftCases[] = {
    {"KilledAtTheMenuWithLettersTyped", Stage::kLineInput, SIGKILL, 0},
    {"ClosedAtTheTitle", Stage::kKeyWait, 0, 0},
    {"KilledInFlight", Stage::kFlight, SIGKILL, 0},
    {"KilledLaterInFlight", Stage::kFlight, SIGKILL, 700},
    {"ClosedInFlight", Stage::kFlight, 0, 300},
    {"TermedInFlight", Stage::kFlight, SIGTERM, 1300},
};

class GameResumeTest : public GameEndTest {};

// The run's kept record with a picture taken at the ask it was left at.
std::string WithPictureAtTheEnd(const std::string& kept, const std::string& version) {
  const platform::ReplayScript script = platform::ParseKeptRun(kept, "run.replay", version);
  return kept.substr(0, kept.rfind('\n') + 1) + std::to_string(script.events.back().gap) + " shot left.png\n0 end\n";
}

TEST_P(GameResumeTest, ALeftRunComesBackToItsPictureAndGoesOnToTheSameRecord) {
  const LeftCase& c = *std::find_if(std::begin(kLeftCases), std::end(kLeftCases),
                                    [&](const LeftCase& l) { return std::string(l.name) == GetParam().stage_name; });
  const Waits& w = *waits_;
  Start(std::string("left-") + c.name, {"--no-hold"});
  const std::string state = dir_ + "/state";
  ASSERT_TRUE(WaitForWindow());
  PlayTo(c.stage);
  if (HasFatalFailure()) return;
  if (c.stage == Stage::kKeyWait) {
    // A key is what makes a run worth keeping: the menu's first lines.
    ASSERT_TRUE(Press("space"));
    ASSERT_TRUE(WaitUntilChangesFrom(w.title, "the title"));
  }
  if (c.stage == Stage::kLineInput) {
    for (const char* key : {"a", "b"}) ASSERT_TRUE(Press(key));
    ASSERT_TRUE(WaitUntilChangesFrom(w.menu, "the menu"));
  }
  if (c.stage == Stage::kFlight) {
    ASSERT_TRUE(Press("Up"));
    ASSERT_TRUE(Press("Left"));
  }
  std::this_thread::sleep_for(milliseconds(c.later_ms));  // a moment of the game, not a wait for it
  if (c.signal)
    ASSERT_EQ(kill(pid_, c.signal), 0);
  else
    ASSERT_TRUE(x_->RequestClose(window_));
  End();
  const std::string kept_file = state + "/lander/run.replay";
  const std::string kept = ReadFile(kept_file);
  ASSERT_FALSE(kept.empty()) << "nothing was kept" << Why();
  const std::string version = kept.substr(kept.find("# kept by lander ") + 17, kept.find('\n', kept.find("# kept")) -
                                                                                   kept.find("# kept") - 17);

  // The picture the kept run replays to, headless, at the ask it was left at.
  const std::string again = Dir(std::string("left-replayed-") + c.name);
  std::ofstream(again + "/left.replay") << WithPictureAtTheEnd(kept, version);
  ASSERT_EQ(RunHeadless(again, "left.replay"), 0) << ReadFile(again + "/stderr.txt");
  Capture left;
  std::string why;
  ASSERT_TRUE(testing_support::ReadPng(again + "/left.png", left, &why)) << why;

  // Started without --resume: it says once that there is a run to come
  // back to, and a window closed before any key leaves that run alone.
  Start(std::string("left-told-") + c.name, {"--no-hold"}, {{"XDG_STATE_HOME", state}});
  ASSERT_TRUE(WaitForWindow());
  ASSERT_TRUE(WaitUntilShows(w.title, "title"));
  ASSERT_TRUE(x_->RequestClose(window_));
  EXPECT_EQ(End(), 0);
  const std::string told = ReadFile(dir_ + "/stdout.txt");
  const std::string line = "lander: a run was left unfinished; lander --resume comes back to it\n";
  EXPECT_EQ(told.find(line), told.rfind(line)) << told;
  EXPECT_NE(told.find(line), std::string::npos) << told;
  EXPECT_EQ(ReadFile(kept_file), kept);

  // With --resume: back to that picture, and on from there.
  Start(std::string("left-back-") + c.name, {"--no-hold", "--resume", "--record", "whole.replay"},
        {{"XDG_STATE_HOME", state}});
  ASSERT_TRUE(WaitForWindow());
  if (c.stage != Stage::kFlight) {
    ASSERT_TRUE(WaitUntilShows(left, "left"));
  }
  if (c.stage == Stage::kLineInput) {
    ASSERT_TRUE(Press("Escape"));
  }
  if (c.stage == Stage::kFlight) {
    ASSERT_TRUE(WaitUntilChangesFrom(left, "the picture left"));
    ASSERT_TRUE(Press("Escape"));
  }
  ASSERT_TRUE(WaitUntilShows(w.menu, "menu"));
  ASSERT_TRUE(Press("n"));
  ASSERT_TRUE(Press("Return"));
  EXPECT_EQ(End(), 0) << Why();
  // A run that ended is not kept; its record is the whole run, the part
  // that came back included, and replays headless to the end.
  EXPECT_FALSE(fs::exists(kept_file));
  const std::string whole = ReadFile(dir_ + "/whole.replay");
  const platform::ReplayScript kept_script = platform::ParseReplay(kept, "run.replay");
  const platform::ReplayScript whole_script = platform::ParseReplay(whole, "whole.replay");
  ASSERT_GE(whole_script.events.size(), kept_script.events.size());
  for (std::size_t i = 0; i < kept_script.events.size(); ++i) {
    EXPECT_EQ(whole_script.events[i].gap, kept_script.events[i].gap) << i;
    EXPECT_EQ(whole_script.events[i].Key(), kept_script.events[i].Key()) << i;
  }
  const std::string replayed = Dir(std::string("left-whole-") + c.name);
  fs::copy_file(dir_ + "/whole.replay", replayed + "/whole.replay");
  EXPECT_EQ(RunHeadless(replayed, "whole.replay"), 0);
  EXPECT_NE(ReadFile(replayed + "/stdout.txt").find(Farewell()), std::string::npos);
}

std::vector<EndCase> LeftCases() {
  std::vector<EndCase> cases;
  for (const LeftCase& c : kLeftCases) cases.push_back({c.stage, c.name, c.signal, "", "auto"});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Moments, GameResumeTest, ::testing::ValuesIn(LeftCases()),
                         [](const auto& info) { return std::string(info.param.stage_name); });

}  // namespace

namespace {

// A kept run the game cannot come back to is said once, and a new run
// starts at the title; its first key takes the bad run's place.
TEST_F(GameWindowTest, ABrokenOrForeignKeptRunStartsAfreshWithItsReason) {
  const Waits& w = *waits_;
  const std::pair<const char*, const char*> kept_runs[] = {
      {"lander-replay 1\n# kept by lander 0.0.1\n0 key \" \"\n", "kept by lander 0.0.1, and this is lander "},
      {"\x89PNG\r\n", "not a replay file"},
  };
  for (const auto& [bytes, why] : kept_runs) {
    const std::string state = Dir("bad-kept-state");
    fs::create_directories(state + "/lander");
    std::ofstream(state + "/lander/run.replay", std::ios::binary) << bytes;
    Start("bad-kept", {"--resume"}, {{"XDG_STATE_HOME", state}});
    ASSERT_TRUE(WaitForWindow());
    ASSERT_TRUE(WaitUntilShows(w.title, "title"));
    ASSERT_TRUE(Press("space"));
    ASSERT_TRUE(WaitUntilChangesFrom(w.title, "the title"));
    ASSERT_TRUE(x_->RequestClose(window_));
    EXPECT_EQ(End(), 0) << Why();
    const std::string said = ReadFile(dir_ + "/stdout.txt");
    EXPECT_EQ(said.rfind("lander: the run left unfinished cannot come back: ", 0), 0u) << said;
    EXPECT_NE(said.find(why), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said more than once: " << said;
    const std::string kept = ReadFile(state + "/lander/run.replay");
    EXPECT_NE(kept.find(" key \" \"\n"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("0.0.1"), std::string::npos) << kept;
  }
}

}  // namespace
