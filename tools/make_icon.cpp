// Writes the game's icon as RGBA PNG files, one per size (make_icon SIZE OUT.png [SIZE OUT.png ...]), or as one
// Windows icon file holding every size (make_icon --ico OUT.ico SIZE [SIZE ...]).
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/icon.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void AddBytes(png_structp png, png_bytep data, png_size_t size) {
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// The icon at `size` as a PNG file's bytes; empty when libpng fails.
Bytes EncodePng(int size) {
  const Bytes rgba = platform::IconRgba(size);
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return {};
  }
  png_set_write_fn(png, &out, AddBytes, nullptr);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * size * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void Put16(Bytes& b, unsigned v) {
  b.push_back(v & 255);
  b.push_back((v >> 8) & 255);
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// The icon at `size` as an icon file's bitmap: a 32-bit picture with its
// alpha, bottom row first, then the one-bit mask of what is see-through,
// which Windows before Vista and some of its own views still read.
Bytes EncodeBitmap(int size) {
  const Bytes rgba = platform::IconRgba(size);
  const std::size_t mask_row = (static_cast<std::size_t>(size) + 31) / 32 * 4;
  Bytes b;
  Put32(b, 40);        // the header's size
  Put32(b, size);      // width
  Put32(b, size * 2);  // height: the picture and the mask
  Put16(b, 1);         // planes
  Put16(b, 32);        // bits a pixel
  Put32(b, 0);         // no compression
  Put32(b, static_cast<std::uint32_t>(size * size * 4 + mask_row * size));
  for (int i = 0; i < 4; ++i) Put32(b, 0);  // resolution and palette: none
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      b.insert(b.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    Bytes row(mask_row, 0);
    for (int x = 0; x < size; ++x) {
      if (rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3] == 0) row[x / 8] |= 0x80 >> (x % 8);
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

bool WriteFile(const char* path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) {
    std::perror(path);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !written) {
    std::perror(path);
    return false;
  }
  return true;
}

// One icon file: its directory of sizes, then each picture. 256 pixels is
// written 0 in the directory and kept as PNG, as Windows' own icons are;
// the smaller sizes are bitmaps, which every version of Windows reads.
Bytes IconFile(const std::vector<int>& sizes) {
  std::vector<Bytes> images;
  for (int size : sizes) images.push_back(size >= 256 ? EncodePng(size) : EncodeBitmap(size));
  Bytes b;
  Put16(b, 0);
  Put16(b, 1);  // an icon, not a cursor
  Put16(b, static_cast<unsigned>(sizes.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::uint8_t side = sizes[i] >= 256 ? 0 : static_cast<std::uint8_t>(sizes[i]);
    b.insert(b.end(), {side, side, 0, 0});
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, static_cast<std::uint32_t>(images[i].size()));
    Put32(b, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const Bytes& image : images) b.insert(b.end(), image.begin(), image.end());
  return b;
}

bool SizeOf(const char* program, const char* text, int* size) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (*end != '\0' || n < platform::kIconMinSize || n > platform::kIconMaxSize) {
    std::fprintf(stderr, "%s: size %s is not %d to %d\n", program, text, platform::kIconMinSize,
                 platform::kIconMaxSize);
    return false;
  }
  *size = static_cast<int>(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--ico") == 0) {
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
      int size = 0;
      if (!SizeOf(argv[0], argv[i], &size)) return 2;
      // An icon file says its sizes in one byte, 0 standing for 256.
      if (size > 256) {
        std::fprintf(stderr, "%s: an icon file holds sizes up to 256, not %d\n", argv[0], size);
        return 2;
      }
      sizes.push_back(size);
    }
    const Bytes file = IconFile(sizes);
    return WriteFile(argv[2], file) ? 0 : 1;
  }
  if (argc < 3 || argc % 2 != 1) {
    std::fprintf(stderr, "usage: %s SIZE OUT.png [SIZE OUT.png ...]\n       %s --ico OUT.ico SIZE [SIZE ...]\n",
                 argv[0], argv[0]);
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    int size = 0;
    if (!SizeOf(argv[0], argv[i], &size)) return 2;
    const Bytes png = EncodePng(size);
    if (png.empty()) {
      std::fprintf(stderr, "%s: cannot write the PNG\n", argv[i + 1]);
      return 1;
    }
    if (!WriteFile(argv[i + 1], png)) return 1;
  }
  return 0;
}
