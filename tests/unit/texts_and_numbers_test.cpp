// Tests of the random sequence, rounding, number texts, fields, joining and error messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "platform/ends/errors.h"
#include "platform/values/texts_and_numbers.h"

namespace {

using namespace platform;

TEST(Random, FirstValuesOfEveryRunAreFixed) {
  RandomSequence r;
  // The starting state is part of the contract: each later value follows from it, so another start
  // would change every run.
  EXPECT_EQ(r.state(), 327680u);
  const std::uint32_t expected[] = {11837123, 8949370, 9722709};
  for (std::uint32_t want : expected) {
    float v = r.Next();
    EXPECT_EQ(r.state(), want);
    // The state is below 2 to the 24th, which a float holds without rounding, and dividing by a
    // power of two changes only the exponent. Equality can therefore be exact.
    EXPECT_EQ(v, static_cast<float>(want) / 16777216.0f);
    EXPECT_EQ(static_cast<double>(v) * 16777216.0, static_cast<double>(want));  // exact
  }
}

TEST(Random, EveryValueIsItsStateOver2To24BelowOneAndALongRunEndsWhereItAlwaysHas) {
  RandomSequence r;
  for (int i = 0; i < 100000; ++i) {
    const float v = r.Next();
    // ASSERT stops at the first bad value, where EXPECT could report up to 100,000 of them.
    ASSERT_LT(r.state(), 1u << 24) << "value " << i;
    ASSERT_EQ(static_cast<double>(v) * 16777216.0, static_cast<double>(r.state())) << "value " << i;
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
  }
  // Every run draws the same stars and the same cart: the 100,000th state.
  EXPECT_EQ(r.state(), 10507168u);
}

TEST(RoundToInt, NearestWithHalvesToEven) {
  struct Case {
    double in;
    int out;
  };
  // 0.49999999999999994 is the double just below a half: adding 0.5 and cutting would wrongly give
  // 1. Rounding comes before the 16-bit wrap, so 32767.5 becomes 32768 and then -32768, and 100000
  // becomes 100000 - 131072 = -31072.
  const Case cases[] = {
      {0.5, 0},    {1.5, 2},    {2.5, 2},     {3.5, 4},         {-0.5, 0},      {-1.5, -2},
      {-2.5, -2},  {0.49999999999999994, 0},  {2.5000000000000004, 3},          {-2.4999999999999996, -2},
      {1.2, 1},    {1.7, 2},    {-1.7, -2},   {0.0, 0},         {-0.0, 0},      {32767.0, 32767},
      {32767.4, 32767},         {-32768.0, -32768},             {-32768.5, -32768},
      // A sum passed unrounded: 40 + 0.5 is exactly a half and goes to the even 40.
      {40.0 + 0.5, 40},         {41.0 + 0.5, 42},
      // Outside the 16-bit range the low 16 bits are kept.
      {32768.0, -32768},        {32767.5, -32768},              {65536.0, 0},   {65537.0, 1},
      {-32769.0, 32767},        {100000.0, -31072},             {1e20, 0},      {-1e20, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundToInt(c.in), c.out) << "RoundToInt(" << c.in << ")";
}

TEST(RoundToInt, NonFiniteValuesGiveZero) {
  // C++ leaves the conversion of NaN or infinity to an integer undefined, so these values need an
  // answer of their own.
  EXPECT_EQ(RoundToInt(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(RoundToInt(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(RoundToInt(-std::numeric_limits<double>::infinity()), 0);
}

TEST(IntToText, BlankOrMinusThenDigits) {
  struct Case {
    std::int16_t in;
    const char* out;
  };
  // The blank stands where a minus would. -32768 has no positive partner in 16 bits, so its digits
  // cannot come from negating it in that type.
  const Case cases[] = {{0, " 0"},   {3, " 3"},     {12, " 12"},          {-5, "-5"},
                        {-1, "-1"},  {32767, " 32767"}, {-32768, "-32768"}, {100, " 100"}};
  for (const Case& c : cases) EXPECT_EQ(IntToText(c.in), c.out) << c.in;
}

TEST(ToUpper, OnlyTheLettersAToZChange) {
  EXPECT_EQ(ToUpper("y"), "Y");
  EXPECT_EQ(ToUpper("yes, No 9!"), "YES, NO 9!");
  std::string all;
  // Goes through all 256 codes, including 0 and those from 128 up, which must come back unchanged.
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  std::string up = ToUpper(all);
  ASSERT_EQ(up.size(), 256u);
  for (int c = 0; c < 256; ++c) {
    int want = (c >= 'a' && c <= 'z') ? c - 32 : c;
    EXPECT_EQ(static_cast<unsigned char>(up[c]), want) << "code " << c;
  }
}

TEST(Fields, StoreFillsWithBlanksOrCutsAndFieldToTextGivesAllCharacters) {
  Field<20> f;
  EXPECT_EQ(FieldToText(f), std::string(20, '\0'));  // never filled
  StoreInField("Ann", f);
  EXPECT_EQ(FieldToText(f), "Ann" + std::string(17, ' '));
  // 25 letters go into 20 places, so U to Y are lost.
  StoreInField("ABCDEFGHIJKLMNOPQRSTUVWXY", f);
  EXPECT_EQ(FieldToText(f), "ABCDEFGHIJKLMNOPQRST");
  // An empty text still overwrites the whole field, with blanks and not with the zeros of a field
  // never filled.
  StoreInField("", f);
  EXPECT_EQ(FieldToText(f), std::string(20, ' '));
  StoreInField(std::string("a\0b", 3), f);
  EXPECT_EQ(FieldToText(f), std::string("a\0b", 3) + std::string(17, ' '));
}

TEST(Join, JoinsAndCutsAtTheTextLimit) {
  // Two blanks appear before the 3: one ends the label and the other is the sign place from
  // IntToText.
  EXPECT_EQ(Join(" Lives: ", IntToText(3)), " Lives:  3");
  EXPECT_EQ(Join("", ""), "");
  // Two short of the limit, so of the three characters joined on, b and c fit and d is cut.
  std::string big(kMaxText - 2, 'a');
  std::string joined = Join(big, "bcd");
  ASSERT_EQ(joined.size(), kMaxText);
  EXPECT_EQ(joined.substr(kMaxText - 3), "abc");
  // The limit also holds when the first text alone is already too long.
  EXPECT_EQ(Join(std::string(kMaxText + 10, 'x'), "y").size(), kMaxText);
}

TEST(ErrorMessage, EachErrorTheGameMeetsHasAMessageOfItsOwnAndTheRestShareOne) {
  // The messages themselves are checked where they are shown: the error stop's lines.
  const std::string other = ErrorMessage(0);
  std::set<std::string> seen;
  for (int code : {kIllegalFunctionCall, kOverflow, kFileNotFound, kInputPastEnd}) {
    EXPECT_NE(ErrorMessage(code), other) << code;
    // insert reports false in second when the text is already in the set, which catches two codes
    // with one message.
    EXPECT_TRUE(seen.insert(ErrorMessage(code)).second) << code << " shares its message";
  }
  // 52 and 75 are codes the file reader throws, yet they have no message of their own in this
  // lookup.
  for (int code : {1, 52, 75, 255, -1}) EXPECT_EQ(ErrorMessage(code), other) << code;
  // Built from a code alone, the error takes its message from ErrorMessage.
  RuntimeError e(kFileNotFound);
  EXPECT_EQ(e.what(), ErrorMessage(kFileNotFound));
  EXPECT_EQ(e.code(), kFileNotFound);
}

}  // namespace
