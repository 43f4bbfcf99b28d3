// Window host tests without a display: events fed to SDL directly, the bell's samples, failures and stops.
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "platform/values/errors.h"
#include "platform/sdl/sdl_window.h"
#include "platform/values/stop_signals.h"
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
