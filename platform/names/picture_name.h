// The rule for the name of a picture a replay or the page may write: a PNG file, never a hidden one.
#pragma once

#include <string_view>

namespace platform {

// True when `leaf` (a name without its folders) ends in .png in any case,
// has something before it and does not start with a dot: such a name can
// only ever be a picture, never the player's settings (.gitconfig, .bashrc,
// run.sh, evil.desktop).
bool IsPictureLeaf(std::string_view leaf);

}  // namespace platform
