/*
 * Tests the text helpers on UTF-8 strings, whose lengths and positions are counted in bytes,
 * UTF-16 units, code points or graphemes depending on the function. Most cases mix ASCII, Chinese
 * and emoji, so that a function that counts in the wrong unit gives a different number.
 */
#include "platform/foundation/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ovra::platform {
namespace {

TEST(Text, Utf16LengthCountsSurrogatePairsAsTwo) {
  struct Case {
    std::string text;
    std::size_t units;
    std::size_t codePoints;
  };
  // In "a😀b" the emoji is one code point but two units, so the counts are 1+2+1=4 units and 3 code
  // points.
  const Case cases[] = {
      {"", 0, 0},  {"abc", 3, 3}, {"你好", 2, 2},
      {"😀", 2, 1}, {"a😀b", 4, 3}, {"👍🏽", 4, 2},  // emoji + skin tone modifier
      {"é", 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16Length(c.text), c.units) << c.text;
    EXPECT_EQ(codePointCount(c.text), c.codePoints) << c.text;
  }
}

TEST(Text, Utf8Utf16RoundTrip) {
  const std::string text = "混合 text 😀🇨🇳";
  EXPECT_EQ(toUtf8(toUtf16(text)), text);
  EXPECT_EQ(toUtf16("a😀"), u"a😀");
  EXPECT_EQ(toUtf8(std::u16string(1, u'\xD83D')), "\xEF\xBF\xBD");  // lone surrogate
  EXPECT_FALSE(isValidUtf8("a\xff"));
  EXPECT_TRUE(isValidUtf8("你好"));
  // The bad byte becomes U+FFFD, three bytes in UTF-8, and the valid text before it is kept.
  EXPECT_EQ(sanitizeUtf8("a\xff"), "a\xEF\xBF\xBD");
}

TEST(Text, Utf16SubstringByRange) {
  const std::string text = "你好😀world";
  struct Case {
    std::size_t location, length;
    std::string expected;
  };
  // The emoji fills units 2 and 3, so "world" starts at 4. A length past the end is cut to what is
  // there, and a location past the end gives an empty string.
  const Case cases[] = {
      {0, 2, "你好"}, {2, 2, "😀"}, {4, 5, "world"}, {4, 100, "world"}, {100, 1, ""}, {0, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16Substring(text, c.location, c.length), c.expected)
        << c.location << "," << c.length;
  }
  // Unit 3 is the second half of the emoji, so the start moves back to 2. On the next line the end
  // falls inside the pair, so the length grows to 2.
  EXPECT_EQ(utf16SafeRange(text, {3, 1}), (TextRange{2, 2}));
  EXPECT_EQ(utf16SafeRange(text, {2, 1}), (TextRange{2, 2}));
  EXPECT_EQ(utf16Find(text, "world"), (TextRange{4, 5}));
  EXPECT_FALSE(utf16Find(text, "xyz").found());
}

TEST(Text, TruncationNeverSplitsACodePoint) {
  EXPECT_EQ(truncateUtf16("ab😀", 3), "ab");
  EXPECT_EQ(truncateUtf16("ab😀", 4), "ab😀");
  EXPECT_EQ(truncateUtf16("你好世界", 2), "你好");
  EXPECT_EQ(truncateUtf8Bytes("你好", 4), "你");  // 3 bytes each
  EXPECT_EQ(truncateUtf8Bytes("ab", 5), "ab");
  // Grapheme truncation keeps a family emoji (ZWJ sequence) whole or drops it.
  const std::string family = "a👨‍👩‍👧";
  // The limit is not a number of graphemes: the text has only two, so a limit of 4 would then keep
  // it whole.
  EXPECT_EQ(truncateGraphemes(family, 4), "a");
  EXPECT_EQ(truncateGraphemes(family, 100), family);
  EXPECT_EQ(graphemeCount(family), 2u);
  EXPECT_EQ(graphemeCount("👍🏽🇨🇳"), 2u);
}

TEST(Text, TrimAndCase) {
  EXPECT_EQ(trimWhitespace(" \t\n 你好 \u3000"), "你好");
  EXPECT_EQ(trimWhitespace("   "), "");
  EXPECT_EQ(toLower("ABC Ä"), "abc ä");
  EXPECT_EQ(toUpper("abc"), "ABC");
}

TEST(Text, SplitKeepsEmptyParts) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> parts;
  };
  // One more part than there are separators, so ",a," gives three and an empty text still gives
  // one empty part.
  const Case cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a,b", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {",a,", {"", "a", ""}},
      {"你好,😀", {"你好", "😀"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split(c.text, ','), c.parts) << c.text;
  }
}

}  // namespace
}  // namespace ovra::platform
