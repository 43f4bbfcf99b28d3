// The standard messages of the run-time errors the game can meet.
#include "platform/ends/errors.h"

namespace platform {

std::string ErrorMessage(int code) {
  switch (code) {
    case kIllegalFunctionCall: return "Illegal function call";
    case kOverflow: return "Overflow";
    case kFileNotFound: return "File not found";
    case kInputPastEnd: return "Input past end of file";
    default: return "Unprintable error";
  }
}

}  // namespace platform
