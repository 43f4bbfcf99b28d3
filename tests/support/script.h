// Test support: a scripted key source, and a headless machine built by the Session with its console captured.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/host/headless_presenter.h"
#include "platform/host/pacer.h"
#include "platform/input/keyboard.h"
#include "platform/input/replay.h"
#include "platform/input/stdin_stream.h"
#include "platform/machine/machine.h"
#include "support/files.h"

namespace platform {
// The test support's way into the machine: the queue and the screen state
// that a check sets up directly.
struct MachineAccess {
  static Keyboard& keyboard(Machine& m) { return m.keyboard_; }
  static ScreenState& screen(Machine& m) { return m.screen_; }
  static TextFile& file(Machine& m) { return m.file1_; }
  static RandomSequence& random(Machine& m) { return m.random_; }
  static Pacer& pacer(Machine& m) { return *m.pacer_; }
};
}  // namespace platform

namespace testing_support {

// Short names for the test support's way in.
inline platform::Keyboard& KeyboardOf(platform::Machine& m) { return platform::MachineAccess::keyboard(m); }
inline platform::ScreenState& ScreenOf(platform::Machine& m) { return platform::MachineAccess::screen(m); }
inline platform::TextFile& FileOf(platform::Machine& m) { return platform::MachineAccess::file(m); }
inline platform::Pacer& PacerOf(platform::Machine& m) { return platform::MachineAccess::pacer(m); }
inline platform::RandomSequence& RandomOf(platform::Machine& m) { return platform::MachineAccess::random(m); }

// Gives keys at chosen asks, as a replay file does (it is one, built in
// code): each step waits `gap` empty asks, then yields its key. Keys a test
// pushed itself are kept. When the steps are used up and no key waits, the
// program ends (ProgramExit with status 0), as at the end of a replay.
class ScriptSource : public platform::ReplaySource {
 public:
  ScriptSource() : ReplaySource({}, /*keep_queued_keys=*/true) {}
  ScriptSource& Key(platform::KeyEvent key, long gap = 0);
  ScriptSource& Char(char c, long gap = 0) { return Key(platform::KeyEvent::Char(static_cast<unsigned char>(c)), gap); }
  ScriptSource& Ext(unsigned char scan, long gap = 0) { return Key(platform::KeyEvent::Ext(scan), gap); }
  // One key per character, at consecutive asks; "\r" is Enter.
  ScriptSource& Type(const std::string& text, long gap = 0);
  // `count` asks that find no key.
  ScriptSource& Idle(long count);

 protected:
  void UsedUp(platform::Keyboard& keyboard) override;

 private:
  long pending_idle_ = 0;
};

// Plain queue behaviour for tests that push their keys themselves, with a
// guard that ends the program instead of hanging when a test forgets the key
// a wait needs.
class QueueGuard : public platform::KeySource {
 public:
  void OnAsk(platform::Keyboard& keyboard, platform::AskFor) override;

 private:
  long empty_ = 0;
};

// The number of the run-time error `f` stops with; 0 when it runs through.
int ErrorOf(const std::function<void()>& f);
// The exit status `f` ends the program with; -1 when it returns.
int ExitStatusOf(const std::function<void()>& f);

// A headless machine with its console captured in memory, built by the
// Session as every run is, with the script as its key source.
struct TestMachineSetup {
  bool stdin_redirected = true;
  bool stdout_redirected = true;
  // A presenter of the test's own (one that records what it is shown); the
  // headless one when none is given.
  platform::Presenter* presenter = nullptr;
  bool realtime = false;
};

class TestMachine {
 public:
  explicit TestMachine(bool stdin_redirected = true, bool stdout_redirected = true)
      : TestMachine(TestMachineSetup{stdin_redirected, stdout_redirected}) {}
  explicit TestMachine(const TestMachineSetup& setup);
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  platform::Machine& m() { return session_->machine(); }
  app::Session& session() { return *session_; }
  ScriptSource& script() { return script_; }
  // Keys and lines from `in` instead of the script, as from redirected standard input.
  void ReadFrom(platform::InputStream& in);
  // Another source instead of the script.
  void UseSource(platform::KeySource& source) { m().UseKeySource(&source); }
  platform::Keyboard& keyboard() { return platform::MachineAccess::keyboard(m()); }
  platform::ScreenState& screen() { return platform::MachineAccess::screen(m()); }
  const platform::HeadlessPresenter& presenter() const { return presenter_; }
  // Everything written to the console so far.
  std::string ConsoleText();

 private:
  platform::HeadlessPresenter presenter_;
  ScriptSource script_;
  MemoryFile console_;
  std::unique_ptr<platform::StreamKeySource> stream_source_;
  std::unique_ptr<app::Session> session_;
};

}  // namespace testing_support
