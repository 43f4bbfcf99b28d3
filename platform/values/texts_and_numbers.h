// Texts, numbers and the random sequence of the game.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Texts are 8-bit strings of at most kMaxText characters.
inline constexpr std::size_t kMaxText = 32767;

// The one pseudo-random sequence, never seeded: the same at every run.
class RandomSequence {
 public:
  float Next();  // the next value of `Random`: a multiple of 2^-24 in [0, 1)
  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = 327680;
};

// Nearest integer, halves to even; the result's low 16 bits as a signed value.
std::int16_t RoundToInt(double v);
std::string ToUpper(std::string_view text);
// Whether two texts are the same but for the case of ASCII letters, as ToUpper folds them.
bool SameLetters(std::string_view a, std::string_view b);
std::string IntToText(std::int16_t value);

// A fixed-length text field of N characters; never filled, it holds code 0.
template <std::size_t N>
struct Field {
  std::array<char, N> chars{};
  friend bool operator==(const Field&, const Field&) = default;
};

template <std::size_t N>
void StoreInField(std::string_view text, Field<N>& field) {
  for (std::size_t i = 0; i < N; ++i) field.chars[i] = i < text.size() ? text[i] : ' ';
}

template <std::size_t N>
std::string FieldToText(const Field<N>& field) {
  return std::string(field.chars.data(), N);
}

// Joining two texts; the result is cut at kMaxText characters.
std::string Join(std::string_view a, std::string_view b);

}  // namespace platform
