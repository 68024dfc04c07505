/*
 * Measures, cuts and compares UTF-8 text, mostly by converting it to an ICU UTF-16 string, working
 * on code unit indexes and converting the result back. Validation, byte truncation, ASCII
 * comparison and splitting work on the bytes directly. No state is shared between calls, and a
 * break iterator is made anew for each call that needs one. ICU indexes are int32_t, so text
 * lengths must fit that type.
 */
#include "platform/foundation/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

#include "platform/foundation/IcuText.h"

namespace ovra::platform {
namespace {

using icutext::fromUtf8;
using icutext::toUtf8;

// The iterator refers to text without copying it, so text must outlive it and stay unchanged. Null
// means ICU could not create one, and callers then fall back to code points.
std::unique_ptr<icu::BreakIterator> characterIterator(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) return nullptr;
  it->setText(text);
  return it;
}

}  // namespace

std::u16string toUtf16(std::string_view utf8) {
  icu::UnicodeString u = fromUtf8(utf8);
  // The buffer need not end in a zero, so the length is passed along. Embedded zeros survive too.
  return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

std::string toUtf8(std::u16string_view utf16) {
  icu::UnicodeString u(utf16.data(), static_cast<int32_t>(utf16.size()));
  // The argument is an icu::UnicodeString, which selects the icutext overload and not this
  // function again.
  return toUtf8(u);
}

bool isValidUtf8(std::string_view text) {
  int32_t i = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    UChar32 c;
    // Advances i past one sequence and makes c negative if it is ill-formed, which includes
    // overlong forms and encoded surrogates.
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string sanitizeUtf8(std::string_view text) {
  if (isValidUtf8(text)) return std::string(text);
  return toUtf8(fromUtf8(text));
}

std::size_t utf16Length(std::string_view utf8) {
  return static_cast<std::size_t>(fromUtf8(utf8).length());
}

std::size_t codePointCount(std::string_view utf8) {
  icu::UnicodeString u = fromUtf8(utf8);
  return static_cast<std::size_t>(u.countChar32());
}

std::string utf16Substring(std::string_view utf8, std::size_t location, std::size_t length) {
  icu::UnicodeString u = fromUtf8(utf8);
  auto size = static_cast<std::size_t>(u.length());
  if (location >= size) return {};
  // Clamping against size - location avoids the overflow that location + length could have. With 4
  // units, location 2 and length 100, it gives 2.
  length = std::min(length, size - location);
  return toUtf8(
      icu::UnicodeString(u, static_cast<int32_t>(location), static_cast<int32_t>(length)));
}

// A range that was not found has the largest possible location, so it yields an empty string.
std::string utf16Substring(std::string_view utf8, TextRange range) {
  return utf16Substring(utf8, range.location, range.length);
}

TextRange utf16SafeRange(std::string_view utf8, TextRange range) {
  icu::UnicodeString u = fromUtf8(utf8);
  auto size = static_cast<std::size_t>(u.length());
  if (!range.found() || range.location > size) return TextRange{kNotFound, 0};
  std::size_t start = range.location;
  std::size_t end = start + std::min(range.length, size - start);
  auto at = [&](std::size_t i) { return u.charAt(static_cast<int32_t>(i)); };
  // In "a😀b" the pair sits at units 1 and 2. Range {2, 1} starts on the trail unit, so start moves
  // to 1 and the result is {1, 2}; range {1, 1} ends after the lead unit, so end moves to 3, with
  // the same result.
  if (start > 0 && start < size && U16_IS_TRAIL(at(start)) && U16_IS_LEAD(at(start - 1))) --start;
  if (end > 0 && end < size && U16_IS_LEAD(at(end - 1)) && U16_IS_TRAIL(at(end))) ++end;
  return TextRange{start, end - start};
}

TextRange utf16Find(std::string_view haystack, std::string_view needle, std::size_t from) {
  icu::UnicodeString h = fromUtf8(haystack);
  icu::UnicodeString n = fromUtf8(needle);
  // An empty needle counts as not found, even in an empty text.
  if (n.isEmpty() || from >= static_cast<std::size_t>(h.length())) return TextRange{};
  int32_t at = h.indexOf(n, static_cast<int32_t>(from));
  if (at < 0) return TextRange{};
  return TextRange{static_cast<std::size_t>(at), static_cast<std::size_t>(n.length())};
}

std::string truncateUtf16(std::string_view utf8, std::size_t maxUnits) {
  icu::UnicodeString u = fromUtf8(utf8);
  auto size = static_cast<std::size_t>(u.length());
  if (size <= maxUnits) return toUtf8(u);
  std::size_t cut = maxUnits;
  // The early return guarantees cut < size, so the unit at cut exists. For "😀" and a limit of 1,
  // cut falls inside the pair, drops to 0 and the result is empty.
  if (cut > 0 && U16_IS_LEAD(u.charAt(static_cast<int32_t>(cut - 1))) &&
      U16_IS_TRAIL(u.charAt(static_cast<int32_t>(cut)))) {
    --cut;
  }
  return toUtf8(icu::UnicodeString(u, 0, static_cast<int32_t>(cut)));
}

std::string truncateGraphemes(std::string_view utf8, std::size_t maxUnits) {
  icu::UnicodeString u = fromUtf8(utf8);
  auto size = static_cast<std::size_t>(u.length());
  if (size <= maxUnits) return toUtf8(u);
  auto it = characterIterator(u);
  if (!it) return truncateUtf16(utf8, maxUnits);
  auto limit = static_cast<int32_t>(maxUnits);
  // "a🇫🇷" has 5 units and boundaries at 0, 1 and 5. With a limit of 3, which is no boundary,
  // preceding() gives 1 and "a" remains. A first cluster longer than the limit leaves an empty
  // string.
  int32_t cut = it->isBoundary(limit) ? limit : it->preceding(limit);
  if (cut == icu::BreakIterator::DONE) cut = 0;
  return toUtf8(icu::UnicodeString(u, 0, cut));
}

std::string truncateUtf8Bytes(std::string_view utf8, std::size_t maxBytes) {
  if (utf8.size() <= maxBytes) return std::string(utf8);
  // Moves back while the first dropped byte is a continuation byte. "a€" is 61 E2 82 AC: with a
  // limit of 3, cut goes from 3 to 1, where E2 starts a character, and "a" remains.
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return std::string(utf8.substr(0, cut));
}

std::size_t graphemeCount(std::string_view utf8) {
  icu::UnicodeString u = fromUtf8(utf8);
  if (u.isEmpty()) return 0;
  auto it = characterIterator(u);
  if (!it) return static_cast<std::size_t>(u.countChar32());
  std::size_t count = 0;
  // Counts the boundaries after position 0, one for the end of each cluster.
  for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
  return count;
}

std::string trimWhitespace(std::string_view utf8) {
  icu::UnicodeString u = fromUtf8(utf8);
  int32_t start = 0;
  int32_t end = u.length();
  while (start < end) {
    UChar32 c = u.char32At(start);
    if (!u_isUWhiteSpace(c)) break;
    start += U16_LENGTH(c);
  }
  while (end > start) {
    // Steps back a whole code point, so a surrogate pair is not tested by halves. In text that is
    // all white space, start has already reached end and this loop does not run.
    int32_t prev = u.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(u.char32At(prev))) break;
    end = prev;
  }
  return toUtf8(icu::UnicodeString(u, start, end - start));
}

std::string toLower(std::string_view utf8) {
  icu::UnicodeString u = fromUtf8(utf8);
  u.toLower(icu::Locale::getRoot());
  return toUtf8(u);
}

std::string toUpper(std::string_view utf8) {
  icu::UnicodeString u = fromUtf8(utf8);
  // Full case mapping can change the length: "ß" becomes "SS".
  u.toUpper(icu::Locale::getRoot());
  return toUtf8(u);
}

bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  // Sizes are compared first because std::equal reads as many bytes from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    // Pushed before the end test, so the rest after the last separator is kept, even if empty:
    // "a," gives "a" and "". The views are valid only as long as the caller's text.
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace ovra::platform
