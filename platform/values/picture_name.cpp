// The rule for the name of a picture a replay or the page may write.
#include "platform/values/picture_name.h"

#include <cstddef>

namespace platform {

bool IsPictureLeaf(std::string_view leaf) {
  constexpr std::string_view kPng = ".png";
  if (leaf.size() <= kPng.size() || leaf.front() == '.') return false;
  const std::string_view end = leaf.substr(leaf.size() - kPng.size());
  for (std::size_t i = 0; i < kPng.size(); ++i) {
    const char c = end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] - 'A' + 'a') : end[i];
    if (c != kPng[i]) return false;
  }
  return true;
}

}  // namespace platform
