/*
 * Wraps ICU regular expressions: make compiles a pattern once into a shared Impl, and each search
 * creates its own matcher from it, so calls and threads share no search state. UTF-8 input is
 * converted to UTF-16 first, and matchOf turns ICU's positions into ranges. Searches report text
 * length and time slices to WorkMeter. Once a pattern has compiled, ICU failures no longer reach
 * the caller as errors: a search returns what it has so far, and a replacement returns the text
 * unchanged.
 */
#include "platform/foundation/Regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "platform/foundation/IcuText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/WorkMeter.h"

namespace ovra::platform {
namespace {

using icutext::fromUtf8;
using icutext::toUtf8;

// Translates bit by bit because the public option values are not ICU's own. Bits without a line
// here are ignored.
uint32_t icuFlags(std::uint32_t options) {
  uint32_t flags = 0;
  if (options & kRegexCaseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options & kRegexAllowCommentsAndWhitespace) flags |= UREGEX_COMMENTS;
  if (options & kRegexIgnoreMetacharacters) flags |= UREGEX_LITERAL;
  if (options & kRegexDotMatchesLineSeparators) flags |= UREGEX_DOTALL;
  if (options & kRegexAnchorsMatchLines) flags |= UREGEX_MULTILINE;
  if (options & kRegexUseUnixLineSeparators) flags |= UREGEX_UNIX_LINES;
  if (options & kRegexUseUnicodeWordBoundaries) flags |= UREGEX_UWORD;
  return flags;
}

// ICU calls it once per time slice of a search (about 10,000 backtracking steps).
UBool U_CALLCONV countSlice(const void*, int32_t) {
  WorkMeter::addRegexTime(1);
  // Returning false would make ICU abandon the search.
  return true;
}

}  // namespace

// Filled in by make before a Regex holds it and reached through a pointer to const afterwards,
// which is what lets copies share it.
struct Regex::Impl {
  std::string pattern;
  std::uint32_t options = 0;
  std::unique_ptr<icu::RegexPattern> compiled;  // thread-safe for making matchers

  // ICU's matcher refers to text instead of copying it, so text must outlive the matcher and stay
  // unchanged; the callers keep it in a named variable or a parameter. Returns null when ICU
  // cannot create the matcher.
  std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString& text) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(text, status));
    if (U_FAILURE(status)) return nullptr;
    m->setMatchCallback(countSlice, nullptr, status);
    return m;
  }

  // Valid only straight after a successful find on m. The result has groupCount() + 1 ranges, so
  // an index always equals its group number.
  static RegexMatch matchOf(icu::RegexMatcher& m) {
    RegexMatch match;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t groups = m.groupCount();
    match.ranges.reserve(static_cast<std::size_t>(groups) + 1);
    for (int32_t g = 0; g <= groups; ++g) {
      int32_t start = m.start(g, status);
      int32_t end = m.end(g, status);
      // A group that took no part has start -1. With (a)|(b) on "b", group 1 becomes an empty
      // TextRange and group 2 becomes {0, 1}.
      if (U_FAILURE(status) || start < 0) {
        // ICU functions do nothing when handed a failed status, so without this reset one bad
        // group would lose all later ones.
        status = U_ZERO_ERROR;
        match.ranges.push_back(TextRange{});
      } else {
        match.ranges.push_back(
            TextRange{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)});
      }
    }
    return match;
  }

  std::vector<RegexMatch> all(const icu::UnicodeString& text, TextRange within,
                              std::size_t limit) const {
    std::vector<RegexMatch> out;
    WorkMeter::addTextScanned(text.length());
    auto m = matcher(text);
    if (!m) return out;
    UErrorCode status = U_ZERO_ERROR;
    // A range that is not found, such as the default TextRange{}, means the whole text.
    if (within.found()) {
      auto size = static_cast<std::size_t>(text.length());
      // A location equal to size is let through, since an empty match is still possible at the
      // very end.
      if (within.location > size) return out;
      // Clamps without adding location and length, which could overflow: size 10 with {7, 9} gives
      // 7 + min(9, 3) = 10.
      std::size_t end = within.location + std::min(within.length, size - within.location);
      // By ICU's defaults, ^ and $ match at the edges of the region and lookarounds do not see
      // past them. scan is the way to search onwards with the earlier text still visible.
      m->region(static_cast<int64_t>(within.location), static_cast<int64_t>(end), status);
      if (U_FAILURE(status)) return out;
    }
    while (out.size() < limit && m->find(status) && U_SUCCESS(status)) out.push_back(matchOf(*m));
    return out;
  }

  std::string replace(std::string_view text, std::string_view templ, bool all) const {
    icu::UnicodeString u = fromUtf8(text);
    WorkMeter::addTextScanned(u.length());
    auto m = matcher(u);
    if (!m) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString t = fromUtf8(templ);
    icu::UnicodeString result = all ? m->replaceAll(t, status) : m->replaceFirst(t, status);
    if (U_FAILURE(status)) {
      Log::warning("Regex", std::string("replacement template refused: ") + u_errorName(status));
      return std::string(text);
    }
    return toUtf8(result);
  }
};

