// Regular expressions in ICU's pattern syntax over UTF-8 text, reporting ranges in UTF-16
// code units as the platform's text does. Immutable and cheap to copy; safe to share across
// threads.
//
//   auto re = Regex::make(R"(@(\w+))");
//   for (const RegexMatch& m : re->matches("hi @小明 😀 @bob"))
//     m.range;        // whole match, UTF-16
//     m.group(1);     // first capture group, {kNotFound, 0} when it did not take part
//   re->replace("a @x", "<$1>") == "a <x>"
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Expected.h"
#include "platform/foundation/Text.h"

namespace ovra::platform {

// NSRegularExpressionOptions.
enum RegexOption : std::uint32_t {
  kRegexNone = 0,
  kRegexCaseInsensitive = 1u << 0,
  kRegexAllowCommentsAndWhitespace = 1u << 1,
  kRegexIgnoreMetacharacters = 1u << 2,  // the pattern is literal text
  kRegexDotMatchesLineSeparators = 1u << 3,
  kRegexAnchorsMatchLines = 1u << 4,
  kRegexUseUnixLineSeparators = 1u << 5,
  kRegexUseUnicodeWordBoundaries = 1u << 6,
};

struct RegexMatch {
  // ranges[0] is the whole match; ranges[i] capture group i.
  std::vector<TextRange> ranges;

  TextRange range() const { return ranges.empty() ? TextRange{} : ranges[0]; }
  // Capture group i, {kNotFound, 0} when absent or out of bounds.
  TextRange group(std::size_t i) const { return i < ranges.size() ? ranges[i] : TextRange{}; }
  std::size_t numberOfRanges() const { return ranges.size(); }
};

class Regex {
 public:
  // Compiles pattern; the error carries ICU's reason and offset.
  static Expected<Regex> make(std::string_view pattern, std::uint32_t options = kRegexNone);
  // Quotes text so it matches literally.
  static std::string escapedPattern(std::string_view text);
  // Escapes '$' and '\' for use as literal replacement text.
  static std::string escapedTemplate(std::string_view text);

  // Every non-overlapping match, in order. `within` limits the search (UTF-16 range).
  std::vector<RegexMatch> matches(std::string_view text) const;
  std::vector<RegexMatch> matches(std::string_view text, TextRange within) const;
  std::optional<RegexMatch> firstMatch(std::string_view text) const;
  std::size_t numberOfMatches(std::string_view text) const;
  // True when some part of text matches.
  bool test(std::string_view text) const;
  // True when the whole text matches.
  bool fullMatch(std::string_view text) const;
  // Replaces every match using an NSRegularExpression template ("$1", "\\$" for a dollar).
  std::string replace(std::string_view text, std::string_view templ) const;
  // Replaces the first match only.
  std::string replaceFirst(std::string_view text, std::string_view templ) const;
  // Text of a match range (utf16Substring).
  static std::string textOf(std::string_view text, TextRange range);

  // UTF-16 overloads for text already in UTF-16.
  std::vector<RegexMatch> matches(std::u16string_view text) const;
  // Visits the matches of text in order, each next one searched for from where visit says
  // (its return; kNotFound stops; one not past the match's start moves on by one), text
  // before that still seen by lookbehinds. The text is read in place, not copied.
  void scan(std::u16string_view text,
            const std::function<std::size_t(const RegexMatch&)>& visit) const;

  std::size_t numberOfCaptureGroups() const;
  const std::string& pattern() const;
  std::uint32_t options() const;

 private:
  struct Impl;
  explicit Regex(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
};

}  // namespace ovra::platform
