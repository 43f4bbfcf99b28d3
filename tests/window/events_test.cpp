// Window host tests without a display: events fed to SDL directly, the bell's samples, failures and stops.
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <unistd.h>

#include "app/session.h"
#include "platform/ends/errors.h"
#include "platform/ends/stop_signals.h"
#include "platform/input/replay.h"
#include "platform/sdl/open_window.h"
#include "support/window/xvfb.h"

namespace {

using platform::KeyEvent;
using testing_support::ChildProcess;

// Runs `body` in a child with SDL's window-less video driver and the given
// audio driver; the child's lines are its findings, collected until it ends.
struct ChildResult {
  int status = -1;
  std::vector<std::string> lines;
};
template <typename Body>
ChildResult InChild(const char* audio_driver, Body body) {
  ChildProcess child([&](const ChildProcess::Link& link) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", audio_driver, 1);
    try {
      return body(link);
    } catch (const platform::ProgramExit& end) {
      link.WriteLine("exit " + std::to_string(end.status));
      return 0;
    }
  });
  ChildResult r;
  std::string line;
  while (child.Receive(line)) r.lines.push_back(line);
  r.status = child.Wait();
  return r;
}

std::unique_ptr<platform::Presenter> Open(const ChildProcess::Link& link, bool sound = false) {
  platform::SdlWindowOptions options;
  options.sound = sound;
  std::string error;
  auto host = platform::OpenSdlWindow(options, &error);
  if (!host) link.WriteLine("no host: " + error);
  return host;
}

void PushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mod) {
  SDL_Event e{};
  e.type = type;
  e.key.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = keycode;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

void PushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
  SDL_PushEvent(&e);
}

using testing_support::Encode;

TEST(WindowEvents, KeyEventsReachTheQueueAndAWaitForAKeyEndsAtOnce) {
  const ChildResult r = InChild("dummy", [](const ChildProcess::Link& link) {
    auto host = Open(link);
    if (!host) return 1;
    platform::Keyboard keyboard;
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE);
    PushKey(SDL_KEYUP, SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_Y, SDLK_y, KMOD_LSHIFT);
    PushText("Y");
    PushKey(SDL_KEYUP, SDL_SCANCODE_Y, SDLK_y, KMOD_LSHIFT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x, KMOD_LALT);
    PushText("x");  // the text some systems send with Alt is not a key of its own
    PushKey(SDL_KEYUP, SDL_SCANCODE_X, SDLK_x, KMOD_LALT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_NONE);
    // A wait for a key that is already on its way returns with it, long
    // before its deadline.
    const auto start = host->Now();
    int shots = testing_support::PumpOrEnd(*host, keyboard, start + std::chrono::minutes(10), true).shots_asked;
    link.WriteLine(host->Now() - start < std::chrono::minutes(1) ? "woke" : "slept");
    shots += testing_support::PumpOrEnd(*host, keyboard, host->Now(), false).shots_asked;
    std::string keys = "keys";
    while (auto k = keyboard.Take()) keys += " " + Encode(*k);
    link.WriteLine(keys);
    link.WriteLine(shots == 1 ? "shot" : shots == 0 ? "no shot" : "shots");
    return 0;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"woke", "keys t0,72 t89 t0,45", "shot"}));
}

TEST(WindowEvents, PrintScreenEndsAWaitForAKeySoThatThePictureIsTakenAtOnce) {
  const ChildResult r = InChild("dummy", [](const ChildProcess::Link& link) {
    auto host = Open(link);
    if (!host) return 1;
    platform::Keyboard keyboard;
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_NONE);
    PushKey(SDL_KEYUP, SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_NONE);
    const auto start = host->Now();
    const int shots = testing_support::PumpOrEnd(*host, keyboard, start + std::chrono::minutes(10), true).shots_asked;
    link.WriteLine(host->Now() - start < std::chrono::minutes(1) ? "woke" : "slept");
    link.WriteLine(shots == 1 ? "shot" : "no shot");
    link.WriteLine(keyboard.Waiting() == 0 ? "no key" : "a key");
    // A request nobody has taken yet does not cut the next wait short.
    const auto again = host->Now();
    testing_support::PumpOrEnd(*host, keyboard, again + std::chrono::milliseconds(300), true);
    link.WriteLine(host->Now() - again >= std::chrono::milliseconds(300) ? "waited" : "cut short");
    return 0;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"woke", "shot", "no key", "waited"}));
}

