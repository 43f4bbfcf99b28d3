// What the program says about itself: its version, copyright and licence.
#pragma once

#include <cstdio>
#include <string>

namespace app {

// The --version text: name and version, copyright, licence, no warranty,
// and where the built-in glyphs come from.
std::string VersionText();
// The version alone ("1.2.0"): a kept run is only resumed by the version that kept it.
std::string Version();

// Writes `text` to `out` and makes sure it got there (a full disk or a
// closed pipe shows only at the flush). Returns the exit status: 0, or 1
// after a message on standard error.
int PrintOrFail(const std::string& text, std::FILE* out = stdout);

}  // namespace app
