// The program's two ends: EndProgram and the error stop, with the console text they share.
#include <cstdio>
#include <string>

#include "platform/display/text_cells.h"
#include "platform/host/pacer.h"
#include "platform/machine/machine.h"

namespace platform {

namespace {

// The error stop's place line: the module is the game, and the "address" is
// a fixed code segment with an offset made from the error number, so each
// kind of failure has a place of its own that a bug report can quote.
constexpr const char* kModuleName = "LANDER";
constexpr unsigned kCodeSegment = 0x1000;

}  // namespace

// Console text of the error stop and the break, beside the screen's copy.
// A console that cannot take more (a closed pipe, a full disk) is the end of
// the console text, not of the game: nothing more is sent to it.
void Machine::ConsoleWrite(std::string_view text, bool new_line) {
  if (!console_.out) return;
  std::fwrite(text.data(), 1, text.size(), console_.out);
  if (new_line) std::fputc('\n', console_.out);
  if (std::fflush(console_.out) != 0 || std::ferror(console_.out)) console_.out = nullptr;
}

// Writes text at the text cursor as drawn characters (wrapping at the right
// edge and scrolling as a new line does), and the same on the console.
void Machine::Say(std::string_view text) {
  for (char c : text) PutChar(screen_, static_cast<unsigned char>(c));
  ConsoleWrite(text);
}

void Machine::SayNewLine() {
  NewLine(screen_);
  ConsoleWrite("\n");
}

void Machine::EndProgram() {
  file1_.Close();
  throw ProgramExit{0, true};
}

void Machine::ErrorStop(const RuntimeError& error) {
  char place[16];
  std::snprintf(place, sizeof place, "%04X:%04X", kCodeSegment,
                static_cast<unsigned>(error.code() & 0xFFF) * 0x10u);
  char module[9];
  std::snprintf(module, sizeof module, "%-8s", kModuleName);
  std::string line = std::string(error.what()) + " in " + "module " + module + " at address " + place;
  SayNewLine();
  Say(line);
  SayNewLine();
  StopTail();
}

void Machine::StopTail() {
  file1_.Close();
  // Someone who is not a player at a keyboard (a file or a pipe at either
  // end) gets no key wait.
  if (!console_.stdin_redirected && !console_.stdout_redirected) {
    SayNewLine();
    Say("Hit any key to return to system");
    // A short delay first, so a key already on its way does not end the
    // stop before the message is seen; keys typed before it are dropped.
    pacer_->Pause();
    keyboard_.Discard();
    while (!Ask()) pacer_->IdleAsk();
    SayNewLine();
  }
  throw ProgramExit{0, true};
}

}  // namespace platform
