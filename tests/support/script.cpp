// Test support: the scripted key source and the headless test machine.
#include "support/script.h"

#include "platform/ends/errors.h"

namespace testing_support {

// Idle asks saved up by earlier Idle calls are added to this key's own gap and then cleared:
// Idle(3) followed by Key(k, 2) makes one step with a gap of 5. An Idle with no key after it adds
// no step.
ScriptSource& ScriptSource::Key(platform::KeyEvent key, long gap) {
  Add(platform::ReplayEvent::FromKey(key, static_cast<std::uint64_t>(gap + pending_idle_)));
  pending_idle_ = 0;
  return *this;
}

ScriptSource& ScriptSource::Type(const std::string& text, long gap) {
  bool first = true;
  for (char c : text) {
    // Only the first character carries the gap, so Type("ab", 4) gives steps with gaps 4 and 0.
    Char(c, first ? gap : 0);
    first = false;
  }
  return *this;
}

ScriptSource& ScriptSource::Idle(long count) {
  pending_idle_ += count;
  return *this;
}

void ScriptSource::UsedUp(platform::Keyboard& keyboard) {
  if (keyboard.Waiting() == 0) throw platform::ProgramExit{0};
}

void QueueGuard::OnAsk(platform::Keyboard& keyboard, platform::AskFor) {
  if (keyboard.Waiting() > 0) {
    empty_ = 0;
    return;
  }
  // Counts empty asks in a row, since a waiting key sets the count back to 0. Status 1 tells this
  // end apart from the script's, which is 0.
  if (++empty_ > 100000) throw platform::ProgramExit{1};
}

int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::RuntimeError& e) {
    return e.code();
  }
  return 0;
}

int ExitStatusOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::ProgramExit& e) {
    return e.status;
  }
  return -1;
}

TestMachine::TestMachine(const TestMachineSetup& setup) {
  app::SessionConfig config;
  config.keys = app::SessionConfig::Keys::kSource;
  config.source = &script_;
  config.realtime = setup.realtime;
  config.console.out = console_.file();
  config.console.stdin_redirected = setup.stdin_redirected;
  config.console.stdout_redirected = setup.stdout_redirected;
  session_ = std::make_unique<app::Session>(config);
  session_->Start(setup.presenter ? *setup.presenter : presenter_);
}

TestMachine::~TestMachine() {
  // The session goes first, while the script, console and presenter it was given are still alive.
  session_.reset();
}

void TestMachine::ReadFrom(platform::InputStream& in) {
  // Kept in a member because the machine is handed only a raw pointer.
  stream_source_ = std::make_unique<platform::StreamKeySource>(in);
  m().UseKeySource(stream_source_.get());
}

std::string TestMachine::ConsoleText() { return console_.Text(); }

}  // namespace testing_support
