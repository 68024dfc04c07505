/*
 * Pins down lenient conversions from text and JSON to numbers, booleans and strings, where
 * unusable input gives zero, false or empty text instead of an error. Text is read from its start
 * as far as it makes sense and the rest is ignored, while the predicates judge the whole text. The
 * tables hold the edge cases, so a change of rule shows up as a single named row.
 */
#include "platform/foundation/Loose.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/foundation/Json.h"

namespace ovra::platform {
namespace {

TEST(Loose, IntValueReadsTheLeadingInteger) {
  struct Case {
    std::string text;
    std::int64_t value;
  };
  // Leading whitespace is skipped, then one sign and the digits are read up to the first other
  // character. That makes "1e3" 1, and " - 3" 0 because a space parts the sign from the digit.
  // Values beyond 64 bits stop at the nearest limit.
  const Case cases[] = {
      {"10abc", 10},
      {"abc", 0},
      {"", 0},
      {"  42", 42},
      {"\n\t-7x", -7},
      {"+5", 5},
      {"3.9", 3},
      {"-0", 0},
      {"1e3", 1},
      {" - 3", 0},
      {"007", 7},
      {"12 34", 12},
      {"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
      {"-99999999999999999999", std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(loose::integerValue(c.text), c.value) << c.text;
  EXPECT_EQ(loose::intValue("10abc"), 10);
  EXPECT_EQ(loose::intValue("abc"), 0);
  // 99999999999 fits in 64 bits but not in a 32-bit int. It is clamped; plain narrowing would give
  // 1215752191.
  EXPECT_EQ(loose::intValue("99999999999"), std::numeric_limits<int>::max());
  EXPECT_EQ(loose::intValue("-99999999999"), std::numeric_limits<int>::min());
}

TEST(Loose, DoubleValueReadsTheLeadingNumber) {
  struct Case {
    std::string text;
    double value;
  };
  // An exponent counts only when digits follow it, so "3e" is 3 while "1.5e3x" is 1500. "0x10" and
  // "nan" give 0, although strtod would read them as 16 and NaN.
  const Case cases[] = {
      {"1.5", 1.5}, {" -2.25x", -2.25}, {"1.5e3x", 1500}, {"3e", 3}, {".5", 0.5}, {"abc", 0},
      {"", 0},      {"0x10", 0},        {"nan", 0},       {"7.", 7},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(loose::doubleValue(c.text), c.value) << c.text;
}

TEST(Loose, BoolValueFollowsTheOriginalRules) {
  struct Case {
    std::string text;
    bool value;
  };
  // The rows fit one rule: skip blanks, a sign and zeros, then look at a single character, where
  // Y, T or 1 to 9 in either case means true. Hence "0001" and "-1" are true, and "000" and "+0"
  // are false.
  const Case cases[] = {
      {"YES", true}, {"yes", true},  {"true", true},  {"TRUE", true},   {"1", true},
      {"y", true},   {"t", true},    {"  Yes", true}, {"0001", true},   {"-1", true},
      {"9", true},   {"NO", false},  {"no", false},   {"false", false}, {"0", false},
      {"", false},   {"abc", false}, {"000", false},  {" n", false},    {"+0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(loose::boolValue(c.text), c.value) << c.text;
}

TEST(Loose, JsonConversions) {
  EXPECT_EQ(loose::integerOf(Json("10abc")), 10);
  EXPECT_EQ(loose::integerOf(Json(3.9)), 3);
  // Fractions are cut toward zero; rounding down would give -4.
  EXPECT_EQ(loose::integerOf(Json(-3.9)), -3);
  EXPECT_EQ(loose::integerOf(Json(true)), 1);
  EXPECT_EQ(loose::integerOf(Json(nullptr)), 0);
  EXPECT_EQ(loose::integerOf(Json::object()), 0);
  // A plain cast of this value would typically end up as -1, so it has to be clamped from the
  // unsigned form.
  EXPECT_EQ(loose::intOf(Json(std::numeric_limits<std::uint64_t>::max())),
            std::numeric_limits<int>::max());
  EXPECT_DOUBLE_EQ(loose::doubleOf(Json("2.5")), 2.5);
  EXPECT_TRUE(loose::boolOf(Json("YES")));
  EXPECT_TRUE(loose::boolOf(Json(2)));
  EXPECT_FALSE(loose::boolOf(Json(0.0)));
  EXPECT_FALSE(loose::boolOf(Json::array()));
}

TEST(Loose, TextOfWritesNumbersAsTheOriginalDescribesThem) {
  struct Case {
    Json value;
    std::string text;
  };
  // A whole double loses its ".0" and 0.1 shows no rounding digits. Twelve digits are written out,
  // but 1e15 switches to an exponent. The largest unsigned value must keep all its digits, which a
  // detour through double would lose.
  const Case cases[] = {
      {Json("x"), "x"},
      {Json(10), "10"},
      {Json(-3), "-3"},
      {Json(3.0), "3"},
      {Json(0.5), "0.5"},
      {Json(0.1), "0.1"},
      {Json(-2.25), "-2.25"},
      {Json(1e15), "1e+15"},
      {Json(123456789012.0), "123456789012"},
      {Json(true), "1"},
      {Json(false), "0"},
      {Json(nullptr), ""},
      {Json::array({1, 2}), "[1,2]"},
      {Json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
  };
  for (const auto& c : cases) EXPECT_EQ(loose::textOf(c.value), c.text) << c.value.dump();
}

// Unlike integerValue, which takes 12 from "12 34", these accept no leftovers: a single trailing
// space is enough to fail.
TEST(Loose, NumberTextPredicates) {
  EXPECT_TRUE(loose::isIntegerText("-12"));
  EXPECT_FALSE(loose::isIntegerText("12a"));
  EXPECT_FALSE(loose::isIntegerText(""));
  EXPECT_TRUE(loose::isNumberText("3.5e2"));
  EXPECT_FALSE(loose::isNumberText("3.5 "));
}

TEST(Loose, BlankTestTrimsSpacesAndTabsAndKnowsTheNullSpellings) {
  for (const char* blank : {"", " ", "\t \t", "null", "(null)", "<Null>", "NIL", "nil"}) {
    EXPECT_TRUE(loose::isBlank(blank)) << "[" << blank << "]";
  }
  // A newline is not trimmed, and "nil" is a null spelling only without parentheses, unlike
  // "null".
  for (const char* text : {"\n", "0", "a", " x ", "nulls", "(nil)", "None"}) {
    EXPECT_FALSE(loose::isBlank(text)) << "[" << text << "]";
  }
}

// A JSON null reads the same as a missing key, and asking an array for a member gives empty text
// too. Objects come back as compact JSON.
TEST(Loose, TextMemberIsEmptyUnlessTheMemberHasAValue) {
  const nlohmann::json object = {{"s", "x"}, {"n", 3}, {"z", nullptr}, {"o", {{"a", 1}}}};
  EXPECT_EQ(loose::textMember(object, "s"), "x");
  EXPECT_EQ(loose::textMember(object, "n"), "3");
  EXPECT_EQ(loose::textMember(object, "o"), R"({"a":1})");
  EXPECT_EQ(loose::textMember(object, "z"), "");
  EXPECT_EQ(loose::textMember(object, "missing"), "");
  EXPECT_EQ(loose::textMember(nlohmann::json::array({1}), "s"), "");
}

}  // namespace
}  // namespace ovra::platform
