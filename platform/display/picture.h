// The picture the monitor shows: as 0xAARRGGBB words, as a hash of its raw bytes, and as PNG files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/screen_state.h"

namespace platform {

// A 6-bit colour component as 8 bits: v * 255 / 63, rounded.
std::uint8_t Expand6(std::uint8_t v);

// The visual page through the registers at the mode's own size, as
// 0xAARRGGBB words (alpha 255). `out` is resized to width * height.
void ToRgba(const ScreenState& s, std::vector<std::uint32_t>& out);

// The colour every possible pixel byte shows now, through the registers, as
// 0xAARRGGBB (alpha 255): what ToRgba and the window's framebuffer look up.
std::array<std::uint32_t, 256> ArgbColours(const ScreenState& s);

// A hash of the raw visual page (colour numbers) and the 16 shown registers:
// what tests compare instead of encoded image files.
std::uint64_t PictureHash(const ScreenState& s);

// Writes the visible picture as a PNG. Two writers stand behind these: on
// the desktop png_file.cpp encodes with libpng into a temporary file of its
// own in the same folder (created where nothing else can be, and checked)
// and renames it, so that no half-written file is ever left; in the browser
// web_png.cpp hands the words to the page's PNG encoder as a download, and
// leaves an empty file of the name so that the names keep the same rules. A
// plain file of that name is replaced; anything else (a folder, a link, a
// device) is refused. Returns false with `error` set.
bool WritePng(const ScreenState& s, const std::string& path, std::string* error = nullptr);

// The same for a name that must be new: a name that exists already, in any
// form, is refused, and a file made there while the picture is encoded is
// left alone.
bool WriteNewPng(const ScreenState& s, const std::string& path, std::string* error = nullptr);
// A picture of `width` x `height` 0xAARRGGBB words to a new PNG file, as above.
bool WriteNewPng(const std::uint32_t* rgba, int width, int height, const std::string& path,
                 std::string* error = nullptr);

// The next free name lander-0001.png, lander-0002.png ... in `dir`, up to
// lander-<kMaxScreenshotNumber>.png; nothing when all those are taken. A
// stop asked for meanwhile ends the search (ProgramExit).
inline constexpr unsigned long kMaxScreenshotNumber = 99999;
std::optional<std::string> NextScreenshotName(const std::string& dir = ".");

}  // namespace platform
