// Test support: a scripted keyboard and a headless machine whose console is captured.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/headless_presenter.h"
#include "platform/input/keyboard.h"
#include "platform/machine/machine.h"

namespace testing_support {

// Gives keys at chosen asks, like a replay file: each step waits `gap` empty
// asks, then yields its key. When the steps are used up the program ends
// (ProgramExit with status 0), as at the end of a replay.
class ScriptFeeder : public platform::KeyFeeder {
 public:
  struct Step {
    long gap;
    platform::KeyEvent key;
  };
  ScriptFeeder& Key(platform::KeyEvent key, long gap = 0);
  ScriptFeeder& Char(char c, long gap = 0) { return Key(platform::KeyEvent::Char(static_cast<unsigned char>(c)), gap); }
  ScriptFeeder& Ext(unsigned char scan, long gap = 0) { return Key(platform::KeyEvent::Ext(scan), gap); }
  // One key per character, at consecutive asks; "\r" is Enter.
  ScriptFeeder& Type(const std::string& text, long gap = 0);
  // `count` asks that find no key.
  ScriptFeeder& Idle(long count);

  void OnAsk(platform::Keyboard& keyboard) override;
  bool Done() const { return next_ >= steps_.size(); }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  long waited_ = 0;
  long pending_idle_ = 0;
};

// Plain queue behaviour for tests that push their keys themselves, with a
// guard that ends the program instead of hanging when a test forgets the key
// a wait needs.
class QueueGuard : public platform::KeyFeeder {
 public:
  void OnAsk(platform::Keyboard& keyboard) override;

 private:
  long empty_ = 0;
};

// The number of the run-time error `f` stops with; 0 when it runs through.
int ErrorOf(const std::function<void()>& f);
// The exit status `f` ends the program with; -1 when it returns.
int ExitStatusOf(const std::function<void()>& f);

// A headless machine with its console captured in memory.
class TestMachine {
 public:
  explicit TestMachine(bool stdin_redirected = true, bool stdout_redirected = true);
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  platform::Machine& m() { return *machine_; }
  ScriptFeeder& script() { return script_; }
  // Everything written to the console so far.
  std::string ConsoleText();

 private:
  platform::HeadlessHost host_;
  ScriptFeeder script_;
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* out_ = nullptr;
  std::unique_ptr<platform::Machine> machine_;
};

}  // namespace testing_support
