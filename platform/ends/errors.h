// The two ways the program unwinds to its top level: a run-time error and an end.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Run-time error numbers the game can meet.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kFileNotFound = 53;
inline constexpr int kInputPastEnd = 62;

// Standard message of an error number ("Illegal function call" for 5, ...).
// Numbers without a standard message give "Unprintable error".
std::string ErrorMessage(int code);

// A failure a service cannot pass over. It unwinds to the top level, which
// runs the error stop (message line, optional key wait, exit code 0).
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(int code) : std::runtime_error(ErrorMessage(code)), code_(code) {}
  // A failure with a message of its own (for example a title file that is a directory).
  RuntimeError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// The end of the program: EndProgram, the end of the error stop, the end of
// redirected input or of a replay, a closed window or a signal. Carries the
// process exit status. Not derived from std::exception so that nothing
// catches it by accident.
struct ProgramExit {
  int status = 0;
  // The game itself came to its end (the answer n, the error stop): the run
  // is over, and there is nothing to come back to.
  bool over = false;
};

// Redirected standard input has no more keys: the program ends as
// EndProgram ends it (the machine turns this into EndProgram).
struct InputEnded {};

}  // namespace platform
