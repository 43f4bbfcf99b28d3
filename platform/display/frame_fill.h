// The 4:3 picture written by the CPU straight into a frame of 32-bit pixels, the same picture the graphics card shows.
//
// The window shows a mode's colour numbers in its 4:3 rectangle, sharp:
// along each axis whole pixels are repeated up to the largest whole
// multiple, and only the seams where the rest of the way cannot be whole
// are blended (platform/display/sharp_scale.h has the rules). Here that
// is done in one pass for a frame the window system shows as it is:
//   - the colour registers are looked up once per picture, as the frame's
//     pixel values (the caller maps them to the frame's channel order);
//   - each source row is converted and enlarged across once, into a
//     scratch row of the rectangle's width;
//   - every frame row is that scratch row copied whole, or, at a seam
//     between two source rows, the blend of two scratch rows;
//   - only frame rows whose source rows changed since the last fill are
//     written, so a flight that moves a few things writes a few rows.
// Per-byte blending does not care which byte is red, so any 32-bit order
// gets the same picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/display/picture.h"
#include "platform/display/screen_state.h"
#include "platform/display/sharp_scale.h"

namespace platform {

// Frame rows `first` to `end` (exclusive) that a fill wrote.
struct RowSpan {
  int first = 0, end = 0;
  friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

class FrameFiller {
 public:
  // The picture to show next: `w` x `h` colour numbers, row-major, and the
  // frame's pixel value of each number. Rows equal to the last picture's
  // are remembered as unchanged.
  void SetPicture(const std::uint8_t* pixels, int w, int h, const std::array<std::uint32_t, 256>& colours);
  // The visual page of `screen` through `colours`.
  void SetPicture(const ScreenState& screen, const std::array<std::uint32_t, 256>& colours);

  // Writes the picture into `rect` of `frame` (rows of `pitch` words; the
  // rectangle lies inside the frame). Unless `all`, only rows whose source
  // rows changed since the last fill into the same rectangle are written.
  // The rows written are added to `written`, in order, runs joined.
  void Fill(std::uint32_t* frame, int pitch, PictureRect rect, bool all, std::vector<RowSpan>& written);

  bool HasPicture() const { return w_ > 0; }
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  // Source row `y` converted and enlarged across.
  const std::uint32_t* Wide(int y);
  void MakePairs();

  int w_ = 0, h_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::array<std::uint32_t, 256> colours_{};
  std::vector<std::uint8_t> changed_;  // per source row, since the last fill
  bool all_changed_ = true;
  PictureRect rect_;  // of the last fill
  int taps_w_ = 0, taps_h_ = 0;  // the picture size the taps are for
  std::vector<SharpScaler::Tap> columns_, rows_;
  int repeat_ = 0;  // every column a plain copy, each source pixel this many times; 0 if not
  // Columns with seams: each column's weight by its number among the few
  // weights the axis has (0: a plain copy), and every blend of two of the
  // sixteen colours at each of them, made once per picture's colours.
  std::vector<std::uint16_t> column_weight_;
  std::vector<std::uint32_t> weights_;
  std::vector<std::uint32_t> pairs_;
  bool pairs_ready_ = false;
  std::array<std::vector<std::uint32_t>, 2> wide_;
  std::array<int, 2> wide_row_{-1, -1};
};


// The size of the 4:3 picture a player saw of a mode: 640x480,
// or 1280x960 when 480 rows would stretch the mode's rows by less than
// twice without being a whole multiple (640x350, the 640x400 text screen),
// so that every pixel keeps a sharp core as in the game's usual window.
void SeenSize(const ModeInfo& info, int* seen_w, int* seen_h);

// The picture as the player saw it: the visual page enlarged sharply to its
// seen size, 0xAARRGGBB rows of `*w` words.
void ToSeenRgba(const ScreenState& screen, std::vector<std::uint32_t>& out, int* w, int* h);

}  // namespace platform
