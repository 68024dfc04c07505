#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

namespace ovra::platform {
namespace {

TEST(Json, ParseNeverThrows) {
  EXPECT_TRUE(parseJson(R"({"a":1})"));
  auto bad = parseJson(R"({"a":)");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message.find("byte"), std::string::npos);
  EXPECT_FALSE(parseJsonOptional("nope"));
  EXPECT_FALSE(parseJsonObject("[1]"));
  EXPECT_TRUE(parseJsonObject("{}"));
}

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
  EXPECT_EQ(jsonInt(j, "d"), std::nullopt);
  EXPECT_EQ(jsonDouble(j, "i"), 3.0);
  EXPECT_EQ(jsonBool(j, "b"), true);
  EXPECT_NE(jsonObject(j, "o"), nullptr);
  EXPECT_EQ(jsonObject(j, "a"), nullptr);
  EXPECT_NE(jsonArray(j, "a"), nullptr);
  EXPECT_EQ(jsonMember(Json::array(), "s"), nullptr);
  EXPECT_EQ(jsonMember(j, "missing"), nullptr);
}

}  // namespace
}  // namespace ovra::platform
