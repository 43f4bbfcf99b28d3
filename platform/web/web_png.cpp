// PNG files of the picture shown, in the browser: the page encodes the exact pixels and offers them as a download.
//
// The page has no libpng; the browser's own PNG encoder gets the picture
// pixel for pixel as the desktop's writer gets it, so the same replay shot
// decodes to the same pixels on both. The names keep the desktop's rules:
// each picture leaves an empty file of its name in the program's own file
// system, so a name is new only once, and the player's next picture gets
// the next number.
#include <cstdint>
#include <cstdio>
#include <new>
#include <string_view>
#include <vector>

#include "platform/display/picture.h"
#include "platform/system/system.h"
#include "platform/names/picture_name.h"

extern "C" {
// platform/web/lander_library.js
void lander_page_download_picture(const char* name, const std::uint8_t* rgba, int width, int height);
}

namespace platform {

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// A download lands in the player's downloads folder under the name given,
// where a name that is no picture's (run.sh, x.exe, evil.desktop) or a
// hidden one (.bashrc) could do harm: only a picture's name with no folder
// is offered. The player's own pictures (lander-0001.png) are such names.
bool PlainPictureName(std::string_view name) {
  return name.find('/') == std::string_view::npos && IsPictureLeaf(name);
}

// Offers 0xAARRGGBB words under the name `path`.
bool Offer(const std::uint32_t* words, int width, int height, const std::string& path, bool only_new,
           std::string* error) {
  if (path.empty()) {
    SetError(error, "cannot write a picture: no file name given");
    return false;
  }
  if (!PlainPictureName(path)) {
    SetError(error, "picture " + path +
                        " not written: a picture's name is a plain file name ending in .png, with no folder"
                        " and no dot in front");
    return false;
  }
  if (width <= 0 || height <= 0) {
    SetError(error, "cannot write picture " + path + ": it has no pixels");
    return false;
  }
  // The bytes the browser encodes, made before the name is taken: a picture
  // without the memory for it is a message, and its name stays free.
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> rgba;
  try {
    rgba.resize(n * 4);
  } catch (const std::bad_alloc&) {
    SetError(error, "cannot write picture " + path + ": no memory for " + std::to_string(width) + "x" +
                        std::to_string(height) + " pixels");
    return false;
  }
  if (const system::NameKind kind = system::WhatIsAt(path); kind != system::NameKind::kFree) {
    const char* why = kind == system::NameKind::kDirectory    ? "it is a directory"
                      : only_new                              ? "a file of that name exists already"
                      : kind != system::NameKind::kPlainFile ? "it is not a plain file"
                                                              : nullptr;
    if (why) {
      SetError(error, "cannot write picture " + path + ": " + why);
      return false;
    }
  }
  std::FILE* taken = std::fopen(path.c_str(), "wb");
  if (!taken) {
    SetError(error, "cannot write picture " + path + ": no such folder");
    return false;
  }
  std::fclose(taken);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t c = words[i];
    rgba[4 * i] = static_cast<std::uint8_t>(c >> 16);
    rgba[4 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    rgba[4 * i + 2] = static_cast<std::uint8_t>(c);
    rgba[4 * i + 3] = 255;
  }
  lander_page_download_picture(path.c_str(), rgba.data(), width, height);
  return true;
}

bool OfferScreen(const ScreenState& s, const std::string& path, bool only_new, std::string* error) {
  std::vector<std::uint32_t> words;
  ToRgba(s, words);
  const ModeInfo& info = s.Info();
  return Offer(words.data(), info.width, info.height, path, only_new, error);
}

}  // namespace

bool WritePng(const ScreenState& s, const std::string& path, std::string* error) {
  return OfferScreen(s, path, false, error);
}

bool WriteNewPng(const ScreenState& s, const std::string& path, std::string* error) {
  return OfferScreen(s, path, true, error);
}

bool WriteNewPng(const std::uint32_t* rgba, int width, int height, const std::string& path, std::string* error) {
  return Offer(rgba, width, height, path, true, error);
}

}  // namespace platform
