// Test support: the scripted keyboard and the headless test machine.
#include "support/script.h"

#include "platform/values/errors.h"

namespace testing_support {

ScriptFeeder& ScriptFeeder::Key(platform::KeyEvent key, long gap) {
  steps_.push_back({gap + pending_idle_, std::move(key)});
  pending_idle_ = 0;
  return *this;
}

ScriptFeeder& ScriptFeeder::Type(const std::string& text, long gap) {
  bool first = true;
  for (char c : text) {
    Char(c, first ? gap : 0);
    first = false;
  }
  return *this;
}

ScriptFeeder& ScriptFeeder::Idle(long count) {
  pending_idle_ += count;
  return *this;
}

void ScriptFeeder::OnAsk(platform::Keyboard& keyboard) {
  if (next_ >= steps_.size()) {
    if (keyboard.Waiting() == 0) throw platform::ProgramExit{0};
    return;
  }
  if (waited_ < steps_[next_].gap) {
    ++waited_;
    return;
  }
  keyboard.Push(steps_[next_].key);
  ++next_;
  waited_ = 0;
}

void QueueGuard::OnAsk(platform::Keyboard& keyboard) {
  if (keyboard.Waiting() > 0) {
    empty_ = 0;
    return;
  }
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

TestMachine::TestMachine(bool stdin_redirected, bool stdout_redirected) {
  out_ = open_memstream(&buffer_, &size_);
  platform::Console console;
  console.out = out_;
  console.stdin_redirected = stdin_redirected;
  console.stdout_redirected = stdout_redirected;
  machine_ = std::make_unique<platform::Machine>(host_, 60, false, console);
  machine_->keyboard.SetFeeder(&script_);
}

TestMachine::~TestMachine() {
  machine_.reset();
  std::fclose(out_);
  std::free(buffer_);
}

std::string TestMachine::ConsoleText() {
  std::fflush(out_);
  return std::string(buffer_, size_);
}

}  // namespace testing_support
