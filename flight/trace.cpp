// The flight trace: each frame's key, counts, positions, speeds and outcome as a JSON line.
#include "flight/trace.h"

#include <cmath>
#include <cstdio>

namespace flight {

namespace {

// Nine significant digits give back the exact single-precision value.
void AppendFloat(std::string& out, const char* name, float v) {
  char buf[64];
  if (std::isfinite(v)) {
    std::snprintf(buf, sizeof buf, ",\"%s\":%.9g", name, static_cast<double>(v));
  } else {
    // JSON has no infinities; the game never makes one, but a trace must stay readable.
    std::snprintf(buf, sizeof buf, ",\"%s\":null", name);
  }
  out += buf;
}

void AppendInt(std::string& out, const char* name, long long v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, ",\"%s\":%lld", name, v);
  out += buf;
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

TraceWriter::TraceWriter(std::FILE* out) : out_(out) {}

TraceWriter::~TraceWriter() {
  if (out_) std::fflush(out_);
}

void TraceWriter::OnNewRound(const game::GameState&) { ++descents_; }

void TraceWriter::OnFrame(const game::GameState& g, const char* outcome) {
  ++frames_;
  if (!out_) return;
  line_.clear();
  char head[64];
  std::snprintf(head, sizeof head, "{\"frame\":%llu", static_cast<unsigned long long>(frames_));
  line_ += head;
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
  std::fwrite(line_.data(), 1, line_.size(), out_);
  std::fflush(out_);
}

}  // namespace flight
