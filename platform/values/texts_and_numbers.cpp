// Texts, numbers and the game's one random sequence.
#include "platform/values/texts_and_numbers.h"

#include <algorithm>
#include <cmath>

namespace platform {

float RandomSequence::Next() {
  // A 24-bit linear congruential step; 64-bit arithmetic keeps the product exact.
  state_ = static_cast<std::uint32_t>((std::uint64_t{state_} * 16598013u + 12820163u) & 0xFFFFFFu);
  // Every state / 2^24 is a multiple of 2^-24 below 1: exact in a float.
  return static_cast<float>(state_) / 16777216.0f;
}

std::int16_t RoundToInt(double v) {
  // NaN and the infinities have no nearest integer; they give 0.
  if (!std::isfinite(v)) return 0;
  // Halves go to the even neighbour. Worked out by hand rather than through the
  // floating-point rounding mode, which nothing here controls. v - floor(v) is
  // exact for every double.
  double low = std::floor(v);
  double frac = v - low;
  double r = low;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(low, 2.0) != 0.0)) r = low + 1.0;
  // Beyond the 16-bit range the low 16 bits of the integer are kept, as the
  // game's coordinates wrap: 32768 gives -32768, 65537 gives 1. fmod is exact.
  double wrapped = std::fmod(r, 65536.0);
  if (wrapped < 0) wrapped += 65536.0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(wrapped));
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool SameLetters(std::string_view a, std::string_view b) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::string IntToText(std::int16_t value) {
  // A blank stands where a minus sign would be, so columns of numbers line up.
  std::string digits = std::to_string(value < 0 ? -static_cast<int>(value) : static_cast<int>(value));
  return (value < 0 ? "-" : " ") + digits;
}

std::string Join(std::string_view a, std::string_view b) {
  // A text holds at most kMaxText characters: whatever would go beyond is cut.
  std::string out;
  std::size_t n = std::min(kMaxText, a.size() + b.size());
  out.reserve(n);
  out.append(a.substr(0, std::min(a.size(), kMaxText)));
  if (out.size() < kMaxText) out.append(b.substr(0, kMaxText - out.size()));
  return out;
}

}  // namespace platform
