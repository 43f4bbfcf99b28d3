// The rule for the name of a picture a replay or the page may write.
#include "platform/names/picture_name.h"

#include "platform/values/texts_and_numbers.h"

namespace platform {

bool IsPictureLeaf(std::string_view leaf) {
  constexpr std::string_view kPng = ".png";
  if (leaf.size() <= kPng.size() || leaf.front() == '.') return false;
  return SameLetters(leaf.substr(leaf.size() - kPng.size()), kPng);
}

}  // namespace platform
