// The display and text services of the machine, with the pacing of the flight's page copy.
#include <cstdio>

#include "platform/machine.h"
#include "platform/text.h"

namespace platform {

Machine::Machine(Host& h, int fps, bool realtime, Console c)
    : host(h), pacer(h, keyboard, screen, fps, realtime), console(c) {}

void Machine::SetScreenMode(ScreenMode mode, std::optional<int> active, std::optional<int> visual) {
  platform::SetScreenMode(screen, mode, active, visual);
}
void Machine::ClearScreen() { platform::ClearScreen(screen); }
void Machine::SetColor(int colour) { platform::SetColor(screen, colour); }
void Machine::PlotPoint(double x, double y, int colour) { platform::PlotPoint(screen, x, y, colour); }
void Machine::DrawLine(double x1, double y1, double x2, double y2, int colour) {
  platform::DrawLine(screen, x1, y1, x2, y2, colour);
}
void Machine::DrawBox(double x1, double y1, double x2, double y2, int colour) {
  platform::DrawBox(screen, x1, y1, x2, y2, colour);
}
void Machine::FillBox(double x1, double y1, double x2, double y2, int colour) {
  platform::FillBox(screen, x1, y1, x2, y2, colour);
}
void Machine::DrawCircle(double x, double y, float radius, std::optional<int> colour) {
  platform::DrawCircle(screen, x, y, radius, colour);
}

void Machine::CopyPage(int source, int destination) {
  platform::CopyPage(screen, source, destination);
  // Showing the hidden page is the flight's frame boundary: the monitor keeps
  // each picture for one tick of the frame rate.
  if (source != destination && destination == screen.visual_page) pacer.FrameShown();
}

Rgb6 Machine::ReadColorRegister(int reg) { return platform::ReadColorRegister(screen, reg); }
void Machine::WriteColorRegister(int reg, int r, int g, int b) {
  platform::WriteColorRegister(screen, reg, r, g, b);
}

void Machine::Locate(int row, int col) { platform::Locate(screen, row, col); }

void Machine::PrintText(std::string_view text) {
  platform::PrintText(screen, text, [this] { Beep(); });
  // The text screen is also the terminal's: a line left there (the farewell)
  // stays in the terminal after the window closes.
  if (screen.mode == ModeText80x25 && console.out) {
    std::fwrite(text.data(), 1, text.size(), console.out);
    std::fputc('\n', console.out);
    std::fflush(console.out);
  }
}

void Machine::Beep() {
  if (console.out) {
    std::fputc('\a', console.out);
    std::fflush(console.out);
  }
  host.Beep();
}

}  // namespace platform
