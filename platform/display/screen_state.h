// Display state of the game's 16-colour screen and its drawing operations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

enum ScreenMode : std::uint8_t { ModeText80x25, Mode640x480, Mode640x350, Mode320x200 };

struct ModeInfo {
  int width;               // picture size in pixels (the text screen is 640 x 400)
  int height;
  int columns;             // text grid
  int rows;
  int cell_height;         // character cell height (cells are 8 wide)
  int pages;               // number of pages
  int default_foreground;  // foreground after a switch to the mode
};

const ModeInfo& InfoOf(ScreenMode mode);

struct Rgb6 {
  std::uint8_t r = 0, g = 0, b = 0;  // 0..63 each
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

// The standard colours of registers 0 to 15.
extern const std::array<Rgb6, 16> kStandardColours;

inline constexpr int kMaxPixels = 640 * 480;

// The registers as a new screen has them: the standard colours in 0 to 15,
// black in the rest.
std::array<Rgb6, 256> StandardRegisters();

// Everything of the screen but its pages, as a new screen has it: what a
// reset puts back with one assignment.
struct ScreenSettings {
  ScreenMode mode = ModeText80x25;
  int active_page = 0;
  int visual_page = 0;
  int foreground = 7;
  int cursor_row = 1;
  int cursor_col = 1;
  int window_top = 1;      // text window rows
  int window_bottom = 24;
  std::array<Rgb6, 256> registers = StandardRegisters();
  // Bumped by every operation that may change what the monitor shows (the
  // visual page or the registers), so a presenter redraws only on change.
  std::uint64_t changes = 0;
  friend bool operator==(const ScreenSettings&, const ScreenSettings&) = default;
};

// One display state for the whole run. Pages hold colour numbers, row-major,
// with the width of the mode in force. The text screen keeps its characters
// as pixels too (8 x 16 cells, light grey on black) so that one presenter
// path shows every mode.
struct ScreenState : ScreenSettings {
  std::array<std::array<std::uint8_t, kMaxPixels>, 2> pages{};

  ScreenSettings& settings() { return *this; }
  const ScreenSettings& settings() const { return *this; }
  std::uint8_t* ActivePage() { return pages[active_page].data(); }
  const std::uint8_t* VisualPage() const { return pages[visual_page].data(); }
  const ModeInfo& Info() const { return InfoOf(mode); }
};

// The bytes at the start of each page a mode set on a screen may have drawn
// on: a whole page of that mode for each of its pages.
void NotePagesOfMode(ScreenMode mode, std::array<std::size_t, 2>& drawn);
// Puts a screen back as a new one has it (the text screen, blank pages, the
// standard colours) without clearing all of its pages: only the first
// `drawn[p]` bytes of page p can hold anything, and the rest must be blank.
void ResetScreen(ScreenState& s, const std::array<std::size_t, 2>& drawn);

// A coordinate as the game passes it: a 16-bit integer or a 32-bit float,
// both carried as double. Rounded half to even, then the low 16 bits are the
// signed pixel coordinate. NaN and infinities are off the picture.
std::optional<int> PixelCoord(double v);

void SetScreenMode(ScreenState& s, ScreenMode mode, std::optional<int> active = std::nullopt,
                   std::optional<int> visual = std::nullopt);
void ClearScreen(ScreenState& s);
void SetColor(ScreenState& s, int colour);
void PlotPoint(ScreenState& s, double x, double y, int colour);
void DrawLine(ScreenState& s, double x1, double y1, double x2, double y2, int colour);
void DrawBox(ScreenState& s, double x1, double y1, double x2, double y2, int colour);
void FillBox(ScreenState& s, double x1, double y1, double x2, double y2, int colour);
// colour empty: the foreground colour.
void DrawCircle(ScreenState& s, double x, double y, float radius, std::optional<int> colour);
void CopyPage(ScreenState& s, int source, int destination);
Rgb6 ReadColorRegister(const ScreenState& s, int reg);
void WriteColorRegister(ScreenState& s, int reg, int r, int g, int b);

}  // namespace platform
