// The picture the monitor shows: 6-bit registers to RGBA, raw hashes, PNG files and their names.
#include "platform/display/picture.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// The colour of every possible pixel byte as the monitor shows it now. Pages
// only ever hold colour numbers 0 to 15, but a table of all 256 registers
// costs nothing and means no byte can index past it.
std::array<std::uint32_t, 256> RegisterTable(const ScreenState& s) {
  std::array<std::uint32_t, 256> lut{};
  for (int i = 0; i < 256; ++i) {
    const Rgb6& c = s.registers[i];
    lut[i] = 0xFF000000u | (std::uint32_t{Expand6(c.r)} << 16) | (std::uint32_t{Expand6(c.g)} << 8) |
             std::uint32_t{Expand6(c.b)};
  }
  return lut;
}

std::string SystemError(const std::string& what, const std::string& path, int err) {
  return "cannot " + what + " " + path + ": " + std::strerror(err);
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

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
  const auto lut = RegisterTable(s);
  const std::uint8_t* src = s.VisualPage();
  std::uint32_t* dst = out.data();
  for (std::size_t i = 0; i < n; ++i) dst[i] = lut[src[i]];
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

bool WritePng(const ScreenState& s, const std::string& path, std::string* error) {
  if (path.empty()) {
    SetError(error, "cannot write a picture: no file name given");
    return false;
  }
  const ModeInfo& info = s.Info();
  const auto lut = RegisterTable(s);
  const std::size_t n = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height);
  std::vector<std::uint8_t> rgb(n * 3);
  const std::uint8_t* page = s.VisualPage();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t c = lut[page[i]];
    rgb[3 * i] = static_cast<std::uint8_t>(c >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(c);
  }

  // The rename below would put the picture in place of whatever has that
  // name; only a plain file (or nothing) may be replaced, never a device, a
  // FIFO or a folder.
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    SetError(error, "cannot write picture " + path +
                        (S_ISDIR(st.st_mode) ? ": it is a directory" : ": it is not a plain file"));
    return false;
  }

  // The picture goes to a name of its own first and takes the real name only
  // when complete, so a full disk or a killed game never leaves half a file.
  const std::string temp = path + ".tmp-" + std::to_string(getpid());
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    SetError(error, SystemError("write picture", path, errno));
    return false;
  }

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(info.width);
  image.height = static_cast<png_uint_32>(info.height);
  image.format = PNG_FORMAT_RGB;
  const bool encoded = png_image_write_to_stdio(&image, f, 0, rgb.data(), 0, nullptr) != 0;
  const std::string png_message = image.message;
  png_image_free(&image);
  const bool flushed = encoded && std::fflush(f) == 0 && !std::ferror(f);
  const int write_errno = errno;
  const bool closed = std::fclose(f) == 0;
  if (!encoded || !flushed || !closed) {
    std::remove(temp.c_str());
    if (!encoded)
      SetError(error, "cannot write picture " + path + ": " + png_message);
    else
      SetError(error, SystemError("write picture", path, flushed ? errno : write_errno));
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    std::remove(temp.c_str());
    SetError(error, SystemError("write picture", path, err));
    return false;
  }
  return true;
}

std::string NextScreenshotName(const std::string& dir) {
  std::string prefix;
  if (!dir.empty() && dir != ".") prefix = dir.back() == '/' ? dir : dir + "/";
  // lstat, so that a dangling link counts as taken: an existing name is never
  // written over. A name that cannot be looked at (a directory that is not
  // there or not searchable) is returned as it is, and writing to it reports
  // why. Past 9999 the numbers simply grow a digit.
  for (unsigned long n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "lander-%04lu.png", n);
    std::string candidate = prefix + name;
    struct stat st;
    if (lstat(candidate.c_str(), &st) != 0) return candidate;
  }
}

}  // namespace platform
