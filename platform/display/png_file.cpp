// PNG files of the picture shown, written through libpng: the desktop's and the headless run's way to save a picture.
#include <fcntl.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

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

namespace {

// The permissions a new file gets from fopen: rw for everyone, less the umask.
// The kernel tells the umask without changing it; only where it does not is
// it read by setting it, once, which other threads could see for a moment.
mode_t NewFileMode() {
  static const mode_t mask = [] {
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
      char line[128];
      unsigned m = 0;
      bool found = false;
      while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &m) == 1;
      std::fclose(f);
      if (found) return static_cast<mode_t>(m);
    }
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return 0666 & ~mask;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Encodes the picture into a new file of its own in `path`'s folder, under a
// name nobody can have planted anything at (mkstemp creates it, and only it);
// then checks that what was opened is that plain file. The temporary name
// on success, nothing with `error` set on failure (and nothing left behind).
std::optional<std::string> EncodeToTemporary(const std::uint8_t* rgb, int width, int height,
                                             const std::string& path, std::string* error) {
  std::string temp = FolderOf(path) + "/.lander-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, SystemError("write picture", path, errno));
    return std::nullopt;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid()) {
    ::close(fd);
    SetError(error, "cannot write picture " + path + ": its temporary file was tampered with");
    return std::nullopt;
  }
  // mkstemp makes the file private; a picture gets what any new file gets.
  ::fchmod(fd, NewFileMode());
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    SetError(error, SystemError("write picture", path, err));
    return std::nullopt;
  }

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const bool encoded = png_image_write_to_stdio(&image, f, 0, rgb, 0, nullptr) != 0;
  const std::string png_message = image.message;
  png_image_free(&image);
  const bool flushed = encoded && std::fflush(f) == 0 && !std::ferror(f);
  const int write_errno = errno;
  const bool closed = std::fclose(f) == 0;
  const int close_errno = errno;
  if (!encoded || !flushed || !closed) {
    ::unlink(temp.c_str());
    if (!encoded)
      SetError(error, "cannot write picture " + path + ": " + png_message);
    else
      SetError(error, SystemError("write picture", path, flushed ? close_errno : write_errno));
    return std::nullopt;
  }
  return temp;
}

// What stands at `path` already, in words, when it may not be replaced;
// empty when it may.
std::string RefusedTarget(const std::string& path, bool replace_plain_file) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {};
  if (S_ISDIR(st.st_mode)) return "it is a directory";
  if (!replace_plain_file) return "a file of that name exists already";
  if (!S_ISREG(st.st_mode)) return "it is not a plain file";
  return {};
}

bool WriteRgbPng(const std::uint8_t* rgb, int width, int height, const std::string& path, bool only_new,
                 std::string* error) {
  if (path.empty()) {
    SetError(error, "cannot write a picture: no file name given");
    return false;
  }
  if (std::string why = RefusedTarget(path, !only_new); !why.empty()) {
    SetError(error, "cannot write picture " + path + ": " + why);
    return false;
  }
  // The picture goes to a name of its own first and takes the real name only
  // when complete, so a full disk or a killed game never leaves half a file.
  const auto temp = EncodeToTemporary(rgb, width, height, path, error);
  if (!temp) return false;
  int err = 0;
  if (only_new) {
    // Takes the name only if nothing has it, in one step: whatever was made
    // there since the look above is left alone.
    if (::renameat2(AT_FDCWD, temp->c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
      err = errno;
      // A file system without that kind of rename: a hard link refuses an
      // existing name as well.
      if (err == EINVAL || err == ENOSYS) err = ::link(temp->c_str(), path.c_str()) == 0 ? 0 : errno;
    }
  } else if (::rename(temp->c_str(), path.c_str()) != 0) {
    err = errno;
  }
  // After a link the temporary name still stands; after a rename it is gone
  // and this does nothing.
  ::unlink(temp->c_str());
  if (err == EEXIST) {
    SetError(error, "cannot write picture " + path + ": a file of that name exists already");
    return false;
  }
  if (err != 0) {
    SetError(error, SystemError("write picture", path, err));
    return false;
  }
  return true;
}

std::vector<std::uint8_t> RgbOf(const std::uint32_t* rgba, std::size_t n) {
  std::vector<std::uint8_t> rgb(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t c = rgba[i];
    rgb[3 * i] = static_cast<std::uint8_t>(c >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(c);
  }
  return rgb;
}

std::vector<std::uint8_t> RgbOf(const ScreenState& s) {
  std::vector<std::uint32_t> rgba;
  ToRgba(s, rgba);
  return RgbOf(rgba.data(), rgba.size());
}

}  // namespace

bool WritePng(const ScreenState& s, const std::string& path, std::string* error) {
  const ModeInfo& info = s.Info();
  return WriteRgbPng(RgbOf(s).data(), info.width, info.height, path, false, error);
}

bool WriteNewPng(const ScreenState& s, const std::string& path, std::string* error) {
  const ModeInfo& info = s.Info();
  return WriteRgbPng(RgbOf(s).data(), info.width, info.height, path, true, error);
}

bool WriteNewPng(const std::uint32_t* rgba, int width, int height, const std::string& path, std::string* error) {
  if (width <= 0 || height <= 0) {
    SetError(error, "cannot write picture " + path + ": it has no pixels");
    return false;
  }
  const auto rgb = RgbOf(rgba, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  return WriteRgbPng(rgb.data(), width, height, path, true, error);
}

}  // namespace platform
