/*
 * Reads loosely typed text and JSON values as numbers, flags or text, giving 0, false or empty
 * text where nothing usable is found. Text conversions skip leading whitespace, then read only as
 * much of the front as fits. The JSON conversions branch on the stored type and hand strings to
 * the text conversions, so a value sent as "12" or 12 reads alike. Integers are worked out in 64
 * bits and narrowed to int last. No state is kept between calls.
 */
#include "platform/foundation/Loose.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace ovra::platform::loose {
namespace {

// A fixed ASCII set, so the result doesn't depend on the locale, and a negative char is harmless,
// which it wouldn't be for std::isspace.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view skipSpace(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  return s;
}

// Leading integer, saturating at the int64 limits.
std::int64_t leadingInteger(std::string_view text) {
  std::string_view s = skipSpace(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // The magnitude is gathered unsigned because the negative side reaches one further than the
  // positive: 9223372036854775808 fits only after a minus sign.
  std::uint64_t limit =
      negative ? static_cast<std::uint64_t>(kMax) + 1 : static_cast<std::uint64_t>(kMax);
  std::uint64_t value = 0;
  bool saturated = false;
  for (char c : s) {
    if (!isDigit(c)) break;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. With a positive limit and value 922337203685477580,
    // digit 7 gives (limit - 7) / 10 = 922337203685477580 and fits, while digit 8 gives
    // 922337203685477579 and saturates. The flag has to stick: value stops growing, so a later 0
    // could pass the test again and be appended as if the 8 had never been there.
    if (saturated || value > (limit - digit) / 10) {
      saturated = true;
      continue;
    }
    value = value * 10 + digit;
  }
  if (saturated) return negative ? kMin : kMax;
  // The magnitude 2^63 has no positive int64 counterpart to negate, so it maps straight to the
  // minimum.
  if (negative)
    return value == static_cast<std::uint64_t>(kMax) + 1 ? kMin : -static_cast<std::int64_t>(value);
  return static_cast<std::int64_t>(value);
}

int clampToInt(std::int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

std::int64_t doubleToInteger(double d) {
  if (std::isnan(d)) return 0;
  // The bound is 2^63, as the int64 maximum itself has no exact double. Casting a double outside
  // the int64 range is undefined behaviour, so both ends and NaN are dealt with before the cast.
  if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

// Length of the decimal number at the start of s (sign, digits, '.', digits, exponent).
std::size_t numberPrefixLength(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  // At least one digit is needed on either side of the point: ".5" and "5." count, but "." and "-"
  // give length 0.
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // Looks ahead with j and commits to i only once an exponent digit is seen, so "3e+" has length
    // 1 and still reads as 3.
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && isDigit(s[j])) {
      while (j < s.size() && isDigit(s[j])) ++j;
      i = j;
    }
  }
  return i;
}

}  // namespace

int intValue(std::string_view text) { return clampToInt(leadingInteger(text)); }

std::int64_t integerValue(std::string_view text) { return leadingInteger(text); }

double doubleValue(std::string_view text) {
  std::string_view s = skipSpace(text);
  std::size_t n = numberPrefixLength(s);
  if (n == 0) return 0.0;
  std::string_view number = s.substr(0, n);
  // std::from_chars accepts a leading minus but not a plus.
  if (number.front() == '+') number.remove_prefix(1);
  double out = 0.0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), out);
  if (ec == std::errc::result_out_of_range) {
    bool negative = number.front() == '-';
    // Overflow saturates to infinity, underflow to zero, as strtod does.
    std::size_t e = number.find_first_of("eE");
    bool bigExponent = e != std::string_view::npos && number.substr(e + 1).front() != '-';
    if (bigExponent || e == std::string_view::npos) {
      return negative ? -std::numeric_limits<double>::infinity()
                      : std::numeric_limits<double>::infinity();
    }
    return negative ? -0.0 : 0.0;
  }
  (void)ptr;
  return out;
}

bool boolValue(std::string_view text) {
  std::string_view s = skipSpace(text);
  // Drops one sign at most, then all leading zeros, so "-007" is judged by its 7 and "00" runs out
  // and is false. "0.5" is judged by the point and is false, although boolOf() of the number 0.5
  // is true.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  while (!s.empty() && s.front() == '0') s.remove_prefix(1);
  if (s.empty()) return false;
  char c = s.front();
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::int64_t integerOf(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::number_integer:
      return value.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
      auto u = value.get<std::uint64_t>();
      // Unsigned values above the int64 maximum are capped, since a plain cast would turn them
      // negative.
      constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
      return u > kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(u);
    }
    case nlohmann::json::value_t::number_float:
      return doubleToInteger(value.get<double>());
    case nlohmann::json::value_t::string:
      // Text goes by the integer rules, not the double ones: the string "1e3" gives 1, while the
      // JSON number 1e3 gives 1000.
      return integerValue(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    default:
      return 0;
  }
}

int intOf(const nlohmann::json& value) { return clampToInt(integerOf(value)); }

double doubleOf(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return doubleValue(value.get_ref<const std::string&>());
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  return 0.0;
}

bool boolOf(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  // Floats are compared as doubles, because 0.5 converted to an integer first would become 0 and
  // read as false.
  if (value.is_number_float()) return value.get<double>() != 0.0;
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() != 0;
  if (value.is_number()) return value.get<std::int64_t>() != 0;
  if (value.is_string()) return boolValue(value.get_ref<const std::string&>());
  return false;
}

std::string textOf(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return value.get<std::string>();
    case nlohmann::json::value_t::number_integer:
      return numberText(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return numberText(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return numberText(value.get<double>());
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "1" : "0";
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      return {};
    default:
      // Indent -1 gives the compact form. The replace handler substitutes invalid UTF-8, where the
      // default handler would throw.
      return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

// The spellings are compared with the untrimmed text, so " null " is not blank, nor is a mixed
// case such as "nULL".
bool isBlank(std::string_view text) {
  static constexpr std::string_view kNullSpellings[] = {"NIL",    "Nil",    "nil",    "NULL",
                                                        "Null",   "null",   "(NULL)", "(Null)",
                                                        "(null)", "<NULL>", "<Null>", "<null>"};
  for (auto spelling : kNullSpellings) {
    if (text == spelling) return true;
  }
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string textMember(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return {};
  // A missing key has to go through find(), as operator[] on a const json requires the key to
  // exist.
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  return textOf(*it);
}

std::string numberText(std::int64_t value) { return std::to_string(value); }
std::string numberText(std::uint64_t value) { return std::to_string(value); }

std::string numberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0.0) return "0";
  // Whole values are written as integers because the shortest form may be scientific: 100000.0
  // would come out as "1e+05". Below 1e15 the cast to int64 is exact; from there on the shortest
  // form is used, so 1e15 gives "1e+15".
  if (std::trunc(value) == value && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<std::int64_t>(value));
  }
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

// Checks the form only, not the range: a 30-digit text passes, though integerValue() would clamp
// it.
bool isIntegerText(std::string_view text) {
  std::string_view s = text;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s) {
    if (!isDigit(c)) return false;
  }
  return true;
}

bool isNumberText(std::string_view text) {
  // Without the empty test, length 0 would equal size 0 and "" would pass. Leading whitespace
  // fails because the prefix scan doesn't skip it.
  return !text.empty() && numberPrefixLength(text) == text.size();
}

}  // namespace ovra::platform::loose
