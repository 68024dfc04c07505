// Text helpers and tolerant lookups.
#include <gtest/gtest.h>

#include "OvraClientKit/Category/JsonLookup.h"
#include "OvraClientKit/Category/StringExtension.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra::kit {
namespace {

using platform::Json;

TEST(StringExtension, NamePartsAndTimeStampNames) {
  // Only the text up to the first underscore is dropped, so later underscores survive. This
  // recovers the name from the key_name form of stored files; text without an underscore comes
  // back whole.
  EXPECT_EQ(stringext::originName("a_b_c"), "b_c");
  EXPECT_EQ(stringext::originName("k1_report.pdf"), "report.pdf");
  EXPECT_EQ(stringext::originName("plain"), "plain");
  EXPECT_EQ(stringext::originName("_x"), "x");
  EXPECT_EQ(stringext::firstStringSeparatedByString("a,b,c", ","), "a");
  EXPECT_EQ(stringext::firstStringSeparatedByString("abc", ","), "abc");
  // An empty separator splits nothing, so the whole text is the first part.
  EXPECT_EQ(stringext::firstStringSeparatedByString("abc", ""), "abc");

  test::ScopedTimeZone zone("Asia/Shanghai");
  // 30 December 2024 belongs to ISO week 1 of 2025, so a week-based year would print 2025 here.
  // Minute 5 differs from month 12, so mixing up those two fields would show as well.
  test::ScopedWallClock clock(test::at("Asia/Shanghai", 2024, 12, 30, 23, 5, 9));
  EXPECT_EQ(stringext::currentName(), "20241230230509");  // calendar year, minutes
}

TEST(StringExtension, EmojiCharactersFromCodePoints) {
  struct Case {
    std::uint32_t codePoint;
    const char* utf8;
  };
  // 0x10FFFF is the last Unicode code point and 0x110000 the first number past it. Numbers that
  // stand for no character, and zero, give an empty string instead of broken UTF-8.
  const Case cases[] = {
      {0x41, "A"},
      {0x4F60, "你"},
      {0x2764, "\u2764"},
      {0x1F600, "\U0001F600"},
      {0x10FFFF, "\U0010FFFF"},
      // Code points beyond the emoji planes keep their high bits.
      {0x50000, "\U00050000"},
      {0xD83D, ""},  // a surrogate is no character
      {0x110000, ""},
      {0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stringext::emojiWithIntCode(c.codePoint), c.utf8) << std::hex << c.codePoint;
  }
  struct Text {
    const char* hex;
    const char* utf8;
  };
  // Leading space, a 0x prefix and either letter case are accepted, and reading stops at the first
  // character that is no hex digit: "41zz" reads as 0x41, "A". No digits at all, a number too
  // large for 32 bits, or a surrogate give an empty string.
  const Text texts[] = {{"1F600", "\U0001F600"},
                        {"1f600", "\U0001F600"},
                        {"0x2764", "\u2764"},
                        {" 41", "A"},
                        {"41zz", "A"},
                        {"zz", ""},
                        {"", ""},
                        {"FFFFFFFFFF", ""},
                        {"D800", ""}};
  for (const auto& t : texts) EXPECT_EQ(stringext::emojiWithStringCode(t.hex), t.utf8) << t.hex;
  EXPECT_EQ(stringext::emoji("1F600"), "\U0001F600");
}

TEST(StringExtension, ATextFileShownAsAPageKeepsItsMarkupAsTextAndItsLineBreaks) {
  struct Case {
    QString text;
    QString html;
  };
  // Escaping has to come before the line breaks are replaced, or the inserted <br/> tags would be
  // escaped too. Double quotes are escaped, single quotes are left as they are.
  const Case cases[] = {
      {"", ""},
      {"一\n二\n", "一<br/>二<br/>"},
      {"<b>\"a\" & 'b'</b>", "&lt;b&gt;&quot;a&quot; &amp; 'b'&lt;/b&gt;"},
      {"\n\n<script>", "<br/><br/>&lt;script&gt;"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stringext::htmlOfText(c.text), c.html) << c.text.toStdString();
}

TEST(JsonLookup, WrongTypesMissingKeysAndShortArraysAnswerNothing) {
  const Json dict = Json::parse(R"({"a": 1, "n": null})");
  const Json list = Json::parse(R"([10, 20])");
  EXPECT_EQ(*lookup::by_ObjectForKey(dict, "a"), 1);
  // A key that holds JSON null gives a pointer to that null value, whereas an absent key gives
  // nullptr. Callers must therefore check both the pointer and the value.
  EXPECT_TRUE(lookup::by_ObjectForKey(dict, "n")->is_null());
  EXPECT_EQ(lookup::by_ObjectForKey(dict, "b"), nullptr);
  EXPECT_EQ(lookup::by_ObjectForKey(list, "a"), nullptr);
  EXPECT_TRUE(lookup::dictionaryContainsKey(dict, "n"));
  EXPECT_FALSE(lookup::dictionaryContainsKey(Json("a"), "a"));
  EXPECT_EQ(*lookup::by_ObjectAtIndex(list, 1), 20);
  // The list has two items, so index 2 is the first one out of range.
  EXPECT_EQ(lookup::by_ObjectAtIndex(list, 2), nullptr);
  EXPECT_EQ(lookup::by_ObjectAtIndex(dict, 0), nullptr);
}

TEST(JsonLookup, TextsOfValues) {
  struct Case {
    Json value;
    const char* text;
  };
  // The null spellings match in exactly this case, so "NULL" stays ordinary text. A JSON true
  // becomes "1", not "true".
  const Case cases[] = {
      {Json("<null>"), ""}, {Json("(null)"), ""},   {Json("null"), ""},
      {Json(), ""},         {Json(5), "5"},         {Json(2.5), "2.5"},
      {Json("x"), "x"},     {Json("NULL"), "NULL"}, {Json(true), "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(lookup::stringValue(c.value), c.text) << c.value.dump();
  EXPECT_EQ(lookup::jsonString(Json::parse(R"([1])")), "[\n  1\n]");
  EXPECT_FALSE(lookup::jsonStr(Json(3)));
  EXPECT_EQ(*lookup::dictionaryWithJsonString(std::string("{\"a\":[]}")),
            Json::parse(R"({"a": []})"));
  EXPECT_FALSE(lookup::dictionaryWithJsonString(std::string("{")));
  // The bytes 0xFF and 0xFE never occur in valid UTF-8, so the parse has to fail quietly rather
  // than throw.
  EXPECT_FALSE(lookup::dictionaryWithJsonString(std::string("\xff\xfe")));
  EXPECT_FALSE(lookup::dictionaryWithJsonString(std::optional<std::string>()));
  // Each of these is valid JSON, but a bare value at the top level is refused; an array is
  // accepted despite the function's name.
  for (const char* bare : {"5", "\"x\"", "true", "null"}) {
    EXPECT_FALSE(lookup::dictionaryWithJsonString(std::string(bare))) << bare;
  }
  EXPECT_EQ(*lookup::dictionaryWithJsonString(std::string("[]")), Json::array());
}

TEST(JsonLookup, PlistArraysOfTheMainResourceFolder) {
  EXPECT_EQ(lookup::readPlistFileWithFileName("OvraClient.bundle/emoji").size(), 8u);
  // The answer is an empty array rather than null, so callers can loop over it without a check.
  EXPECT_EQ(lookup::readPlistFileWithFileName("OvraClient.bundle/customInfo"), Json::array());
  EXPECT_EQ(lookup::readPlistFileWithFileName("missing"), Json::array());
}

}  // namespace
}  // namespace ovra::kit