// A controller of SDL's own making, plugged in and out while the window runs.
struct VirtualPad {
  int index = -1;
  SDL_Joystick* stick = nullptr;
  bool Attach() {
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) return false;
    stick = SDL_JoystickOpen(index);
    return stick != nullptr;
  }
  void Detach() {
    SDL_JoystickClose(stick);
    stick = nullptr;
    SDL_JoystickDetachVirtual(index);
  }
  void Button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(stick, b, down); }
  void Axis(SDL_GameControllerAxis a, int value) { SDL_JoystickSetVirtualAxis(stick, a, Sint16(value)); }
};

TEST(WindowEvents, AControllerPluggedInGivesArrowsEnterAndEscAndCanBeReplugged) {
  const ChildResult r = InChild("dummy", [](const ChildProcess::Link& link) {
    // The window of the display-less driver never has the focus, and SDL
    // hands controller events only to a focused window unless told.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    auto host = Open(link);
    if (!host) return 1;
    platform::Keyboard keyboard;
    // Hands the window the controller's news and reports the keys it made.
    auto look = [&](const char* what) {
      testing_support::PumpOrEnd(*host, keyboard, host->Now(), false);
      std::string keys = what;
      while (auto k = keyboard.Take()) keys += " " + Encode(*k);
      link.WriteLine(keys);
    };
    VirtualPad pad;
    if (!pad.Attach()) {
      link.WriteLine(std::string("no virtual controller: ") + SDL_GetError());
      return 1;
    }
    look("plugged in:");
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    look("d-pad up:");
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    look("d-pad left:");
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
    look("stick right:");
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 30000);
    look("stick down:");
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    for (auto b : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_B,
                   SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_X}) {
      pad.Button(b, true);
      testing_support::PumpOrEnd(*host, keyboard, host->Now(), false);
      pad.Button(b, false);
    }
    look("buttons:");
    // Unplugged with the d-pad held: nothing is left repeating.
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    look("d-pad right:");
    pad.Detach();
    look("unplugged:");
    // Plugged in again: a new controller, opened and heard.
    if (!pad.Attach()) return 1;
    look("plugged in again:");
    pad.Button(SDL_CONTROLLER_BUTTON_B, true);
    look("B:");
    pad.Detach();
    look("unplugged again:");
    return 0;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"plugged in:", "d-pad up: t0,72", "d-pad left: t0,75",
                                               "stick right: t0,77", "stick down: t0,80",
                                               "buttons: t13 t13 t27 t27", "d-pad right: t0,77", "unplugged:",
                                               "plugged in again:", "B: t27", "unplugged again:"}));
}

// A player with nothing but a controller: the window with a virtual one,
// driven at each of the game's waits for a key. Where the game reads a line
// it plays the next of `lines` (U D L R the d-pad, A the A button), one
// button a wait; at every other wait it presses A. At each wait before its
// button it asks for a picture, as Print Screen would, so the record holds
// the pictures of every wait.
class PadPlayer final : public platform::Presenter {
 public:
  PadPlayer(std::unique_ptr<platform::Presenter> window, VirtualPad& pad, std::vector<std::string> lines)
      : window_(std::move(window)), pad_(pad), lines_(std::move(lines)) {}

  void Show(const platform::ScreenState& screen) override { window_->Show(screen); }
  platform::PumpReport Pump(platform::Keyboard& keyboard, platform::Clock::time_point deadline,
                            bool wake_on_key) override {
    // The controller looks at its buttons once a pump: a button pressed at
    // one is let go at the next.
    if (!LetGo() && wake_on_key && keyboard.Waiting() == 0 && presses_ < kMostPresses) Play(keyboard);
    return window_->Pump(keyboard, deadline, wake_on_key);
  }
  platform::PumpReport PumpToFrame(platform::Keyboard& keyboard, platform::Clock::time_point due) override {
    LetGo();
    return window_->PumpToFrame(keyboard, due);
  }
  void Beep() override { window_->Beep(); }
  platform::Clock::time_point Now() override { return window_->Now(); }

