// The flight trace: one JSON line per flight frame, for replays, tests and bug reports.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "flight/observer.h"
#include "state/state.h"
#include "platform/files/line_output.h"

namespace flight {

// Writes one JSON object per line for every flight frame that reaches its
// lives test, with the values at the end of the frame. The caller owns the
// FILE*; each line goes to the file whole as it is written, so a trace is
// complete up to the last frame even when the program is stopped from
// outside, and one that cannot take more ends with a whole line.
class TraceWriter : public flight::FlightObserver {
 public:
  // `name` is the file's name in messages.
  explicit TraceWriter(std::FILE* out, std::string name = "trace");
  ~TraceWriter() override;
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  void OnNewRound(const game::GameState&) override;
  void OnFrame(const game::GameState& g, const char* outcome) override;
  // Flight frames seen since the program started.
  std::uint64_t frames() const { return frames_; }
  std::uint64_t descents() const { return descents_; }
  // True once a line could not be written (said on standard error); the trace stopped there.
  bool failed() const { return out_.failed(); }

 private:
  platform::LineOutput out_;
  std::uint64_t frames_ = 0;
  std::uint64_t descents_ = 0;
  std::string line_;
};

// A key text as a JSON string body: code 0 as \u0000, other control codes and
// bytes from 127 up as \u00XX, quote and backslash escaped.
std::string JsonEscape(const std::string& text);

}  // namespace flight
