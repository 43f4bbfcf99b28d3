// The services the screens call: display, text, keyboard, file, numbers, bell and ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/pacer.h"
#include "platform/screen.h"
#include "platform/texts.h"
#include "platform/textfile.h"

namespace platform {

// Where the console text goes (standard output in the program; a string in
// tests), and whether the standard streams are redirected.
struct Console {
  std::FILE* out = stdout;
  bool stdin_redirected = false;
  bool stdout_redirected = false;
};

// Standard input that is a file, a pipe or a socket: keys and lines are read
// from it instead of the keyboard.
class InputStream {
 public:
  virtual ~InputStream() = default;
  // The next byte, or nothing at the end.
  virtual std::optional<unsigned char> ReadByte() = 0;
  // The next byte without taking it, or nothing at the end. InputLine looks
  // past a carriage return to take a CR LF line end whole; a stream that
  // cannot look ahead leaves the line feed to the next read.
  virtual std::optional<unsigned char> PeekByte() { return std::nullopt; }
};

// Everything beneath the game: one instance for the run.
class Machine {
 public:
  Machine(Host& host, int fps, bool realtime, Console console = {});

  ScreenState screen;
  Keyboard keyboard;
  RandomSequence random;
  TextFile file1;
  Host& host;
  Pacer pacer;
  Console console;
  // Set when standard input is redirected: PollKey and InputLine read it.
  InputStream* input_stream = nullptr;

  // Display (the flight's CopyPage from page 1 to 0 is paced by the frame rate).
  void SetScreenMode(ScreenMode mode, std::optional<int> active = std::nullopt,
                     std::optional<int> visual = std::nullopt);
  void ClearScreen();
  void SetColor(int colour);
  void PlotPoint(double x, double y, int colour);
  void DrawLine(double x1, double y1, double x2, double y2, int colour);
  void DrawBox(double x1, double y1, double x2, double y2, int colour);
  void FillBox(double x1, double y1, double x2, double y2, int colour);
  void DrawCircle(double x, double y, float radius, std::optional<int> colour = std::nullopt);
  void CopyPage(int source, int destination);
  Rgb6 ReadColorRegister(int reg);
  void WriteColorRegister(int reg, int r, int g, int b);

  // Text output; in ModeText80x25 the text also goes to the console.
  void Locate(int row, int col);
  void PrintText(std::string_view text);

  // Keyboard.
  std::string PollKey();
  std::string InputLine();

  // Numbers and the file.
  float Random() { return random.Next(); }
  void OpenTextFile(const std::string& name) { file1.Open(name); }
  std::int16_t AtEndOfFile() { return file1.AtEnd() ? -1 : 0; }
  std::string ReadLine() { return file1.ReadLine(); }
  void CloseFile(int /*number*/) { file1.Close(); }

  // The bell: code 7 to the console and the tone in the window.
  void Beep();

  // The normal end: closes the file and ends with exit code 0.
  [[noreturn]] void EndProgram();
  // The error stop for `error`: message and place on the screen and the
  // console, the key wait when nothing is redirected; ends with exit code 0.
  [[noreturn]] void ErrorStop(const RuntimeError& error);

 private:
  [[noreturn]] void StopTail();  // steps 3 to 6 of the error stop
};

}  // namespace platform
