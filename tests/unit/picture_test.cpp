// Tests of the monitor's picture: colour widening, RGBA conversion, raw hashes and PNG files.
#include "platform/display/picture.h"
#include "platform/ends/errors.h"
#include "platform/ends/stop_signals.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <ostream>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using platform::ScreenMode;
using platform::ScreenState;

namespace fs = std::filesystem;

// A fresh directory for one test, removed with everything in it afterwards.
using TempDir = testing_support::TempFolder;

[[maybe_unused]] void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// A screen in `mode` whose visual page holds a pattern that uses every
// colour and differs from pixel to pixel, and whose hidden page (if any) holds
// something else, so a mix-up of the pages shows.
std::unique_ptr<ScreenState> PatternScreen(ScreenMode mode) {
  auto s = std::make_unique<ScreenState>();
  s->mode = mode;
  const platform::ModeInfo& info = s->Info();
  s->visual_page = 0;
  s->active_page = info.pages > 1 ? 1 : 0;
  for (int y = 0; y < info.height; ++y)
    for (int x = 0; x < info.width; ++x)
      s->pages[0][std::size_t(y) * info.width + x] = static_cast<std::uint8_t>((x * 7 + y * 3 + x / 5) % 16);
  if (info.pages > 1) s->pages[1].fill(9);
  return s;
}

// The 8-bit component of a 6-bit one, worked out from the definition.
int Widened(int v) { return static_cast<int>(std::lround(v * 255.0 / 63.0)); }

std::uint32_t Argb(const platform::Rgb6& c) {
  return 0xFF000000u | (std::uint32_t(Widened(c.r)) << 16) | (std::uint32_t(Widened(c.g)) << 8) |
         std::uint32_t(Widened(c.b));
}

struct ModeCase {
  ScreenMode mode;
  int width, height;
  const char* name;
};
const ModeCase kModes[] = {
    {platform::Mode640x480, 640, 480, "640x480"},
    {platform::Mode640x350, 640, 350, "640x350"},
    {platform::Mode320x200, 320, 200, "320x200"},
    {platform::ModeText80x25, 640, 400, "text"},
};

// Test names print the case's name, not the bytes of its struct.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class PictureModes : public ::testing::TestWithParam<ModeCase> {};

TEST(Expand6, SixBitComponentsSpanTheWholeEightBitRange) {
  struct Case {
    int six, eight;
  };
  // The standard colours' levels and the ends of the range.
  const Case fixed[] = {{0, 0}, {1, 4}, {21, 85}, {31, 125}, {32, 130}, {42, 170}, {62, 251}, {63, 255}};
  for (const Case& c : fixed) EXPECT_EQ(platform::Expand6(std::uint8_t(c.six)), c.eight) << c.six;
  for (int v = 0; v < 64; ++v) {
    EXPECT_EQ(platform::Expand6(std::uint8_t(v)), Widened(v)) << v;
    if (v > 0) {
      EXPECT_GT(platform::Expand6(std::uint8_t(v)), platform::Expand6(std::uint8_t(v - 1))) << v;
    }
  }
  // Out-of-range values never wrap round to dark.
  EXPECT_EQ(platform::Expand6(64), 255);
  EXPECT_EQ(platform::Expand6(255), 255);
}

