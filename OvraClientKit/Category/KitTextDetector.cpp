#include "OvraClientKit/Category/KitTextDetector.h"

#include <unicode/uchar.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/Regex.h"
#include "platform/foundation/WorkMeter.h"

namespace ovra {
namespace {

using platform::TextRange;

// Links with a scheme and dotted IPv4 addresses (group 1), emoji codes, phone numbers and
// order numbers: one case-insensitive pattern, each alternative tried at a place before the
// next. Links from "www." come between the two kinds of link; they are found by hand
// (WwwLinks): as a pattern each "www" of a long run would look to the run's end again.
constexpr const char* kSchemeLinkPattern =
    R"((http[s]{0,1}|ftp)://[a-zA-Z0-9\.\-]+\.([a-zA-Z]{2,4})(:\d+)?(/[a-zA-Z0-9\.\-~!@#$%^&*+?:_/=<>]*)?)";
constexpr const char* kAddressLinkPattern =
    R"(((http[s]{0,1}|ftp)://|)((?:(?:25[0-5]|2[0-4]\d|((1\d{2})|([1-9]?\d)))\.){3}(?:25[0-5]|2[0-4]\d|((1\d{2})|([1-9]?\d))))(:\d+)?(/[a-zA-Z0-9\.\-~!@#$%^&*+?:_/=<>]*)?)";
constexpr const char* kEmojiCodePattern = R"((\[[a-zA-Z0-9\/\u4e00-\u9fa5]+\]))";
// A number is matched whole: the first form that fits may not stop inside a longer run of
// digits ("0755-12345678" is not "0755-1234567").
constexpr const char* kPhonePattern = R"((?<!\d)(\d{3}-\d{8}|\d{4}-\d{7,8}|\d{11})(?!\d))";
constexpr const char* kOrderPattern = R"(([a-zA-Z0-9_]{5,}))";

// Null when it does not compile.
const platform::Regex* detectionPattern() {
  static const std::optional<platform::Regex> re = []() -> std::optional<platform::Regex> {
    // Appended in place: a chain of string temporaries trips GCC 12's -Warray-bounds.
    std::string pattern = "((";
    pattern += kSchemeLinkPattern;
    pattern += ")|(";
    pattern += kAddressLinkPattern;
    pattern += "))";
    for (const char* part : {kEmojiCodePattern, kPhonePattern, kOrderPattern}) {
      pattern += '|';
      pattern += part;
    }
    auto made = platform::Regex::make(pattern, platform::kRegexCaseInsensitive);
    if (!made) return std::nullopt;
    return *made;
  }();
  return re ? &*re : nullptr;
}

bool asciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool asciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// [a-zA-Z] matched without case also takes the long s and the Kelvin sign ("s" and "k").
bool letterAnyCase(char16_t c) { return asciiLetter(c) || c == 0x017F || c == 0x212A; }
bool hostUnit(char16_t c) { return letterAnyCase(c) || asciiDigit(c) || c == u'.' || c == u'-'; }
bool pathUnit(char16_t c) {
  static constexpr std::u16string_view kMarks = u".-~!@#$%^&*+?:_/=<>";
  return letterAnyCase(c) || asciiDigit(c) || kMarks.find(c) != std::u16string_view::npos;
}
// Case-sensitive, as the address pattern is.
bool mailNameUnit(char16_t c) {
  return asciiLetter(c) || asciiDigit(c) || c == u'.' || c == u'_' || c == u'%' || c == u'+' ||
         c == u'-';
}
bool mailLabelUnit(char16_t c) { return asciiLetter(c) || asciiDigit(c) || c == u'-'; }

// The code point at i and its width; half a pair stands for itself.
std::pair<char32_t, std::size_t> codePointAt(std::u16string_view text, std::size_t i) {
  const char16_t c = text[i];
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
      text[i + 1] <= 0xDFFF) {
    return {0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00), 2};
  }
  return {c, 1};
}

