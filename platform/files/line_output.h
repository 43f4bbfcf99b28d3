// An output of whole lines (the record, the trace): each line reaches the file whole or not at all.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/system/system.h"

namespace platform {

// Writes each line in one write of the whole line to the file. A line the file
// took only part of (a full disk, the file size limit) is cut off again, so
// the file always ends with a complete line. The first failure is said once
// on standard error ("the WHAT NAME could not be written: REASON; WHAT
// stops") and nothing more is written; the game goes on.
class LineOutput {
 public:
  // `out` stays the caller's. A stream without a descriptor of its own (a
  // memory stream) is written through stdio instead, line by line.
  LineOutput(std::FILE* out, std::string what, std::string name);
  // Writes `line`, which ends with its line feed; false once the output has failed.
  bool Write(std::string_view line);
  bool failed() const { return failed_; }

 private:
  void Fail(const std::string& reason);

  std::FILE* out_;
  system::Descriptor fd_;
  std::string what_;
  std::string name_;
  bool failed_ = false;
};

}  // namespace platform
