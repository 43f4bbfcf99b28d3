// PNG files of the picture shown, written through libpng: the desktop's and the headless run's way to save a picture.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/display/picture.h"

namespace platform {

namespace {

std::string SystemError(const std::string& what, const std::string& path, int err) {
  return "cannot " + what + " " + path + ": " + std::strerror(err);
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

bool WritePng(const ScreenState& s, const std::string& path, std::string* error) {
  if (path.empty()) {
    SetError(error, "cannot write a picture: no file name given");
    return false;
  }
  const ModeInfo& info = s.Info();
  std::vector<std::uint32_t> rgba;
  ToRgba(s, rgba);
  const std::size_t n = rgba.size();
  std::vector<std::uint8_t> rgb(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t c = rgba[i];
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

}  // namespace platform
