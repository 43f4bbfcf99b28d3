// Names and values from outside (file names, option values) as they are shown in messages.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `text` with every control character (codes 0 to 31 and 127) written as
// \n, \t, \r or \xNN, so that a message never moves the terminal's cursor,
// changes its colours or hides part of itself. Other bytes stay as they are.
std::string ShownName(std::string_view text);

}  // namespace platform
