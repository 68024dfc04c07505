/*
 * Converts text between UTF-8 byte strings and ICU's UTF-16 strings, returning a new string in
 * either direction.
 */
#include "platform/foundation/IcuText.h"

namespace ovra::platform::icutext {

icu::UnicodeString fromUtf8(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace ovra::platform::icutext
