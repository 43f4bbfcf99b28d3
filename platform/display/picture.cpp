// The picture the monitor shows: 6-bit registers to RGBA, raw hashes and the names of the player's pictures.
#include "platform/display/picture.h"

#include <cstdio>

#include "platform/system/system.h"
#include "platform/ends/stop_signals.h"

namespace platform {

std::uint8_t Expand6(std::uint8_t v) {
  // A DAC register keeps 6 bits; anything above 63 is out of its range and
  // shows at full strength rather than wrapping.
  if (v >= 63) return 255;
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}

void ToRgba(const ScreenState& s, std::vector<std::uint32_t>& out) {
  const ModeInfo& info = s.Info();
  const std::size_t n = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height);
  out.resize(n);
  const auto lut = ArgbColours(s);
  const std::uint8_t* src = s.VisualPage();
  std::uint32_t* dst = out.data();
  for (std::size_t i = 0; i < n; ++i) dst[i] = lut[src[i]];
}

// Pages only ever hold colour numbers 0 to 15, but a table of all 256
// registers costs nothing and means no byte can index past it.
std::array<std::uint32_t, 256> ArgbColours(const ScreenState& s) {
  std::array<std::uint32_t, 256> lut{};
  for (int i = 0; i < 256; ++i) {
    const Rgb6& c = s.registers[static_cast<std::size_t>(i)];
    lut[static_cast<std::size_t>(i)] = 0xFF000000u | (std::uint32_t{Expand6(c.r)} << 16) |
                                       (std::uint32_t{Expand6(c.g)} << 8) | std::uint32_t{Expand6(c.b)};
  }
  return lut;
}

std::uint64_t PictureHash(const ScreenState& s) {
  // FNV-1a over what decides the picture: the mode (its size and shape), the
  // colour numbers of the visual page and the 16 registers that show them.
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](std::uint8_t byte) {
    h ^= byte;
    h *= 1099511628211ull;
  };
  mix(static_cast<std::uint8_t>(s.mode));
  const ModeInfo& info = s.Info();
  const std::size_t n = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height);
  const std::uint8_t* page = s.VisualPage();
  for (std::size_t i = 0; i < n; ++i) mix(page[i]);
  for (int i = 0; i < 16; ++i) {
    mix(s.registers[i].r);
    mix(s.registers[i].g);
    mix(s.registers[i].b);
  }
  return h;
}

std::optional<std::string> NextScreenshotName(const std::string& dir) {
  const std::string folder = dir == "." ? std::string() : dir;
  // The name itself is looked at, not where a link leads, so that a dangling
  // link counts as taken: an existing name is never written over. A name that
  // cannot be looked at (a directory that is not there or not searchable) is
  // returned as it is, and writing to it reports why. Past 9999 the numbers
  // simply grow a digit, up to a bound: a folder that says every name is
  // taken must not keep the game searching.
  for (unsigned long n = 1; n <= kMaxScreenshotNumber; ++n) {
    if (n % 256 == 0) ThrowIfStopSignalled();
    char name[32];
    std::snprintf(name, sizeof name, "lander-%04lu.png", n);
    std::string candidate = system::InFolder(folder, name);
    if (system::WhatIsAt(candidate) == system::NameKind::kFree) return candidate;
  }
  return std::nullopt;
}

}  // namespace platform
