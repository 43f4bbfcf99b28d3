// Build-time converter: code page 437 glyph tables from the installed console fonts.
//
// Usage:
//   lander_fontgen --out FILE.cpp --reference FONT16 [--rows 14 FONT...] [--rows 8 FONT...]
//
// The reference is a complete 8x16 code page 437 font with a Unicode table
// (its glyphs are looked up like every other font's). For each further cell
// height the fonts are tried in the order given: each code page 437 character
// is turned into its Unicode code point and looked up in the font's Unicode
// table. Console fonts often stand one glyph in for several characters (the
// single box lines for the double ones, an arrow for a triangle); a bitmap the
// fonts give for more than one character is kept only for the character whose
// 8x16 glyph it resembles most. A character no font gives is derived from its
// 8x16 glyph (rows dropped for 14, row pairs merged for 8). Code 0 is empty.
//
// Fonts are PSF1 or PSF2, plain or gzip-compressed (read through zlib).
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display/cp437.h"

namespace {

// Code points that fonts commonly carry instead of the PC's own: the filled
// pointers right and left are often stored as the geometric triangles.
std::vector<std::uint32_t> Alternatives(std::uint32_t cp) {
  switch (cp) {
    case 0x25BA: return {0x25B6};
    case 0x25C4: return {0x25C0};
    default: return {};
  }
}

// Console fonts are a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxFontBytes = 4u << 20;

using Bitmap = std::vector<std::uint8_t>;  // one byte per row, bit 7 leftmost

struct Font {
  std::string path;
  int height = 0;
  std::vector<Bitmap> glyphs;
  std::map<std::uint32_t, int> by_code_point;  // first glyph given for a code point
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "lander_fontgen: %s\n", message.c_str());
  std::exit(1);
}

std::vector<std::uint8_t> ReadGzip(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) Fail("cannot open " + path);
  std::vector<std::uint8_t> data;
  std::array<std::uint8_t, 16384> chunk{};
  for (;;) {
    int n = gzread(f, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (n < 0) {
      gzclose(f);
      Fail("cannot read " + path + " (damaged compressed file)");
    }
    if (n == 0) break;
    data.insert(data.end(), chunk.begin(), chunk.begin() + n);
    if (data.size() > kMaxFontBytes) {
      gzclose(f);
      Fail(path + " is too large to be a console font");
    }
  }
  gzclose(f);
  return data;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return std::uint32_t{d[at]} | std::uint32_t{d[at + 1]} << 8 | std::uint32_t{d[at + 2]} << 16 |
         std::uint32_t{d[at + 3]} << 24;
}

// One UTF-8 sequence at `at` (advanced past it); nothing when malformed.
std::optional<std::uint32_t> Utf8(const std::vector<std::uint8_t>& d, std::size_t& at, std::size_t end) {
  std::uint8_t b = d[at];
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || at + len > end) {
    ++at;
    return std::nullopt;
  }
  std::uint32_t cp = len == 1 ? b : b & (0x7F >> len);
  for (int i = 1; i < len; ++i) {
    if ((d[at + i] & 0xC0) != 0x80) {
      at += i;
      return std::nullopt;
    }
    cp = cp << 6 | (d[at + i] & 0x3F);
  }
  at += len;
  return cp;
}

Font LoadFont(const std::string& path) {
  std::vector<std::uint8_t> d = ReadGzip(path);
  Font font;
  font.path = path;
  auto need = [&](std::size_t bytes) {
    if (d.size() < bytes) Fail(path + " is truncated");
  };
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {  // PSF1
    int mode = d[2];
    int height = d[3];
    int count = (mode & 1) ? 512 : 256;
    if (height <= 0) Fail(path + ": glyph height 0");
    font.height = height;
    std::size_t at = 4;
    need(at + std::size_t(count) * height);
    for (int i = 0; i < count; ++i, at += height) font.glyphs.emplace_back(d.begin() + at, d.begin() + at + height);
    if (mode & 6) {
      int glyph = 0;
      bool in_sequence = false;
      while (at + 1 < d.size() && glyph < count) {
        std::uint16_t v = std::uint16_t(d[at] | d[at + 1] << 8);
        at += 2;
        if (v == 0xFFFF) {
          ++glyph;
          in_sequence = false;
        } else if (v == 0xFFFE) {
          in_sequence = true;  // combining sequences stand for no single character
        } else if (!in_sequence) {
          font.by_code_point.emplace(v, glyph);
        }
      }
    }
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572) {  // PSF2
    std::uint32_t header = Le32(d, 8), flags = Le32(d, 12), count = Le32(d, 16);
    std::uint32_t bytes = Le32(d, 20), height = Le32(d, 24), width = Le32(d, 28);
    if (width != 8) Fail(path + ": glyphs are " + std::to_string(width) + " pixels wide, not 8");
    if (height == 0 || height > 64 || bytes != height || count > 65536 || header < 32)
      Fail(path + ": implausible PSF2 header");
    font.height = int(height);
    std::size_t at = header;
    need(at + std::size_t(count) * bytes);
    for (std::uint32_t i = 0; i < count; ++i, at += bytes)
      font.glyphs.emplace_back(d.begin() + at, d.begin() + at + height);
    if (flags & 1) {
      std::uint32_t glyph = 0;
      bool in_sequence = false;
      while (at < d.size() && glyph < count) {
        if (d[at] == 0xFF) {
          ++glyph;
          ++at;
          in_sequence = false;
        } else if (d[at] == 0xFE) {
          in_sequence = true;
          ++at;
        } else {
          std::optional<std::uint32_t> cp = Utf8(d, at, d.size());
          if (cp && !in_sequence) font.by_code_point.emplace(*cp, int(glyph));
        }
      }
    }
  } else {
    Fail(path + " is not a PSF console font");
  }
  if (font.by_code_point.empty()) Fail(path + " has no Unicode table");
  return font;
}