  int lines_played() const { return line_; }

 private:
  static constexpr int kMostPresses = 200;

  void Play(platform::Keyboard& keyboard) {
    ++presses_;
    SDL_GameControllerButton button = SDL_CONTROLLER_BUTTON_A;
    if (keyboard.EditingLine() && line_ < static_cast<int>(lines_.size())) {
      const char c = lines_[line_][step_++];
      if (step_ == lines_[line_].size()) {
        keyboard.AskForShot();  // the line as typed, before its Enter
        ++line_;
        step_ = 0;
      }
      button = c == 'U' ? SDL_CONTROLLER_BUTTON_DPAD_UP
             : c == 'D' ? SDL_CONTROLLER_BUTTON_DPAD_DOWN
             : c == 'L' ? SDL_CONTROLLER_BUTTON_DPAD_LEFT
             : c == 'R' ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT
                        : SDL_CONTROLLER_BUTTON_A;
    } else if (!keyboard.EditingLine()) {
      keyboard.AskForShot();
    }
    pad_.Button(button, true);
    held_ = button;
  }
  bool LetGo() {
    if (!held_) return false;
    pad_.Button(*held_, false);
    held_.reset();
    return true;
  }

  std::unique_ptr<platform::Presenter> window_;
  VirtualPad& pad_;
  std::vector<std::string> lines_;
  int line_ = 0;
  std::size_t step_ = 0;
  int presses_ = 0;
  std::optional<SDL_GameControllerButton> held_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// From the title through the menu (y by letters), a game played out, a
// name entered by letters and the score table back to the menu (n by
// letters): the record holds the keyboard's keys and replays headless to
// the same pictures and the same flight.
TEST(WindowEvents, APlayerWithOnlyAControllerAnswersTheMenuAndEntersANameAndTheRecordReplays) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("lander-pad-" + std::to_string(getpid()));
  const fs::path live = dir / "live", again = dir / "again";
  fs::remove_all(dir);
  fs::create_directories(live);
  fs::create_directories(again);
  const std::string data = std::string(LANDER_SOURCE_DIR) + "/data";
  ChildProcess child([&](const ChildProcess::Link& link) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The display-less window never has the focus.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    if (chdir(live.c_str()) != 0) return 5;
    app::SessionConfig config;
    config.record = "pad.replay";
    config.trace = "pad.trace";
    config.fps = 240;
    config.realtime = true;
    config.shot_folder = ".";
    config.data_folder = data;
    config.title_files.push_back(data + "/LOGO.DIZ");
    config.console.out = nullptr;  // the names of the pictures saved
    VirtualPad pad;
    PadPlayer* player = nullptr;
    app::Session session(config);
    const int status = session.Run([&](std::string* why) -> std::unique_ptr<platform::Presenter> {
      platform::SdlWindowOptions options;
      options.sound = false;
      auto window = platform::OpenSdlWindow(options, why);
      if (!window) return nullptr;
      if (!pad.Attach()) {
        *why = std::string("no virtual controller: ") + SDL_GetError();
        return nullptr;
      }
      // Y is two steps down from Z; the name is B and Z; N thirteen down.
      auto p = std::make_unique<PadPlayer>(std::move(window), pad,
                                           std::vector<std::string>{"DDA", "UURDA", "DDDDDDDDDDDDDA"});
      player = p.get();
      return p;
    });
    link.WriteLine("status " + std::to_string(status) + " lines " + std::to_string(player ? player->lines_played() : -1));
    return 0;
  });
  std::string line;
  ASSERT_TRUE(child.Receive(line, 120000)) << "the game never ended";
  EXPECT_EQ(line, "status 0 lines 3");
  EXPECT_EQ(child.Wait(10000), 0);

  // What the game read are the keyboard's keys: the letters and Backspace.
  const std::string record = ReadAll((live / "pad.replay").string());
  std::vector<std::string> keys;
  for (const platform::ReplayEvent& e : platform::ParseReplay(record, "pad.replay").events)
    if (e.kind == platform::ReplayEvent::kKey) keys.push_back(platform::KeyName(e.Key()).value_or("?"));
  const std::vector<std::vector<std::string>> runs = {
      {"Enter", "\"Z\"", "Backspace", "\"Y\"", "Enter", "Enter"},
      {"Enter", "\"A\"", "Backspace", "\"B\"", "\"Z\"", "Enter", "Enter", "\"Z\"", "Backspace", "\"Y\""},
      {"Backspace", "\"N\"", "Enter"},
  };
  for (const auto& run : runs)
    EXPECT_NE(std::search(keys.begin(), keys.end(), run.begin(), run.end()), keys.end()) << record;
  EXPECT_EQ(keys.back(), "Enter");

  fs::copy_file(live / "pad.replay", again / "pad.replay");
  testing_support::ProgramSpec spec;
  spec.argv = {LANDER_BINARY, "--headless", "--replay", "pad.replay", "--trace", "pad.trace"};
  spec.dir = again.string();
  spec.stderr_path = (again / "stderr.txt").string();
  const pid_t pid = testing_support::StartProgram(spec);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(testing_support::WaitChild(pid, 60000), 0) << ReadAll((again / "stderr.txt").string());
  EXPECT_EQ(ReadAll((again / "pad.trace").string()), ReadAll((live / "pad.trace").string()));
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(live)) {
    if (entry.path().extension() != ".png") continue;
    ++pictures;
    testing_support::Capture a, b;
    std::string why;
    ASSERT_TRUE(testing_support::ReadPng(entry.path().string(), a, &why)) << why;
    ASSERT_TRUE(testing_support::ReadPng((again / entry.path().filename()).string(), b, &why)) << why;
    EXPECT_TRUE(a.width == b.width && a.height == b.height && a.pixels == b.pixels) << entry.path().filename();
  }
  // The title, the menu's answer, the story, GAME OVER, the name, the score
  // table, the second answer, and a wait for each touchdown.
  EXPECT_GE(pictures, 7);
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(WindowEvents, QuitAndStopSignalsEndTheProgramFromInsideAWait) {
  struct Case {
    const char* name;
    int signal;  // 0: the window is closed instead
    const char* expected;
  };
  const Case cases[] = {
      {"window closed", 0, "exit 0"},
      {"Ctrl+C in the terminal", SIGINT, "exit 130"},
      {"kill", SIGTERM, "exit 143"},
  };
  for (const Case& c : cases) {
    const ChildResult r = InChild("dummy", [&c](const ChildProcess::Link& link) {
      auto host = Open(link);
      if (!host) return 1;
      platform::Keyboard keyboard;
      if (c.signal) {
        platform::InstallStopSignalHandlers();
        std::raise(c.signal);
      } else {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      }
      testing_support::PumpOrEnd(*host, keyboard, host->Now() + std::chrono::seconds(30), false);
      link.WriteLine("wait ended without an exit");
      return 1;
    });
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.lines, std::vector<std::string>{c.expected}) << c.name;
  }
}

