// The display and text services of the machine, with the pacing of the flight's page copy.
#include <cstdio>

#include "platform/display/text_cells.h"
#include "platform/host/presenter.h"
#include "platform/host/pacer.h"
#include "platform/machine/machine.h"
#include "platform/names/shown_name.h"
#include "platform/ends/stop_signals.h"

namespace platform {

Machine::Machine(Presenter& presenter, const MachineSetup& setup)
    : presenter_(presenter),
      pacer_(std::make_unique<Pacer>(presenter, keyboard_, screen_, setup.fps, setup.realtime)),
      console_(setup.console),
      screenshots_(screen_, setup.shot_folder, setup.shot_rules),
      text_file_(setup.text_file) {
  keyboard_.SetShotTaker(&screenshots_);
  file1_.SetFallbackFolder(setup.data_folder);
  screenshots_.SetEnlarge(setup.enlarge_player_shots);
  // The player is told where the picture went: on the console and in the window.
  screenshots_.SetSaved([this](const std::string& file) {
    ConsoleWrite("Picture saved: " + ShownName(file) + "\n");
    presenter_.Notice("Saved " + file);
  });
  file1_.SetWhileReading([this] { BreatheWhileReading(); });
  NotePagesUsed();
}

void Machine::NotePagesUsed() { NotePagesOfMode(screen_.mode, page_bytes_used_); }

void Machine::Reset() {
  ResetScreen(screen_, page_bytes_used_);
  page_bytes_used_ = {};
  NotePagesUsed();
  keyboard_.Reset();
  random_ = RandomSequence{};
  file1_.Close();
  pacer_->Reset();
  last_breath_ = {};
}

void Machine::BreatheWhileReading() {
  ThrowIfStopSignalled();
  // A tenth of the time goes to the window's events: reading slows a little,
  // and the window answers as it does everywhere else.
  const auto now = std::chrono::steady_clock::now();
  if (now - last_breath_ < std::chrono::milliseconds(100)) return;
  last_breath_ = now;
  pacer_->Breathe();
}

Machine::~Machine() = default;

void Machine::Pause() { pacer_->Pause(); }
void Machine::FadePass() { pacer_->FadePass(); }
void Machine::Breathe() { pacer_->Breathe(); }
std::uint64_t Machine::frames() const { return pacer_->frames(); }

void Machine::SetScreenMode(ScreenMode mode, std::optional<int> active, std::optional<int> visual) {
  platform::SetScreenMode(screen_, mode, active, visual);
  NotePagesUsed();
}
void Machine::ClearScreen() { platform::ClearScreen(screen_); }
void Machine::SetColor(int colour) { platform::SetColor(screen_, colour); }
void Machine::PlotPoint(double x, double y, int colour) { platform::PlotPoint(screen_, x, y, colour); }
void Machine::DrawLine(double x1, double y1, double x2, double y2, int colour) {
  platform::DrawLine(screen_, x1, y1, x2, y2, colour);
}
void Machine::DrawBox(double x1, double y1, double x2, double y2, int colour) {
  platform::DrawBox(screen_, x1, y1, x2, y2, colour);
}
void Machine::FillBox(double x1, double y1, double x2, double y2, int colour) {
  platform::FillBox(screen_, x1, y1, x2, y2, colour);
}
void Machine::DrawCircle(double x, double y, float radius, std::optional<int> colour) {
  platform::DrawCircle(screen_, x, y, radius, colour);
}

void Machine::CopyPage(int source, int destination) {
  platform::CopyPage(screen_, source, destination);
  // Showing the hidden page is the flight's frame boundary: the monitor keeps
  // each picture for one tick of the frame rate.
  if (source != destination && destination == screen_.visual_page) pacer_->FrameShown();
}

Rgb6 Machine::ReadColorRegister(int reg) { return platform::ReadColorRegister(screen_, reg); }
void Machine::WriteColorRegister(int reg, int r, int g, int b) {
  platform::WriteColorRegister(screen_, reg, r, g, b);
}

void Machine::Locate(int row, int col) { platform::Locate(screen_, row, col); }

void Machine::PrintText(std::string_view text) {
  platform::PrintText(screen_, text, [this] { Beep(); });
  // The text screen is also the terminal's: a line left there (the farewell)
  // stays in the terminal after the window closes.
  if (screen_.mode == ModeText80x25) ConsoleWrite(text, true);
}

void Machine::Beep() {
  ConsoleWrite("\a");
  presenter_.Beep();
}

}  // namespace platform