std::optional<Bitmap> Lookup(const Font& font, int code) {
  std::vector<std::uint32_t> points{platform::Cp437GlyphToUnicode(static_cast<unsigned char>(code))};
  for (std::uint32_t a : Alternatives(platform::Cp437GlyphToUnicode(static_cast<unsigned char>(code)))) points.push_back(a);
  for (std::uint32_t cp : points) {
    auto it = font.by_code_point.find(cp);
    if (it != font.by_code_point.end()) return font.glyphs[it->second];
  }
  return std::nullopt;
}

// The 8x16 glyph brought to `rows` rows, `shift` rows lower (-1, 0 or 1):
// 14 rows keep 14 consecutive rows; 8 rows merge each pair of rows so that
// no stroke is lost.
Bitmap Reduce(const Bitmap& g16, int rows, int shift) {
  auto row = [&](int r) -> std::uint8_t { return r >= 0 && r < 16 ? g16[r] : 0; };
  Bitmap out(rows, 0);
  for (int r = 0; r < rows; ++r) {
    if (rows == 16) out[r] = row(r - shift);
    else if (rows == 14) out[r] = row(r + 1 - shift);
    else if (rows == 8) out[r] = row(2 * r - shift) | row(2 * r + 1 - shift);
    else out[r] = row(r * 16 / rows);
  }
  return out;
}

int Distance(const Bitmap& a, const Bitmap& b) {
  int d = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) d += std::popcount(unsigned(a[i] ^ b[i]));
  return d;
}

// How far a bitmap is from what the 8x16 glyph of `code` looks like at this
// height, allowing for fonts that sit their letters a row higher or lower.
int Resemblance(const Bitmap& b, const Bitmap& g16, int rows) {
  int best = 1 << 30;
  for (int shift = -1; shift <= 1; ++shift) best = std::min(best, Distance(b, Reduce(g16, rows, shift)));
  return best;
}

bool Blank(const Bitmap& b) {
  return std::all_of(b.begin(), b.end(), [](std::uint8_t v) { return v == 0; });
}

struct Table {
  int rows = 0;
  std::array<Bitmap, 256> glyphs;
  std::array<std::string, 256> source;  // font file name, or "derived"
  int derive_shift = 0;
};

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Table Build(int rows, const std::vector<Font>& fonts, const Table& reference) {
  Table t;
  t.rows = rows;
  struct Candidate {
    int code;
    const Font* font;
    Bitmap bitmap;
  };
  std::vector<Candidate> candidates;
  std::map<Bitmap, std::set<int>> given_for;
  for (const Font& f : fonts) {
    if (f.height != rows)
      Fail(f.path + " has " + std::to_string(f.height) + " rows, listed for " + std::to_string(rows));
    for (int code = 1; code < 256; ++code) {
      if (auto b = Lookup(f, code)) {
        candidates.push_back({code, &f, *b});
        given_for[*b].insert(code);
      }
    }
  }
  std::array<bool, 256> done{};
  for (const Candidate& c : candidates) {
    if (done[c.code]) continue;
    const std::set<int>& codes = given_for[c.bitmap];
    if (codes.size() > 1 && !Blank(c.bitmap)) {
      int mine = Resemblance(c.bitmap, reference.glyphs[c.code], rows);
      bool closest = true;
      for (int other : codes)
        if (other != c.code && Resemblance(c.bitmap, reference.glyphs[other], rows) < mine) closest = false;
      if (!closest) continue;
    }
    t.glyphs[c.code] = c.bitmap;
    t.source[c.code] = BaseName(c.font->path);
    done[c.code] = true;
  }
  // Derived glyphs sit where the fonts' own glyphs sit relative to the 8x16
  // ones: the shift that matches the converted glyphs best overall.
  long best_total = -1;
  for (int shift = -1; shift <= 1; ++shift) {
    long total = 0;
    for (int code = 1; code < 256; ++code)
      if (done[code]) total += Distance(t.glyphs[code], Reduce(reference.glyphs[code], rows, shift));
    if (best_total < 0 || total < best_total) {
      best_total = total;
      t.derive_shift = shift;
    }
  }
  for (int code = 0; code < 256; ++code) {
    if (code == 0) {
      t.glyphs[0] = Bitmap(rows, 0);
      t.source[0] = "empty";
    } else if (!done[code]) {
      t.glyphs[code] = Reduce(reference.glyphs[code], rows, t.derive_shift);
      t.source[code] = "derived";
    }
  }
  return t;
}