// The samples the disk audio driver wrote while `ring` ran in a window, and
// a second of silence after them; mono 16-bit at 48 kHz, as the host asks.
template <typename Ring>
std::vector<std::int16_t> BellSamples(const char* label, Ring ring) {
  const std::string file = ::testing::TempDir() + "lander-bell-" + label + "-" + std::to_string(getpid()) + ".raw";
  std::remove(file.c_str());
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  // The disk device writes a buffer every millisecond instead of in real time.
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  const ChildResult r = InChild("disk", [&](const ChildProcess::Link& link) {
    auto host = Open(link, true);
    if (!host) return 1;
    platform::Keyboard keyboard;
    ring(*host);
    // Until the device has written the tone and a second of silence after it.
    const auto give_up = host->Now() + testing_support::kPatience;
    std::error_code ec;
    while (std::filesystem::file_size(file, ec) < 48000 * 2 * 2 && host->Now() < give_up)
      testing_support::PumpOrEnd(*host, keyboard, host->Now() + std::chrono::milliseconds(2), false);
    link.WriteLine("written");
    return 0;
  });
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  EXPECT_EQ(r.status, 0) << label;
  EXPECT_EQ(r.lines, std::vector<std::string>{"written"}) << label;
  std::ifstream in(file, std::ios::binary);
  std::vector<std::int16_t> samples;
  char two[2];
  while (in.read(two, 2)) samples.push_back(std::int16_t(std::uint8_t(two[0]) | std::uint8_t(two[1]) << 8));
  std::remove(file.c_str());
  return samples;
}

