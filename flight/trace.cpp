// The flight trace: each frame's key, counts, positions, speeds and outcome as a JSON line.
#include "flight/trace.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace flight {

namespace {

// Nine significant digits give back the exact single-precision value; the
// text is that of printf's %.9g.
void AppendFloat(std::string& out, const char* name, float v) {
  out += ",\"";
  out += name;
  out += "\":";
  if (!std::isfinite(v)) {
    // JSON has no infinities; the game never makes one, but a trace must stay readable.
    out += "null";
    return;
  }
  char buf[32];
#if defined(__cpp_lib_to_chars)
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 9);
  out.append(buf, r.ptr);
#else
  // A standard library without the floating-point to_chars (the browser's
  // compiler has none yet): the same text from printf, whose %g the game
  // never runs under another locale than "C".
  const int n = std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  out.append(buf, static_cast<std::size_t>(n > 0 ? n : 0));
#endif
}

void AppendInt(std::string& out, const char* name, long long v) {
  out += ",\"";
  out += name;
  out += "\":";
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

std::string JsonEscape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      // Key texts are bytes, not UTF-8: each byte becomes its own code point.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

TraceWriter::TraceWriter(std::FILE* out, std::string name) : out_(out, "trace", std::move(name)) {}

TraceWriter::~TraceWriter() = default;

void TraceWriter::OnNewRound(const game::GameState&) { ++descents_; }

void TraceWriter::OnFrame(const game::GameState& g, const char* outcome) {
  ++frames_;
  if (out_.failed()) return;
  line_.clear();
  line_ += "{\"frame\":";
  char buf[24];
  line_.append(buf, std::to_chars(buf, buf + sizeof buf, frames_).ptr);
  AppendInt(line_, "descent", static_cast<long long>(descents_));
  line_ += ",\"key\":\"";
  line_ += JsonEscape(g.last_key);
  line_ += '"';
  AppendInt(line_, "lives", g.lives);
  AppendInt(line_, "wins", g.wins);
  AppendInt(line_, "lander_x", g.lander_x);
  AppendFloat(line_, "lander_y", g.lander_y);
  AppendFloat(line_, "fall_speed", g.fall_speed);
  AppendFloat(line_, "thrust_timer", g.thrust_timer);
  AppendFloat(line_, "pad_x", g.pad_x);
  AppendFloat(line_, "pad_dir", g.pad_dir);
  AppendFloat(line_, "credit_col", g.credit_col);
  AppendFloat(line_, "credit_dir", g.credit_dir);
  line_ += ",\"outcome\":\"";
  line_ += JsonEscape(outcome ? outcome : "");
  line_ += "\"}\n";
  out_.Write(line_);
}

}  // namespace flight
