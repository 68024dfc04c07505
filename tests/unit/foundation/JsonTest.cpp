/*
 * Pins down the JSON wrapper: parsing reports failure through its result instead of an exception,
 * dumping survives bad UTF-8, and typed getters refuse a value of the wrong type. Valid texts are
 * checked against Json::parse, which serves as the reference for values and dumps. Limits on
 * nesting and size turn down the whole text and leave a message.
 */
#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

namespace ovra::platform {
namespace {

TEST(Json, ParseNeverThrows) {
  EXPECT_TRUE(parseJson(R"({"a":1})"));
  auto bad = parseJson(R"({"a":)");
  ASSERT_FALSE(bad);
  // The message has to say where the parser stopped.
  EXPECT_NE(bad.error().message.find("byte"), std::string::npos);
  EXPECT_FALSE(parseJsonOptional("nope"));
  // Valid JSON is still refused when its top level is not an object.
  EXPECT_FALSE(parseJsonObject("[1]"));
  EXPECT_TRUE(parseJsonObject("{}"));
}

TEST(Json, ParsedValueIsTheSameAsThePlainParsersOne) {
  const char* const texts[] = {
      "0",
      "-12.5e3",
      "18446744073709551615",
      "\"\\u00e9\\n\"",
      "[]",
      "{}",
      R"([1,[2,[3,{}]],{"a":[[],{}]},null,true,false,"x"])",
      R"({"a":{"b":{"c":[1,2,{"d":"e"}]}},"f":[{"g":1},{"g":2}],"h":{}})",
      R"({"k":1,"k":2,"j":{"k":[3]},"k":{"z":0}})",  // a repeated key keeps its last value
      R"([{"a":1},{"b":[{"c":[]},{"d":{}}]},[[[[]]]]])",
      "  {\"lead\" : [ 1 , 2 ] }  ",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto ours = parseJson(text);
    ASSERT_TRUE(ours.ok());
    EXPECT_EQ(*ours, Json::parse(text));
    // Comparing the dumps as well catches differences that == can pass over, such as the integer 3
    // against the double 3.0.
    EXPECT_EQ(dumpJson(*ours), Json::parse(text).dump());
  }
  for (const char* bad : {"[1,]", "{\"a\":1}x", "[[]", "{\"a\"}", "", "  "}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseJson(bad).ok());
  }
}

// The byte 0xFF cannot occur in UTF-8, so the dump writes U+FFFD (EF BF BD) in its place and keeps
// the "a" before it.
TEST(Json, DumpReplacesInvalidUtf8) {
  Json j = std::string("a\xff");
  EXPECT_EQ(dumpJson(j), "\"a\xEF\xBF\xBD\"");
}

TEST(Json, StrictGettersCheckTypes) {
  Json j = {{"s", "x"},          {"i", 3}, {"d", 2.5}, {"b", true}, {"o", Json::object()},
            {"a", Json::array()}};
  EXPECT_EQ(jsonString(j, "s"), "x");
  EXPECT_EQ(jsonString(j, "i"), std::nullopt);
  EXPECT_EQ(jsonInt(j, "i"), 3);
  // 2.5 is not truncated to 2, whereas the integer 3 below may widen to 3.0, since nothing is
  // lost.
  EXPECT_EQ(jsonInt(j, "d"), std::nullopt);
  EXPECT_EQ(jsonDouble(j, "i"), 3.0);
  EXPECT_EQ(jsonBool(j, "b"), true);
  EXPECT_NE(jsonObject(j, "o"), nullptr);
  EXPECT_EQ(jsonObject(j, "a"), nullptr);
  EXPECT_NE(jsonArray(j, "a"), nullptr);
  // Looking up a member in something that is not an object gives nullptr, the same answer as a
  // missing key.
  EXPECT_EQ(jsonMember(Json::array(), "s"), nullptr);
  EXPECT_EQ(jsonMember(j, "missing"), nullptr);
}

}  // namespace
}  // namespace ovra::platform

namespace ovra::platform {
namespace {

TEST(Json, NestingAndSizeLimitsRefuseTheWholeText) {
  // nested(2, false) builds [[1]] and nested(2, true) builds {"a":{"a":1}}. The innermost 1 adds
  // no level of its own.
  auto nested = [](int levels, bool objects) {
    std::string out;
    for (int i = 0; i < levels; ++i) out += objects ? R"({"a":)" : "[";
    out += "1";
    for (int i = 0; i < levels; ++i) out += objects ? "}" : "]";
    return out;
  };
  const int limit = JsonLimits::kDefaultMaxDepth;
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  };
  // The limit itself is accepted and one level more is refused, for arrays and objects alike. In
  // the wide value the outer array and object add two levels to a text already at the limit.
  // Brackets inside a string are plain characters and count for nothing.
  const std::vector<Case> cases = {
      {"arrays at the limit", nested(limit, false), true},
      {"objects at the limit", nested(limit, true), true},
      {"arrays one past", nested(limit + 1, false), false},
      {"objects one past", nested(limit + 1, true), false},
      {"100k arrays", std::string(100'000, '[') + std::string(100'000, ']'), false},
      {"1M unclosed objects", std::string(1'000'000, '{'), false},
      {"deep inside a wide value", "[1,2,{\"x\":" + nested(limit, false) + "}]", false},
      {"deep text inside a string stays text", "\"" + std::string(10'000, '[') + "\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The refusal count carries on from earlier cases, so only its growth can be tested.
    const std::uint64_t before = jsonLimitRefusals();
    auto parsed = parseJson(c.text);
    EXPECT_EQ(parsed.ok(), c.ok) << parsed.error().message;
    EXPECT_EQ(parseJsonOptional(c.text).has_value(), c.ok);
    // Only texts containing a 1 must name depth as the cause. The two made of brackets alone just
    // have to fail; "{{" is a syntax error at its second brace anyway.
    if (!c.ok && c.text.find('1') != std::string::npos) {
      EXPECT_NE(parsed.error().message.find("deeper than"), std::string::npos);
      EXPECT_GT(jsonLimitRefusals(), before);
    }
  }
  // A copy and a dump of the deepest accepted value are safe; so is a custom limit.
  auto deepest = parseJson(nested(limit, false));
  ASSERT_TRUE(deepest.ok());
  const Json copy = *deepest;
  EXPECT_EQ(dumpJson(copy), nested(limit, false));
  // The text is five bytes long and nests two levels, so it is the limit of 1 that refuses it.
  EXPECT_FALSE(parseJson("[[1]]", JsonLimits{1, 100}).ok());

  // The two quotes put this text two bytes over the size limit.
  const std::string big = "\"" + std::string(JsonLimits::kDefaultMaxBytes, 'x') + "\"";
  auto tooBig = parseJson(big);
  ASSERT_FALSE(tooBig.ok());
  EXPECT_NE(tooBig.error().message.find("larger than"), std::string::npos);
  // The message must not echo the refused input.
  EXPECT_EQ(tooBig.error().message.find("xxx"), std::string::npos);
}

}  // namespace
}  // namespace ovra::platform
