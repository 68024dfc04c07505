// UTF-8 <-> ICU UnicodeString for the platform's ICU-backed helpers (Text, Regex,
// DateFormat). Private to platform/: it brings ICU's headers, which public headers avoid.
#pragma once

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace ovra::platform::icutext {

// Ill-formed UTF-8 sequences become U+FFFD, as ICU does.
icu::UnicodeString fromUtf8(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

}  // namespace ovra::platform::icutext