TEST_P(PictureModes, ToRgbaShowsTheVisualPageThroughTheRegistersAtTheModesSize) {
  const ModeCase& m = GetParam();
  auto s = PatternScreen(m.mode);
  // Registers as a fade leaves them half-way, and one odd colour.
  for (int c = 0; c < 16; ++c) {
    const platform::Rgb6 std = platform::kStandardColours[c];
    s->registers[c] = {std::uint8_t(std::max(0, std.r - 20)), std::uint8_t(std::max(0, std.g - 20)),
                       std::uint8_t(std::max(0, std.b - 20))};
  }
  s->registers[5] = {1, 33, 62};

  std::vector<std::uint32_t> out(7, 0x12345678u);
  platform::ToRgba(*s, out);
  ASSERT_EQ(out.size(), std::size_t(m.width) * m.height);
  std::size_t wrong = 0;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      const std::size_t i = std::size_t(y) * m.width + x;
      if (out[i] != Argb(s->registers[s->pages[0][i]])) ++wrong;
    }
  EXPECT_EQ(wrong, 0u);

  // A register written afterwards changes every pixel of its colour at once.
  s->registers[5] = {63, 0, 0};
  platform::ToRgba(*s, out);
  int of_colour_5 = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (s->pages[0][i] != 5) continue;
    ++of_colour_5;
    ASSERT_EQ(out[i], 0xFFFF0000u) << "pixel " << i;
  }
  EXPECT_GT(of_colour_5, 0);
}

TEST_P(PictureModes, HashFollowsWhatTheMonitorShowsAndNothingElse) {
  const ModeCase& m = GetParam();
  auto base = PatternScreen(m.mode);
  const std::uint64_t h = platform::PictureHash(*base);
  EXPECT_EQ(platform::PictureHash(*PatternScreen(m.mode)), h) << "same picture, same hash";

  struct Change {
    const char* what;
    void (*apply)(ScreenState&);
    bool shows;
  };
  const Change changes[] = {
      {"last pixel of the visual page",
       [](ScreenState& s) {
         auto& px = s.pages[s.visual_page][std::size_t(s.Info().width) * s.Info().height - 1];
         px = static_cast<std::uint8_t>((px + 1) % 16);
       },
       true},
      {"register 15", [](ScreenState& s) { s.registers[15].b = 1; }, true},
      {"register 0", [](ScreenState& s) { s.registers[0].r = 1; }, true},
      {"register 16, which backs no colour", [](ScreenState& s) { s.registers[16].g = 9; }, false},
      {"a byte past the mode's picture",
       [](ScreenState& s) { s.pages[s.visual_page][platform::kMaxPixels - 1] ^= 1; },
       m.width * m.height == platform::kMaxPixels},
      {"the hidden page", [](ScreenState& s) { s.pages[1 - s.visual_page][0] ^= 3; }, false},
      {"the foreground and the cursor",
       [](ScreenState& s) {
         s.foreground = 2;
         s.cursor_row = 5;
       },
       false},
  };
  for (const Change& c : changes) {
    auto s = PatternScreen(m.mode);
    c.apply(*s);
    if (c.shows) {
      EXPECT_NE(platform::PictureHash(*s), h) << c.what;
    } else {
      EXPECT_EQ(platform::PictureHash(*s), h) << c.what;
    }
  }
}

TEST(PictureHash, SamePixelsInAnotherModeHashDifferently) {
  // A blank 640x480 and a blank 640x350 screen are different pictures.
  ScreenState a, b;
  a.mode = platform::Mode640x480;
  b.mode = platform::Mode640x350;
  EXPECT_NE(platform::PictureHash(a), platform::PictureHash(b));
}

// Reads a PNG back as 0xAARRGGBB words, with libpng's own reader.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<std::uint32_t>& pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;  // little-endian words of 0xAARRGGBB
  width = int(image.width);
  height = int(image.height);
  pixels.assign(std::size_t(width) * height, 0);
  const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

TEST_P(PictureModes, PngHoldsExactlyThePictureAndNoTemporaryFileStays) {
  const ModeCase& m = GetParam();
  TempDir dir;
  auto s = PatternScreen(m.mode);
  s->registers[3] = {10, 20, 30};
  const std::string path = dir / "shot.png";
  std::string error;
  ASSERT_TRUE(platform::WritePng(*s, path, &error)) << error;

  int w = 0, h = 0;
  std::vector<std::uint32_t> read;
  ASSERT_TRUE(ReadPng(path, w, h, read));
  EXPECT_EQ(w, m.width);
  EXPECT_EQ(h, m.height);
  std::vector<std::uint32_t> expected;
  platform::ToRgba(*s, expected);
  EXPECT_TRUE(read == expected) << "the file's pixels differ from the picture";

  // Only the finished file is left; writing again replaces it whole.
  s->pages[0].fill(3);
  ASSERT_TRUE(platform::WritePng(*s, path, &error)) << error;
  ASSERT_TRUE(ReadPng(path, w, h, read));
  EXPECT_EQ(read[0], Argb(s->registers[3]));
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    ++files;
    EXPECT_EQ(entry.path().filename(), "shot.png");
  }
  EXPECT_EQ(files, 1);
}

