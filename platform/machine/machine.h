// The machine beneath the game: the service calls the screens make (display, text, keys, file, numbers, bell, time, ends).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display/screen_state.h"
#include "platform/input/keyboard.h"
#include "platform/input/pc_keys.h"
#include "platform/machine/screenshots.h"
#include "platform/ends/errors.h"
#include "platform/files/text_file.h"
#include "platform/values/texts_and_numbers.h"

namespace platform {

class Presenter;
class Pacer;

// Where the console text goes (standard output in the program; a string in
// tests), and whether the standard streams are redirected.
struct Console {
  std::FILE* out = stdout;
  bool stdin_redirected = false;
  bool stdout_redirected = false;
};

// How a machine is set up; the Session fills it in.
struct MachineSetup {
  int fps = 60;
  // False: never waits (headless and timedemo runs).
  bool realtime = false;
  Console console;
  // Where the player's pictures (Print Screen) go.
  std::string shot_folder = ".";
  // What a replay's pictures may write.
  ShotRules shot_rules;
  // Makes the player's picture what the window showed (4:3); without it the
  // picture keeps the mode's own size.
  Screenshots::Enlarge enlarge_player_shots;
  // Where the title text is looked for when the current directory has none
  // (the installed game's data folder); empty: only the current directory.
  std::string data_folder;
  // The file the game's one text file is, where the host names it (the
  // content a frontend hands its core); empty: the name the game opens.
  std::string text_file;
};

// Everything beneath the game: one instance for the run. The screens see
// only these services; what stands behind them (the presenter, the pacer,
// the keyboard queue and its sources) is wired by the Session.
class Machine {
 public:
  Machine(Presenter& presenter, const MachineSetup& setup);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Wiring, before the game runs: where keys come from beside the window
  // (a replay, standard input, a test script) and who sees every ask.
  void UseKeySource(KeySource* source) { keyboard_.SetSource(source); }
  void UseAskObserver(AskObserver* observer) { keyboard_.SetObserver(observer); }
  // Another writer of the pictures asked for at an ask than the PNG files
  // (checks that hash them instead).
  void UseShotTaker(ShotTaker* shots) { keyboard_.SetShotTaker(shots ? shots : &screenshots_); }

  // Puts the machine back as it was built, with the same wiring, so that one
  // machine can run many short runs (the fuzzers): the text screen with
  // blank pages and the standard colours, no key waiting and no ask made,
  // the random sequence from its start, the file closed, no frame shown.
  // Only the pages of the modes set since the last reset can hold anything,
  // so only those are cleared (the screens draw through the services).
  void Reset();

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

  // Keyboard: the keys come back as the key texts of pc_keys.h (platform::keys).
  std::string PollKey();
  std::string InputLine();

  // Time: the pause between text lines (about 0.25 s) and one pass of the
  // palette fade (about 12 ms). Keys typed meanwhile wait in the queue.
  void Pause();
  void FadePass();

  // Numbers and the file.
  float Random() { return random_.Next(); }
  void OpenTextFile(const std::string& name) { file1_.Open(text_file_.empty() ? name : text_file_); }
  std::int16_t AtEndOfFile() { return file1_.AtEnd() ? -1 : 0; }
  std::string ReadLine() { return file1_.ReadLine(); }
  void CloseFile(int /*number*/) { file1_.Close(); }

  // The bell: code 7 to the console and the tone of the presenter.
  void Beep();

  // The normal end: closes the file and ends with exit code 0.
  [[noreturn]] void EndProgram();
  // The error stop for `error`: message and place on the screen and the
  // console, the key wait when nothing is redirected; ends with exit code 0.
  [[noreturn]] void ErrorStop(const RuntimeError& error);

  // Views for the Session and for checks.
  const ScreenState& screen() const { return screen_; }
  const RandomSequence& random() const { return random_; }
  bool FileIsOpen() const { return file1_.IsOpen(); }
  std::uint64_t asks() const { return keyboard_.asks(); }
  std::uint64_t frames() const;
  // While a slow pipe keeps standard input waiting: the window shows its
  // picture and answers its events.
  void Breathe();

 private:
  friend struct MachineAccess;  // the test support's way in

  [[noreturn]] void StopTail();  // steps 3 to 6 of the error stop
  void NotePagesUsed();          // the pages of the mode in force may now be drawn on
  std::optional<std::string> EditLine();
  KeyEvent AwaitKey(AskFor what = AskFor::kKey);
  // One ask of the keyboard; the end of redirected input ends the program here.
  std::optional<KeyEvent> Ask(AskFor what = AskFor::kKey);
  void ConsoleWrite(std::string_view text, bool new_line = false);
  // While a long stretch of the title file is read: a stop ends the
  // program, and the window keeps answering.
  void BreatheWhileReading();
  void Say(std::string_view text);
  void SayNewLine();

  ScreenState screen_;
  // The bytes at the start of each page that a mode set since the machine
  // was built or reset may have drawn on; the rest of the pages is blank.
  std::array<std::size_t, 2> page_bytes_used_{};
  Keyboard keyboard_;
  RandomSequence random_;
  TextFile file1_;
  Presenter& presenter_;
  // The pacer is the host's: the screens see only its services above.
  std::unique_ptr<Pacer> pacer_;
  Console console_;
  Screenshots screenshots_;
  std::string text_file_;
  std::chrono::steady_clock::time_point last_breath_{};  // the window last answered while reading
};

}  // namespace platform
