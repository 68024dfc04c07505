// UTF-8 text measured and cut the way the platform's strings are: in UTF-16 code
// units (its "length" and ranges). Invalid UTF-8 input reads as U+FFFD. Backed by ICU.
//
//   utf16Length("a😀") == 3;  utf16Substring("你好😀", 2, 2) == "😀";
//   truncateUtf16("ab😀", 3) == "ab"   // never splits a surrogate pair
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ovra::platform {

// NSNotFound for locations.
inline constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// A range in UTF-16 code units (NSRange).
struct TextRange {
  std::size_t location = kNotFound;
  std::size_t length = 0;

  bool found() const { return location != kNotFound; }
  std::size_t end() const { return location + length; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

std::u16string toUtf16(std::string_view utf8);
// Lone surrogates become U+FFFD.
std::string toUtf8(std::u16string_view utf16);
bool isValidUtf8(std::string_view text);
// Replaces invalid UTF-8 sequences with U+FFFD.
std::string sanitizeUtf8(std::string_view text);

// Length in UTF-16 code units.
std::size_t utf16Length(std::string_view utf8);
// Number of code points.
std::size_t codePointCount(std::string_view utf8);
// The UTF-16 range [location, location + length), clamped to the text. A cut through a
// surrogate pair yields U+FFFD for the half, shown as a broken glyph;
// use utf16SafeRange() first when that matters.
std::string utf16Substring(std::string_view utf8, std::size_t location, std::size_t length);
std::string utf16Substring(std::string_view utf8, TextRange range);
// range widened so it does not split a surrogate pair, and clamped to the text.
TextRange utf16SafeRange(std::string_view utf8, TextRange range);
// UTF-16 range of the first occurrence of needle at or after from, or {kNotFound, 0}.
TextRange utf16Find(std::string_view haystack, std::string_view needle, std::size_t from = 0);

// At most maxUnits UTF-16 units, cut on a code point boundary.
std::string truncateUtf16(std::string_view utf8, std::size_t maxUnits);
// At most maxUnits UTF-16 units, cut on a grapheme cluster boundary (keeps emoji with
// modifiers, flags and ZWJ sequences whole; composedCharacterSequence semantics).
std::string truncateGraphemes(std::string_view utf8, std::size_t maxUnits);
// At most maxBytes bytes of UTF-8, cut on a code point boundary.
std::string truncateUtf8Bytes(std::string_view utf8, std::size_t maxBytes);
// Number of grapheme clusters (user-perceived characters).
std::size_t graphemeCount(std::string_view utf8);

// The text up to its first zero byte: what a C string holding it would say.
inline std::string_view untilZero(std::string_view text) { return text.substr(0, text.find('\0')); }

// Trims Unicode white space and line breaks at both ends.
std::string trimWhitespace(std::string_view utf8);
// The parts of text between separators, empty parts included ("a,,b" -> {"a", "", "b"};
// "" -> {""}), as componentsSeparatedByString does. Views into text.
std::vector<std::string_view> split(std::string_view text, char separator);

// Locale-independent case mapping (ICU root locale).
std::string toLower(std::string_view utf8);
std::string toUpper(std::string_view utf8);
// Equal but for the case of ASCII letters: for protocol tokens (schemes, header names, hosts),
// which are ASCII by definition and must not meet locale or Unicode case rules.
bool equalsAsciiNoCase(std::string_view a, std::string_view b);

}  // namespace ovra::platform