INSTANTIATE_TEST_SUITE_P(AllModes, PictureModes, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name) == "text"
                                                           ? std::string("Text80x25")
                                                           : "Mode" + std::string(info.param.name); });

TEST(WritePng, FailuresSayWhyAndLeaveNothingBehind) {
  TempDir dir;
  fs::create_directory(dir / "taken");
  ScreenState s;
  s.mode = platform::Mode640x480;
  struct Case {
    std::string path;
    const char* reason;  // part of the message
  };
  const Case cases[] = {
      {dir / "missing/shot.png", "No such file or directory"},
      {dir / "taken", "directory"},  // a directory stands where the file should go
      {"/proc/lander-shot.png", ""},  // nobody, not even root, creates files there
      {"", "no file name"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(platform::WritePng(s, c.path, &error)) << c.path;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_FALSE(platform::WritePng(s, c.path)) << "no message wanted: still no crash";
  }
  EXPECT_TRUE(fs::is_directory(dir / "taken"));
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.path().filename() != "taken";
  EXPECT_EQ(files, 0) << "no temporary file stays after a failure";
}

// Windows spells the folder with backslashes and has no links for everyone.
#ifndef _WIN32
TEST(NextScreenshotName, TakesTheFirstFreeNumberAndNeverAnExistingName) {
  TempDir dir;
  EXPECT_EQ(platform::NextScreenshotName(dir.path()), dir / "lander-0001.png");
  EXPECT_EQ(platform::NextScreenshotName(dir.path().string() + "/"), dir / "lander-0001.png");

  Touch(dir / "lander-0001.png");
  Touch(dir / "lander-0002.png");
  Touch(dir / "lander-0004.png");
  EXPECT_EQ(platform::NextScreenshotName(dir.path()), dir / "lander-0003.png");

  // A link to nowhere is a name in use too: writing through it is not ours.
  ASSERT_EQ(symlink("nowhere.png", (dir / "lander-0003.png").c_str()), 0);
  EXPECT_EQ(platform::NextScreenshotName(dir.path()), dir / "lander-0005.png");

  // Numbering carries on past four digits.
  TempDir full;
  for (int n = 1; n <= 9999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "lander-%04d.png", n);
    Touch(full / name);
  }
  EXPECT_EQ(platform::NextScreenshotName(full.path()), full / "lander-10000.png");
}
#endif

// A folder where every name looks taken (a NUL in its name made every
// candidate the folder itself) ends the search instead of looping forever;
// a stop ends it at once.
TEST(NextScreenshotName, TheSearchIsBoundedAndAStopEndsIt) {
  TempDir dir;
  const std::string poisoned = dir.path().string() + std::string(1, '\0') + "/x";
  EXPECT_EQ(platform::NextScreenshotName(poisoned), std::nullopt);
  platform::g_stop_signal = SIGTERM;
  int status = 0;
  try {
    platform::NextScreenshotName(poisoned);
  } catch (const platform::ProgramExit& e) {
    status = e.status;
  }
  platform::g_stop_signal = 0;
  EXPECT_EQ(status, 143);
}

TEST(NextScreenshotName, TheCurrentDirectoryGivesABareName) {
  const std::string name = platform::NextScreenshotName().value();
  EXPECT_EQ(name.rfind("lander-", 0), 0u) << name;
  EXPECT_EQ(name.find('/'), std::string::npos) << name;
  EXPECT_FALSE(fs::exists(fs::symlink_status(name)));
}

}  // namespace
