/*
 * Cuts strings at separators, escapes text for HTML, encodes code points as UTF-8 and passes
 * measuring on to KitTextEngine. The functions keep no state. An emoji code goes through two
 * stages: the hexadecimal text is first read into a number, then that number is encoded, and
 * either stage answers unusable input with an empty string.
 */
#include "OvraClientKit/Category/StringExtension.h"

#include <QFont>
#include <QSizeF>

#include "OvraClientKit/Category/DateCommon.h"
#include "OvraClientKit/Category/KitTextEngine.h"

namespace ovra::kit::stringext {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string currentName() { return dateext::stringWithDateFormat(now(), "yyyyMMddHHmmss"); }

std::string originName(std::string_view text) {
  const std::size_t at = text.find('_');
  return std::string(at == std::string_view::npos ? text : text.substr(at + 1));
}

std::string firstStringSeparatedByString(std::string_view text, std::string_view separator) {
  // An empty separator would be found at position 0 and give an empty result, so the whole text is
  // returned instead. When a real separator is missing, find gives npos and substr takes
  // everything.
  if (separator.empty()) return std::string(text);
  return std::string(text.substr(0, text.find(separator)));
}

QString htmlOfText(const QString& text) {
  // One pass: replacing the line breaks after escaping moves the rest of the text again for
  // every few of them, which a text of many megabytes feels.
  QString html;
  // Leaves an eighth of spare room for the longer escapes: 800 units reserve 900. Text with more
  // markup still works, the string just grows.
  html.reserve(text.size() + text.size() / 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '<':
        html += QLatin1String("&lt;");
        break;
      case '>':
        html += QLatin1String("&gt;");
        break;
      case '&':
        html += QLatin1String("&amp;");
        break;
      case '"':
        html += QLatin1String("&quot;");
        break;
      case '\n':
        html += QLatin1String("<br/>");
        break;
      default:
        html += c;
    }
  }
  return html;
}

std::string emoji(std::string_view hexCode) { return emojiWithStringCode(hexCode); }

std::string emojiWithStringCode(std::string_view hexCode) {
  // A scanner's hexadecimal read: blanks, an optional "0x", then hex digits.
  std::size_t i = hexCode.find_first_not_of(" \t\n\r");
  if (i == std::string_view::npos) return {};
  // A bare "0x" passes here but leaves no digits to read, so it ends as an empty string below.
  if (hexCode.substr(i, 2) == "0x" || hexCode.substr(i, 2) == "0X") i += 2;
  std::uint64_t value = 0;
  std::size_t digits = 0;
  // Reading stops at the first character that is no hex digit, so "1F600 x" still gives 1F600.
  for (; i < hexCode.size() && hexDigit(hexCode[i]) >= 0; ++i, ++digits) {
    value = value * 16 + static_cast<std::uint64_t>(hexDigit(hexCode[i]));
    // Checking after each digit also keeps a very long run of digits from overflowing value.
    if (value > 0x10FFFF) return {};
  }
  if (digits == 0) return {};
  return emojiWithIntCode(static_cast<std::uint32_t>(value));
}

std::string emojiWithIntCode(std::uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  std::string out;
  // Appends the six bits of cp that start at shift, marked as a UTF-8 continuation byte. The calls
  // must go from the highest shift to 0: U+1F600 gives the lead byte F0, then 9F, 98 and 80.
  auto continuation = [&](int shift) {
    out.push_back(static_cast<char>(0x80 | ((cp >> shift) & 0x3F)));
  };
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    continuation(0);
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    continuation(6);
    continuation(0);
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    continuation(12);
    continuation(6);
    continuation(0);
  }
  return out;
}

QSizeF sizeWithMaxWidth(std::string_view text, double width, const QFont& font) {
  return KitTextEngine::sizeWithMaxWidth(text, width, font);
}

double contentHeightWithFont(std::string_view text, const QFont& font, double width) {
  return KitTextEngine::plainTextSize(text, font, width).height();
}

double contentWidthWithFont(std::string_view text, const QFont& font, double height) {
  return KitTextEngine::plainTextSize(text, font, 0).width();
}

}  // namespace ovra::kit::stringext
