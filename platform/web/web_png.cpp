// PNG files of the picture shown, in the browser: the page encodes the exact pixels and offers them as a download.
//
// The page has no libpng; the browser's own PNG encoder gets the picture
// at the mode's own size, pixel for pixel what ToRgba gives the desktop's
// writer, so the same replay shot decodes to the same pixels on both.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/display/picture.h"

extern "C" {
// platform/web/lander_library.js
void lander_page_download_picture(const char* name, const std::uint8_t* rgba, int width, int height);
}

namespace platform {

bool WritePng(const ScreenState& s, const std::string& path, std::string* error) {
  if (path.empty()) {
    if (error) *error = "cannot write a picture: no file name given";
    return false;
  }
  std::vector<std::uint32_t> words;
  ToRgba(s, words);
  std::vector<std::uint8_t> rgba(words.size() * 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint32_t c = words[i];
    rgba[4 * i] = static_cast<std::uint8_t>(c >> 16);
    rgba[4 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    rgba[4 * i + 2] = static_cast<std::uint8_t>(c);
    rgba[4 * i + 3] = 255;
  }
  // A download has a name and no folder: the replay's shot goes by its base name.
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const ModeInfo& info = s.Info();
  lander_page_download_picture(name.c_str(), rgba.data(), info.width, info.height);
  // The name stays taken in the page's own file system, so the player's
  // next picture gets the next number, as on the desktop.
  if (std::FILE* taken = std::fopen(path.c_str(), "wb")) std::fclose(taken);
  return true;
}

}  // namespace platform
