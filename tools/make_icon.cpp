// Draws the game's icon with the game's own drawing operations and writes it as a 64x64 PNG.
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/display/picture.h"
#include "platform/display/screen_state.h"

using namespace platform;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  static ScreenState s;
  SetScreenMode(s, Mode640x480);
  // A few stars, the lander (body filled with rings, two legs) over the cart.
  const int stars[][2] = {{5, 6}, {50, 4}, {58, 30}, {9, 40}, {44, 14}, {22, 3}};
  for (auto& st : stars) PlotPoint(s, st[0], st[1], 15);
  for (int r = 0; r <= 11; ++r) {
    DrawCircle(s, 30, 19, static_cast<float>(r), 10);
    DrawCircle(s, 31, 19, static_cast<float>(r), 10);
    DrawCircle(s, 30, 20, static_cast<float>(r), 10);
  }
  for (int d = 0; d < 3; ++d) {
    DrawLine(s, 21 + d, 27, 13 + d, 43, 12);
    DrawLine(s, 37 + d, 27, 45 + d, 43, 12);
  }
  FillBox(s, 6, 45, 57, 54, 12);
  DrawBox(s, 6, 45, 57, 54, 7);
  for (int r = 0; r <= 4; ++r) {
    DrawCircle(s, 14, 58, static_cast<float>(r), 15);
    DrawCircle(s, 15, 58, static_cast<float>(r), 15);
    DrawCircle(s, 49, 58, static_cast<float>(r), 15);
    DrawCircle(s, 50, 58, static_cast<float>(r), 15);
  }

  std::vector<std::uint32_t> rgba;
  ToRgba(s, rgba);
  const int size = 64;
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    std::fclose(f);
    return 1;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size * 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint32_t p = rgba[y * 640 + x];
      row[x * 3] = (p >> 16) & 255;
      row[x * 3 + 1] = (p >> 8) & 255;
      row[x * 3 + 2] = p & 255;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 ? 0 : 1;
}