// What "." leaves out: the line terminators.
bool endsLine(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Links "www" + any character + host "." 2 to 4 letters, an optional port and path, matched
// as the pattern (www.[a-zA-Z0-9\.\-]+\.([a-zA-Z]{2,4})(:\d+)?(/[path]*)?) would match them
// without case: the host reaches to the last "." of its run that two letters follow. A run
// is read once, whatever number of "www" it holds.
class WwwLinks {
 public:
  explicit WwwLinks(std::u16string_view text) : text_(text) {}

  // The first link at or after from.
  std::optional<TextRange> next(std::size_t from) {
    for (std::size_t p = from; p + 4 < text_.size(); ++p) {
      if (auto end = linkAt(p)) return TextRange{p, *end - p};
    }
    return std::nullopt;
  }

 private:
  static bool w(char16_t c) { return c == u'w' || c == u'W'; }

  std::optional<std::size_t> linkAt(std::size_t p) {
    if (!w(text_[p]) || !w(text_[p + 1]) || !w(text_[p + 2])) return std::nullopt;
    const auto [any, width] = codePointAt(text_, p + 3);
    if (endsLine(any)) return std::nullopt;
    const std::size_t host = p + 3 + width;
    const std::size_t dot = lastDotOfRunFrom(host);
    if (dot == platform::kNotFound || dot < host + 1) return std::nullopt;
    std::size_t end = dot + 1;
    while (end < text_.size() && end < dot + 5 && letterAnyCase(text_[end])) ++end;
    return portAndPath(end);
  }

  // The last "." followed by two letters in the run of host units that holds at; the run is
  // read once and kept while later starts fall in it.
  std::size_t lastDotOfRunFrom(std::size_t at) {
    if (at >= runFrom_ && at < runEnd_) return lastDot_;
    runFrom_ = at;
    runEnd_ = at;
    lastDot_ = platform::kNotFound;
    while (runEnd_ < text_.size() && hostUnit(text_[runEnd_])) {
      if (text_[runEnd_] == u'.' && runEnd_ + 2 < text_.size() &&
          letterAnyCase(text_[runEnd_ + 1]) && letterAnyCase(text_[runEnd_ + 2])) {
        lastDot_ = runEnd_;
      }
      ++runEnd_;
    }
    if (runEnd_ == at) return platform::kNotFound;
    return lastDot_;
  }

  std::size_t portAndPath(std::size_t end) const {
    const auto digitAt = [&](std::size_t i) {
      return i < text_.size() && u_isdigit(static_cast<UChar32>(codePointAt(text_, i).first));
    };
    if (end < text_.size() && text_[end] == u':' && digitAt(end + 1)) {
      ++end;
      while (digitAt(end)) end += codePointAt(text_, end).second;
    }
    if (end < text_.size() && text_[end] == u'/') {
      ++end;
      while (end < text_.size() && pathUnit(text_[end])) ++end;
    }
    return end;
  }

  std::u16string_view text_;
  std::size_t runFrom_ = 0, runEnd_ = 0, lastDot_ = platform::kNotFound;
};

std::u16string_view viewOf(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

std::vector<TextRange> KitTextDetector::mailAddresses(const QString& text) {
  const std::u16string_view s = viewOf(text);
  const std::size_t n = s.size();
  platform::WorkMeter::addTextScanned(static_cast<std::int64_t>(n));
  std::vector<TextRange> mails;
  // Every start in a run of name units ends the name at the same place, so a run is tried
  // once, from where it starts; when its domain fails, the domain may be the next name.
  std::size_t pos = 0;
  while (pos < n) {
    if (!mailNameUnit(s[pos])) {
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    std::size_t at = pos;
    while (at < n && mailNameUnit(s[at])) ++at;
    if (at >= n || s[at] != u'@') {
      pos = at;
      continue;
    }
    std::size_t end = at + 1;
    while (end < n && mailLabelUnit(s[end])) ++end;
    int labels = 0;
    if (end > at + 1) {
      while (end + 1 < n && s[end] == u'.' && mailLabelUnit(s[end + 1])) {
        end += 1;
        while (end < n && mailLabelUnit(s[end])) ++end;
        ++labels;
      }
    }
    if (labels == 0) {
      pos = at + 1;
      continue;
    }
    mails.push_back({start, end - start});
    pos = end;
  }
  return mails;
}

std::vector<KitTextDetector::Run> KitTextDetector::runs(const QString& text) {
  std::vector<Run> out;
  const platform::Regex* pattern = detectionPattern();
  if (!pattern) return out;
  const std::u16string_view s = viewOf(text);
  const std::vector<TextRange> mails = mailAddresses(text);
  std::size_t mail = 0;
  const auto inMail = [&](TextRange range) {
    while (mail < mails.size() && mails[mail].end() <= range.location) ++mail;
    return mail < mails.size() && mails[mail].location < range.end();
  };
  const auto classify = [&](TextRange range, bool link) {
    if (link) {
      out.push_back({range, Kind::Link});
      return;
    }
    const std::u16string_view found = s.substr(range.location, range.length);
    if (found.size() >= 2 && found.front() == u'[' && found.back() == u']') {
      out.push_back({range, Kind::EmojiCode});
      return;
    }
    if (inMail(range)) return;
    bool letter = false, digit = false;
    for (char16_t c : found) {
      letter = letter || letterAnyCase(c) || c == u'_';
      digit = digit || asciiDigit(c);
    }
    // Order numbers hold digits; a word ("hello", "order") is just a word.
    if (letter && !digit) return;
    out.push_back({range, letter ? Kind::OrderNumber : Kind::PhoneNumber});
  };

  platform::WorkMeter::addTextScanned(static_cast<std::int64_t>(s.size()));
  WwwLinks www(s);
  std::optional<TextRange> nextWww = www.next(0);
  pattern->scan(s, [&](const platform::RegexMatch& m) -> std::size_t {
    const TextRange range = m.range();
    // A "www." link that starts first, or where the match starts, is taken before it; the
    // search goes on after the link when the two overlap.
    while (nextWww && nextWww->location <= range.location) {
      const std::size_t end = nextWww->end();
      classify(*nextWww, true);
      nextWww = www.next(end);
      if (end > range.location) return end;
    }
    classify(range, m.group(1).found());
    if (nextWww && nextWww->location < range.end()) nextWww = www.next(range.end());
    return range.end();
  });
  for (; nextWww; nextWww = www.next(nextWww->end())) classify(*nextWww, true);
  return out;
}

}  // namespace ovra
