/*
 * Tests the Regex wrapper on UTF-8 patterns and text, while the ranges it reports count UTF-16
 * units. Regex::make gives a compiled pattern or an error; matches then yields the ranges and
 * groups, and textOf cuts a group's text out of the same string that was searched. The replace
 * cases cover templates and the helpers that turn special characters into plain text.
 */
#include "platform/foundation/Regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovra::platform {
namespace {

std::vector<TextRange> wholeRanges(const std::vector<RegexMatch>& ms) {
  std::vector<TextRange> out;
  for (const auto& m : ms) out.push_back(m.range());
  return out;
}

TEST(Regex, RangesAreInUtf16UnitsWithCjkAndEmoji) {
  struct Case {
    std::string pattern;
    std::string text;
    std::vector<TextRange> ranges;
  };
  // Ranges are {location, length}. In "第12条😀345" the digits 12 start at 1, 条 is at 3 and the emoji
  // takes 4 and 5, so 345 starts at 6.
  const Case cases[] = {
      // h i _ @ 小 明 _ 😀(2) _ @ b o b
      {R"(@\w+)", "hi @小明 😀 @bob", {{3, 3}, {10, 4}}},
      {"😀", "a😀b😀", {{1, 2}, {4, 2}}},
      {R"([\x{1F300}-\x{1FAFF}])", "你😀好👍", {{1, 2}, {4, 2}}},
      {R"(\d+)", "第12条😀345", {{1, 2}, {6, 3}}},
      {"好", "你好", {{1, 1}}},
      {"x", "你好", {}},
      {R"(\[[^\]]+\])", "😀[微笑]a[OK]", {{2, 4}, {7, 4}}},
  };
  for (const auto& c : cases) {
    auto re = Regex::make(c.pattern);
    ASSERT_TRUE(re) << c.pattern << ": " << re.error().message;
    EXPECT_EQ(wholeRanges(re->matches(c.text)), c.ranges) << c.pattern << " in " << c.text;
    EXPECT_EQ(re->numberOfMatches(c.text), c.ranges.size());
  }
}

TEST(Regex, CaptureGroups) {
  auto re = Regex::make(R"(@(\w+)(:(\d+))?)");
  ASSERT_TRUE(re);
  // Groups are numbered by their opening parenthesis: the name, the optional colon part, and the
  // digits inside it. The whole match is not counted.
  EXPECT_EQ(re->numberOfCaptureGroups(), 3u);
  const std::string text = "😀@小明:42 @bob";
  auto ms = re->matches(text);
  ASSERT_EQ(ms.size(), 2u);
  // The emoji fills 0 and 1, so the match starts at 2 and "@小明:42" is six units long.
  EXPECT_EQ(ms[0].range(), (TextRange{2, 6}));
  EXPECT_EQ(ms[0].group(1), (TextRange{3, 2}));
  EXPECT_EQ(Regex::textOf(text, ms[0].group(1)), "小明");
  EXPECT_EQ(Regex::textOf(text, ms[0].group(3)), "42");
  EXPECT_FALSE(ms[1].group(2).found());  // optional group did not take part
  EXPECT_EQ(Regex::textOf(text, ms[1].group(1)), "bob");
  // An index past the last group gives a range that is not found, just like a group that took no
  // part.
  EXPECT_FALSE(ms[1].group(9).found());
}

TEST(Regex, OptionsAndRangesLimits) {
  auto ci = Regex::make("hello", kRegexCaseInsensitive);
  ASSERT_TRUE(ci);
  EXPECT_TRUE(ci->test("Say HELLO"));
  auto literal = Regex::make("a.b", kRegexIgnoreMetacharacters);
  ASSERT_TRUE(literal);
  EXPECT_FALSE(literal->test("axb"));
  EXPECT_TRUE(literal->test("a.b"));
  auto digits = Regex::make(R"(\d)");
  ASSERT_TRUE(digits);
  // The search covers units 1 to 3, the emoji and the 2. The result still counts from the start of
  // the whole text, hence 3 and not 2.
  EXPECT_EQ(wholeRanges(digits->matches("1😀2 3", TextRange{1, 3})),
            (std::vector<TextRange>{{3, 1}}));
  EXPECT_TRUE(Regex::make(R"(\d+)")->fullMatch("123"));
  EXPECT_FALSE(Regex::make(R"(\d+)")->fullMatch("123a"));
}

TEST(Regex, ReplaceUsesTemplates) {
  auto re = Regex::make(R"(@(\w+))");
  ASSERT_TRUE(re);
  EXPECT_EQ(re->replace("hi @小明 😀 @bob", "<$1>"), "hi <小明> 😀 <bob>");
  EXPECT_EQ(re->replaceFirst("@a @b", "[$1]"), "[a] @b");
  // The escaped template must come out literally: "$1" is not filled in and the backslash stays.
  EXPECT_EQ(re->replace("@a", Regex::escapedTemplate("$1\\")), "$1\\");
  auto quoted = Regex::make(Regex::escapedPattern("a+b (c)?"));
  ASSERT_TRUE(quoted);
  EXPECT_TRUE(quoted->fullMatch("a+b (c)?"));
}

TEST(Regex, BadPatternIsAnError) {
  auto re = Regex::make("(unclosed");
  ASSERT_FALSE(re);
  EXPECT_FALSE(re.error().message.empty());
}

TEST(Regex, Utf16Input) {
  auto re = Regex::make("😀");
  ASSERT_TRUE(re);
  EXPECT_EQ(wholeRanges(re->matches(std::u16string_view(u"ab😀"))),
            (std::vector<TextRange>{{2, 2}}));
}

}  // namespace
}  // namespace ovra::platform