Table Reference(const Font& f) {
  if (f.height != 16) Fail(f.path + ": the reference font must have 16 rows");
  Table t;
  t.rows = 16;
  for (int code = 0; code < 256; ++code) {
    if (code == 0) {
      t.glyphs[0] = Bitmap(16, 0);
      t.source[0] = "empty";
      continue;
    }
    auto b = Lookup(f, code);
    if (!b) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X", code);
      Fail(f.path + " lacks code page 437 character " + hex + "; a complete 8x16 font is needed");
    }
    t.glyphs[code] = *b;
    t.source[code] = BaseName(f.path);
  }
  return t;
}

void Emit(std::ostream& out, const Table& t) {
  std::map<std::string, int> counts;
  std::string derived;
  for (int code = 1; code < 256; ++code) {
    ++counts[t.source[code]];
    if (t.source[code] == "derived") {
      char hex[8];
      std::snprintf(hex, sizeof hex, " %02X", code);
      derived += hex;
    }
  }
  out << "// " << t.rows << " rows:";
  for (const auto& [name, n] : counts) out << " " << name << " " << n << ";";
  out << "\n";
  if (!derived.empty()) {
    const int from = t.rows == 8 ? -t.derive_shift : 1 - t.derive_shift;
    out << "//   derived from the 8x16 glyphs";
    if (t.rows == 14) out << " (their rows " << from << " to " << from + 13 << ")";
    if (t.rows == 8) out << " (their rows merged in pairs starting at row " << from << ")";
    out << ":" << derived << "\n";
  }
  out << "extern const std::uint8_t kGlyphs" << t.rows << "[256][" << t.rows << "] = {\n";
  for (int code = 0; code < 256; ++code) {
    out << "  {";
    for (int r = 0; r < t.rows; ++r) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", t.glyphs[code][r]);
      out << hex << (r + 1 < t.rows ? "," : "");
    }
    out << "},\n";
  }
  out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_path, reference_path;
  std::map<int, std::vector<std::string>> lists;
  int current = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      out_path = argv[++i];
    } else if (a == "--reference" && i + 1 < argc) {
      reference_path = argv[++i];
    } else if (a == "--rows" && i + 1 < argc) {
      current = std::atoi(argv[++i]);
      if (current != 14 && current != 8) Fail("--rows takes 14 or 8");
      lists[current];
    } else if (current != 0 && a.rfind("--", 0) != 0) {
      lists[current].push_back(a);
    } else {
      Fail("usage: lander_fontgen --out FILE --reference FONT16 [--rows 14 FONT...] [--rows 8 FONT...]");
    }
  }
  if (out_path.empty() || reference_path.empty()) Fail("--out and --reference are required");

  Table t16 = Reference(LoadFont(reference_path));
  std::vector<Table> tables{t16};
  for (int rows : {14, 8}) {
    std::vector<Font> fonts;
    for (const std::string& p : lists[rows]) fonts.push_back(LoadFont(p));
    tables.push_back(Build(rows, fonts, t16));
  }

  std::ostringstream text;
  text << "// Generated by lander_fontgen from the installed console fonts; do not edit.\n"
       << "#include <cstdint>\n\nnamespace platform::font_data {\n\n";
  for (const Table& t : tables) Emit(text, t);
  text << "}  // namespace platform::font_data\n";

  // Written through a temporary name so that an interrupted build never
  // leaves half a table behind.
  std::string temp = out_path + ".tmp";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    f << text.str();
    if (!f.flush()) Fail("cannot write " + temp);
  }
  if (std::rename(temp.c_str(), out_path.c_str()) != 0) Fail("cannot rename " + temp + " to " + out_path);
  return 0;
}