Expected<Regex> Regex::make(std::string_view pattern, std::uint32_t options) {
  auto impl = std::make_shared<Impl>();
  impl->pattern = std::string(pattern);
  impl->options = options;
  UParseError parseError{};
  UErrorCode status = U_ZERO_ERROR;
  impl->compiled.reset(
      icu::RegexPattern::compile(fromUtf8(pattern), icuFlags(options), parseError, status));
  // The message is built from ICU's error name and the offset it left in parseError.
  if (U_FAILURE(status) || !impl->compiled) {
    return Error{0, std::string("invalid regular expression (") + u_errorName(status) +
                        ") at offset " + std::to_string(parseError.offset)};
  }
  return Regex(std::move(impl));
}

// Turns "a.b" into "a\.b". Space and # are included because they lose their literal meaning under
// kRegexAllowCommentsAndWhitespace. Working on bytes is fine for UTF-8, as the bytes of a
// multi-byte character never equal an ASCII one. With kRegexIgnoreMetacharacters the added
// backslashes would themselves be literal text.
std::string Regex::escapedPattern(std::string_view text) {
  static constexpr std::string_view kMeta = "\\^$.|?*+()[]{}/-#&~ ";
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    if (kMeta.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string Regex::escapedTemplate(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // "$5" becomes "\$5", so it is not read as group 5. The backslash needs the same care because
    // it starts an escape in a template.
    if (c == '\\' || c == '$') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::vector<RegexMatch> Regex::matches(std::string_view text) const {
  // The limit is the largest size_t, which in effect means no limit.
  return impl_->all(fromUtf8(text), TextRange{}, static_cast<std::size_t>(-1));
}

std::vector<RegexMatch> Regex::matches(std::string_view text, TextRange within) const {
  return impl_->all(fromUtf8(text), within, static_cast<std::size_t>(-1));
}

std::vector<RegexMatch> Regex::matches(std::u16string_view text) const {
  icu::UnicodeString u(text.data(), static_cast<int32_t>(text.size()));
  return impl_->all(u, TextRange{}, static_cast<std::size_t>(-1));
}

void Regex::scan(std::u16string_view text,
                 const std::function<std::size_t(const RegexMatch&)>& visit) const {
  // Read in place: a scan that resumes many times copies nothing.
  const icu::UnicodeString u(false, text.data(), static_cast<int32_t>(text.size()));
  // Counted once for the whole scan, however many times the search resumes.
  WorkMeter::addTextScanned(u.length());
  auto m = impl_->matcher(u);
  if (!m) return;
  UErrorCode status = U_ZERO_ERROR;
  std::size_t from = 0;
  // find with a position starts afresh from there on the full text. from may equal the size, so an
  // empty match at the end is visited too: x* on "ab" with visit returning 0 matches at 0, 1 and
  // 2, then from is 3 and the loop ends.
  while (from <= text.size() && m->find(static_cast<int64_t>(from), status) && U_SUCCESS(status)) {
    const RegexMatch match = Impl::matchOf(*m);
    const std::size_t next = visit(match);
    if (next == kNotFound) return;
    // Always onwards: an empty match, or a return not past it, moves on by one.
    from = next > match.range().location ? next : match.range().location + 1;
  }
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const {
  auto found = impl_->all(fromUtf8(text), TextRange{}, 1);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

// Builds every match just to count them, so it costs as much as matches; test stops at the first
// one.
std::size_t Regex::numberOfMatches(std::string_view text) const { return matches(text).size(); }

bool Regex::test(std::string_view text) const { return firstMatch(text).has_value(); }

// For the pattern a and the text "ab", test is true but this is false, because the match has to
// reach the end.
bool Regex::fullMatch(std::string_view text) const {
  icu::UnicodeString u = fromUtf8(text);
  WorkMeter::addTextScanned(u.length());
  auto m = impl_->matcher(u);
  if (!m) return false;
  UErrorCode status = U_ZERO_ERROR;
  bool ok = m->matches(status);
  return U_SUCCESS(status) && ok;
}

std::string Regex::replace(std::string_view text, std::string_view templ) const {
  return impl_->replace(text, templ, true);
}

std::string Regex::replaceFirst(std::string_view text, std::string_view templ) const {
  return impl_->replace(text, templ, false);
}

std::string Regex::textOf(std::string_view text, TextRange range) {
  // A capture group that took no part yields an empty string, the same as one that matched
  // nothing.
  if (!range.found()) return {};
  WorkMeter::addTextScanned(static_cast<std::int64_t>(text.size()));  // converted whole
  return utf16Substring(text, range);
}

std::size_t Regex::numberOfCaptureGroups() const {
  // The group count is a property of the pattern, but it is read through a matcher, which needs
  // some text to refer to.
  const icu::UnicodeString empty;
  auto m = impl_->matcher(empty);
  return m ? static_cast<std::size_t>(m->groupCount()) : 0;
}

const std::string& Regex::pattern() const { return impl_->pattern; }
std::uint32_t Regex::options() const { return impl_->options; }

}  // namespace ovra::platform
