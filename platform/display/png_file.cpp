// PNG files of the picture shown, written through libpng: the desktop's and the headless run's way to save a picture.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/display/picture.h"
#include "platform/system/system.h"

namespace platform {

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(system::kFolderSeparators);
  if (slash == std::string::npos) return ".";
  // The root keeps its separator, on a drive too (C:\\).
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

// Encodes the picture into a new file of its own in `path`'s folder, under a
// name nobody can have planted anything at. The temporary name on success,
// nothing with `error` set on failure (and nothing left behind).
std::optional<std::string> EncodeToTemporary(const std::uint8_t* rgb, int width, int height,
                                             const std::string& path, std::string* error) {
  std::string temp;
  std::string reason;
  std::FILE* f = system::CreateTemporaryFile(FolderOf(path), &temp, &reason);
  if (!f) {
    SetError(error, "cannot write picture " + path + ": " + reason);
    return std::nullopt;
  }

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  errno = 0;
  const bool encoded = png_image_write_to_stdio(&image, f, 0, rgb, 0, nullptr) != 0;
  // libpng says only "Write Error"; the file's own error says why (a full disk).
  const int encode_errno = std::ferror(f) ? errno : 0;
  const std::string png_message = encode_errno != 0 ? std::strerror(encode_errno) : image.message;
  png_image_free(&image);
  const bool flushed = encoded && std::fflush(f) == 0 && !std::ferror(f);
  const int write_errno = errno;
  const bool closed = std::fclose(f) == 0;
  const int close_errno = errno;
  if (!encoded || !flushed || !closed) {
    system::RemoveFile(temp);
    if (!encoded)
      SetError(error, "cannot write picture " + path + ": " + png_message);
    else
      SetError(error, "cannot write picture " + path + ": " + std::strerror(flushed ? close_errno : write_errno));
    return std::nullopt;
  }
  return temp;
}

// What stands at `path` already, in words, when it may not be replaced;
// empty when it may.
std::string RefusedTarget(const std::string& path, bool replace_plain_file) {
  const system::NameKind kind = system::WhatIsAt(path);
  if (kind == system::NameKind::kFree) return {};
  if (kind == system::NameKind::kDirectory) return "it is a directory";
  if (!replace_plain_file) return "a file of that name exists already";
  if (kind != system::NameKind::kPlainFile) return "it is not a plain file";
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
  // Only new: takes the name only if nothing has it, in one step, so that
  // whatever was made there since the look above is left alone.
  const system::Failure failure =
      only_new ? system::RenameNoReplace(*temp, path) : system::RenameReplacing(*temp, path);
  if (!failure) return true;
  system::RemoveFile(*temp);
  if (failure.fault == system::Fault::kExists) {
    SetError(error, "cannot write picture " + path + ": a file of that name exists already");
  } else {
    SetError(error, "cannot write picture " + path + ": " + failure.reason);
  }
  return false;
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