// The first and last sounding samples; nothing when all is silent.
std::optional<std::pair<std::size_t, std::size_t>> Sounding(const std::vector<std::int16_t>& samples) {
  std::size_t first = 0;
  while (first < samples.size() && samples[first] == 0) ++first;
  if (first == samples.size()) return std::nullopt;
  std::size_t last = samples.size() - 1;
  while (samples[last] == 0) --last;
  return std::pair{first, last};
}

TEST(WindowEvents, TheBellIsAnEightHundredHertzSquareWaveOfAQuarterSecond) {
  const std::vector<std::int16_t> samples = BellSamples("one", [](platform::Presenter& host) { host.Beep(); });
  const auto sounding = Sounding(samples);
  ASSERT_TRUE(sounding) << "the bell made no sound";
  const auto [first, last] = *sounding;
  const double seconds = double(last - first + 1) / 48000;
  EXPECT_NEAR(seconds, 0.25, 0.01);
  int flips = 0;
  for (std::size_t i = first + 1; i <= last; ++i) {
    EXPECT_EQ(std::abs(samples[i]), std::abs(samples[first])) << "a square wave has two levels; sample " << i;
    if ((samples[i] > 0) != (samples[i - 1] > 0)) ++flips;
  }
  EXPECT_NEAR((flips + 1) / 2.0 / seconds, 800, 10);
}

TEST(WindowEvents, TheBellDoesNotWaitForItsTone) {
  // Had the first bell waited until its tone was played, the second would
  // follow it whole: half a second of sound. A bell that returns at once
  // is cut short by the next one, which starts afresh.
  const std::vector<std::int16_t> samples = BellSamples("two", [](platform::Presenter& host) {
    host.Beep();
    host.Beep();
  });
  const auto sounding = Sounding(samples);
  ASSERT_TRUE(sounding) << "the bells made no sound";
  const double seconds = double(sounding->second - sounding->first + 1) / 48000;
  EXPECT_GE(seconds, 0.25 - 0.01);
  // At most a device buffer (1024 samples) of the first tone was played
  // before the second bell replaced it.
  EXPECT_LT(seconds, 0.25 + 2 * 1024 / 48000.0);
}

TEST(WindowEvents, WithoutSoundTheBellIsSilentAndHarmless) {
  const ChildResult r = InChild("no-such-audio-driver", [](const ChildProcess::Link& link) {
    auto host = Open(link, true);
    if (!host) return 1;
    host->Beep();
    host->Beep();
    link.WriteLine("rang");
    return 0;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.lines, std::vector<std::string>{"rang"});
}

TEST(WindowEvents, AWindowThatCannotOpenSaysWhy) {
  const ChildResult r = InChild("dummy", [](const ChildProcess::Link& link) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", ":7999", 1);  // no X server there
    auto host = Open(link);
    link.WriteLine(host ? "opened" : "closed");
    return 0;
  });
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0].rfind("no host: cannot open a window: ", 0), 0u) << r.lines[0];
  EXPECT_EQ(r.lines[1], "closed");

  // With no display at all SDL would fall back on a driver that shows
  // nothing: that is no window either. (A machine with a graphics console
  // could open one there, so it is left out.)
  if (!std::filesystem::exists("/dev/dri")) {
    const ChildResult none = InChild("dummy", [](const ChildProcess::Link& link) {
      unsetenv("SDL_VIDEODRIVER");
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      auto host = Open(link);
      link.WriteLine(host ? "opened" : "closed");
      return 0;
    });
    EXPECT_EQ(none.lines, (std::vector<std::string>{"no host: cannot open a window: no display to show it on", "closed"}));
  }

  const ChildResult twice = InChild("dummy", [](const ChildProcess::Link& link) {
    auto first = Open(link);
    auto second = Open(link);
    link.WriteLine(first && !second ? "one window" : "not one window");
    return 0;
  });
  EXPECT_EQ(twice.lines, (std::vector<std::string>{"no host: cannot open a window: one is open already", "one window"}));
}

}  // namespace
