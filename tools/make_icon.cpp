// Writes the game's icon as RGBA PNG files, one per size: make_icon SIZE OUT.png [SIZE OUT.png ...].
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/icon.h"

namespace {

// Renders the pixels before opening the file, then streams them through libpng. A false return has
// already printed its reason, so main only turns it into exit status 1.
bool WriteIcon(int size, const char* path) {
  const std::vector<std::uint8_t> rgba = platform::IconRgba(size);
  std::FILE* f = std::fopen(path, "wb");
  if (!f) {
    std::perror(path);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back here, so a failure in a later png_ call runs this same
  // cleanup. The || keeps setjmp from touching a null png.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    std::fprintf(stderr, "%s: cannot write the PNG\n", path);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) {
    // Rows are packed at 4 bytes per pixel: at size 32, row 2 starts at byte 256.
    png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * size * 4);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes buffered data, so a full disk may show up only now.
  if (std::fclose(f) != 0) {
    std::perror(path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name counts too, so whole pairs make argc odd: two icons give 5.
  if (argc < 3 || argc % 2 != 1) {
    std::fprintf(stderr, "usage: %s SIZE OUT.png [SIZE OUT.png ...]\n", argv[0]);
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    // Trailing text such as "32px" leaves end on the "p". The range is checked while size is still
    // a long, before the cast to int.
    if (*end != '\0' || size < platform::kIconMinSize || size > platform::kIconMaxSize) {
      std::fprintf(stderr, "%s: size %s is not %d to %d\n", argv[0], argv[i], platform::kIconMinSize,
                   platform::kIconMaxSize);
      return 2;
    }
    if (!WriteIcon(static_cast<int>(size), argv[i + 1])) return 1;
  }
  return 0;
}
