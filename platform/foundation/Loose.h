// Loose conversions of outside values (numbers from text, flags from words), used everywhere
// payloads are read so every caller agrees:
//   intValue("10abc") == 10, intValue("abc") == 0, intValue(" -3") == -3
//   boolValue("YES") == boolValue("true") == boolValue("1") == boolValue("y") == true
//   (leading whitespace skipped, then first char Y/y/T/t or a non-zero digit, optionally
//   after a sign and zeros: "0001" is true, "0" and "NO" are false)
//   textOf(Json(3.0)) == "3", textOf(Json(0.5)) == "0.5", textOf(Json("x")) == "x"
//
//   using namespace ovra::platform;
//   int64_t n = loose::integerOf(payload["count"]);     // number, numeric text or bool
//   std::string s = loose::textOf(payload["userId"]);   // "%@" of the value
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace ovra::platform::loose {

// NSString intValue: leading whitespace, optional sign, digits; stops at the first other
// char; 0 when none. Clamps to the int range.
int intValue(std::string_view text);
// NSString integerValue / longLongValue (64-bit, clamped).
std::int64_t integerValue(std::string_view text);
// NSString doubleValue: the longest leading decimal number ("1.5e3x" is 1500); 0 when none.
// No hex, inf or nan.
double doubleValue(std::string_view text);
// NSString boolValue (see the header comment).
bool boolValue(std::string_view text);

// Json forms: numbers as they are (doubles truncated toward zero for integers), strings
// through the text rules above, bool as 0/1, anything else (null, array, object) 0/false.
int intOf(const nlohmann::json& value);
std::int64_t integerOf(const nlohmann::json& value);
double doubleOf(const nlohmann::json& value);
bool boolOf(const nlohmann::json& value);
// "%@" of a value: a string as it is, integers in decimal, doubles in their shortest
// round-trip form without a trailing ".0", bool "1"/"0", null "", arrays and objects as
// compact JSON.
std::string textOf(const nlohmann::json& value);
// textOf of an object's member; "" when the value is not an object, or the member is
// absent or null.
std::string textMember(const nlohmann::json& object, std::string_view key);

// Decimal text of numbers, as textOf() writes them.
std::string numberText(std::int64_t value);
std::string numberText(std::uint64_t value);
std::string numberText(double value);

// The blank test of texts from payloads and settings: true for the twelve null spellings
// ("nil", "Nil", "NIL", "null", "Null", "NULL", each also in "(…)" and "<…>") and for a text
// that is empty once spaces and tabs are trimmed (line breaks are not trimmed).
bool isBlank(std::string_view text);

// True when text is an optional sign then digits only (whole string, no whitespace).
bool isIntegerText(std::string_view text);
// True when the whole text is a decimal number ("1", "-2.5", "3e4").
bool isNumberText(std::string_view text);

}  // namespace ovra::platform::loose
