/*
 * Checks the SDK's helpers for blank text, status codes, JSON, time stamps, digests, request
 * signatures, and device and bundle data. KoxLibUtils is called without an object and keeps state
 * between calls: the device identifier and its source, the environment name, the log switch and
 * the video tools. Some tests also replace the process-wide clock, so the fixture resets both
 * after each test. The JSON helpers mostly answer unusable input with an empty optional or a null
 * pointer, while text helpers give an empty or fallback text.
 */
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <string>

#include "OvraClientLib/Common/Utils/KoxTool.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Uuid.h"
#include "tests/support/client/ScopedSdkBundle.h"

namespace ovra {
namespace {

using platform::Json;

class KoxLibUtilsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // An empty function takes the test clock away again; left in place, it would freeze the time
    // for later tests.
    platform::setWallClockForTesting({});
    // One test installs an identifier source that captures a local variable by reference, so it
    // must be dropped before a later test can call it.
    KoxLibUtils::resetForTesting();
  }
};

TEST_F(KoxLibUtilsTest, BlankTestFollowsNullSpellingsAndTrimsOnlySpacesAndTabs) {
  struct Case {
    std::string text;
    bool blank;
  };
  // A null spelling must match as a whole and in one of the listed letter cases, so "NuLL" and
  // "<nil>" count as text. A lone newline is not blank because just spaces and tabs are trimmed.
  const Case cases[] = {{"", true},       {"  ", true},     {"\t ", true},   {"(null)", true},
                        {"<Null>", true}, {"NIL", true},    {"nil", true},   {"NULL", true},
                        {"<NULL>", true}, {"(Null)", true}, {"\n", false},   {"0", false},
                        {" x ", false},   {"nulls", false}, {"NuLL", false}, {"<nil>", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(KoxLibUtils::isBlankString(c.text), c.blank) << "'" << c.text << "'";
  }
  // A missing value and JSON null are blank, and a JSON string is judged by its text. The number 0
  // and an empty object are real values, so they are not.
  EXPECT_TRUE(KoxLibUtils::isBlankString(std::optional<std::string>{}));
  EXPECT_TRUE(KoxLibUtils::isBlankString(Json()));
  EXPECT_TRUE(KoxLibUtils::isBlankString(Json("<null>")));
  EXPECT_FALSE(KoxLibUtils::isBlankString(Json(0)));
  EXPECT_FALSE(KoxLibUtils::isBlankString(Json::object()));
}

TEST_F(KoxLibUtilsTest, StatusSessionAndUserConvertersMapAsTabled) {
  struct TextCase {
    std::string text;
    std::int64_t local, status, session, user;
  };
  // Texts are compared whole, not parsed as numbers, so "01" is unknown. Unknown text falls back
  // to 2 for local status, session and user, but to 5 for message status.
  const TextCase textCases[] = {
      {"1", 1, 1, 1, 1}, {"2", 2, 2, 2, 2}, {"-1", 2, -1, 2, 2}, {"0", 2, 0, 2, 2},
      {"3", 2, 3, 2, 2}, {"4", 2, 4, 2, 2}, {"8", 2, 8, 2, 2},   {"5", 2, 5, 2, 2},
      {"7", 2, 5, 2, 2}, {"", 2, 5, 2, 2},  {"01", 2, 5, 2, 2},
  };
  for (const auto& c : textCases) {
    EXPECT_EQ(KoxMessageLocalStatusWithString(c.text), c.local) << c.text;
    EXPECT_EQ(KoxMessageStatusWithString(c.text), c.status) << c.text;
    EXPECT_EQ(KoxSessionTypeWithString(c.text), c.session) << c.text;
    EXPECT_EQ(KoxUserTypeWithString(c.text), c.user) << c.text;
  }
  struct NumberCase {
    std::int64_t n;
    std::string local, status, session, user;
  };
  // The way back has other fallbacks: unknown numbers give "1", or "-1" for message status. The
  // two directions are thus no exact inverses: session 3 is written as "3", yet "3" is read as 2.
  const NumberCase numberCases[] = {
      {0, "1", "0", "1", "1"}, {1, "1", "1", "1", "1"},   {2, "2", "2", "2", "2"},
      {3, "1", "3", "3", "1"}, {5, "1", "5", "1", "1"},   {6, "1", "-1", "1", "1"},
      {8, "1", "8", "1", "1"}, {-1, "1", "-1", "1", "1"}, {9, "1", "-1", "1", "1"},
  };
  for (const auto& c : numberCases) {
    EXPECT_EQ(KoxMessageLocalStatusString(c.n), c.local) << c.n;
    EXPECT_EQ(KoxMessageStatusString(c.n), c.status) << c.n;
    EXPECT_EQ(KoxSessionTypeString(c.n), c.session) << c.n;
    EXPECT_EQ(KoxUserTypeString(c.n), c.user) << c.n;
  }
}

TEST_F(KoxLibUtilsTest, ImageTypeComesFromTheFirstByte) {
  struct Case {
    std::string bytes;
    std::string type;
  };
  // The last row needs std::string(1, '\0') to pass one real zero byte; the literal "\0" would
  // arrive as empty text and merely repeat the row before it.
  const Case cases[] = {
      {"\xFF\xD8", "jpeg"}, {"\x89PNG", "png"}, {"GIF89a", "gif"}, {"II*", "tiff"},
      {"MM", "tiff"},       {"RIFF", ""},       {"", ""},          {std::string(1, '\0'), ""}};
  for (const auto& c : cases) EXPECT_EQ(KoxLibUtils::typeForImageData(c.bytes), c.type);
}

TEST_F(KoxLibUtilsTest, JsonTextHelpers) {
  // An empty object, null and an array all give a fixed message instead of JSON, so a caller can't
  // take any non-empty result for valid JSON.
  EXPECT_EQ(KoxLibUtils::convertToJsonDataWithDic(Json::object()), "数据格式不正确");
  EXPECT_EQ(KoxLibUtils::convertToJsonDataWithDic(Json()), "数据格式不正确");
  EXPECT_EQ(KoxLibUtils::convertToJsonDataWithDic(Json::array({1})), "数据格式不正确");
  const std::string one = KoxLibUtils::convertToJsonDataWithDic(Json{{"a", "x\ny"}});
  // The line break inside the value has to survive as an escape. If line breaks were simply
  // stripped from the value, parsing the text back would give "xy" and the next check would fail.
  EXPECT_EQ(one.find('\n'), std::string::npos);
  EXPECT_EQ(platform::parseJsonOptional(one), (Json{{"a", "x\ny"}}));

  const Json object{{"k", 1}};
  // The same object is accepted in three forms: already parsed, as a JSON string value, and as raw
  // text.
  EXPECT_EQ(KoxLibUtils::dictionaryWithJsonString(object), object);
  EXPECT_EQ(KoxLibUtils::dictionaryWithJsonString(Json("{\"k\":1}")), object);
  EXPECT_EQ(KoxLibUtils::dictionaryWithJsonString("{\"k\":1}"), object);
  EXPECT_FALSE(KoxLibUtils::dictionaryWithJsonString("{\"k\":").has_value());
  EXPECT_FALSE(KoxLibUtils::dictionaryWithJsonString(Json(5)).has_value());
  // The cast passes a typed null C string, which has to give no value rather than be read.
  EXPECT_FALSE(KoxLibUtils::dictionaryWithJsonString(static_cast<const char*>(nullptr)));
  EXPECT_EQ(KoxLibUtils::arrayWithJsonString("[1,2]"), Json::array({1, 2}));
  EXPECT_FALSE(KoxLibUtils::arrayWithJsonString("[1,").has_value());

  auto pretty = KoxLibUtils::DataTOjsonString(object);
  ASSERT_TRUE(pretty.has_value());
  // Unlike convertToJsonDataWithDic, this form is spread over several lines.
  EXPECT_NE(pretty->find('\n'), std::string::npos);
  EXPECT_FALSE(KoxLibUtils::DataTOjsonString(Json("text")).has_value());
}

TEST_F(KoxLibUtilsTest, TextTrimmers) {
  // Spaces, carriage returns and newlines go wherever they stand, while the tab stays.
  EXPECT_EQ(KoxLibUtils::removeSpaceAndNewline(" a\r\nb c\t"), "abc\t");
  EXPECT_EQ(KoxLibUtils::removeTheLastOneStr("abc"), "ab");
  EXPECT_EQ(KoxLibUtils::removeTheLastOneStr(""), "");
  // The last character takes three bytes in UTF-8 and must go as a whole; cutting a single byte
  // would leave invalid text.
  EXPECT_EQ(KoxLibUtils::removeTheLastOneStr("a中"), "a");
}

TEST_F(KoxLibUtilsTest, TimestampsTruncateToWholeSeconds) {
  platform::setWallClockForTesting([] { return std::int64_t{1700000000900}; });
  // The 900 milliseconds are cut off, not rounded up. This result is still counted in
  // milliseconds, while the next one is text in seconds.
  EXPECT_EQ(KoxLibUtils::getNowTimestamp(), 1700000000000);
  EXPECT_EQ(KoxLibUtils::getNowTimestampWithSec(), "1700000000");
}

TEST_F(KoxLibUtilsTest, DatePatternUsesShanghaiTimeAndCalendarYear) {
  // 2026-12-28 12:00 UTC lies in week-year 2027; the calendar year stays 2026.
  platform::setWallClockForTesting([] { return std::int64_t{1798459200000}; });
  // Shanghai is eight hours ahead of UTC, so 12:00 becomes hour 20 on the same day.
  EXPECT_EQ(KoxLibUtils::getNowTimestampWithDateFormat("yyyyMMdd HH"), "20261228 20");
}

TEST_F(KoxLibUtilsTest, UuidNonceAndDigests) {
  const std::string uuid = KoxLibUtils::getMsgUUID();
  // 32 hex digits and 4 hyphens make 36 characters.
  EXPECT_EQ(uuid.size(), 36u);
  EXPECT_TRUE(platform::isUuid(uuid));
  EXPECT_EQ(uuid, platform::toUpper(uuid));
  EXPECT_NE(uuid, KoxLibUtils::getMsgUUID());

  std::set<std::string> nonces;
  for (int i = 0; i < 50; ++i) {
    const std::string n = KoxLibUtils::RandomString();
    ASSERT_EQ(n.size(), 10u);
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (char c : n) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << n;
    nonces.insert(n);
  }
  EXPECT_EQ(nonces.size(), 50u);

  EXPECT_EQ(KoxLibUtils::md5StringFromString("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // The explicit length puts a NUL and "def" into the input, yet the digest equals that of "abc":
  // hashing stops at the first NUL.
  EXPECT_EQ(KoxLibUtils::md5StringFromString(std::string("abc\0def", 7)),
            "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(KoxLibUtils::dataConversionMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(KoxLibUtils::sha256HashFor("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 512 bits are 64 bytes, so this result is raw bytes, unlike the hex text of sha256HashFor; in
  // hex it would have 128 characters.
  EXPECT_EQ(KoxLibUtils::sha512("abc").size(), 64u);
}

TEST_F(KoxLibUtilsTest, RequestSignatureMatchesIndependentVector) {
  EXPECT_EQ(KoxLibUtils::requestSignature("app1", "user1", "1700000000", "Ab3dE5gH9k", "tok123"),
            "4f69a423dcb30168eee4537d47e08ee0f3f99eae2a6db29511f86d0e9b095460");
  // Only the last digit of the time stamp differs, which shows that the time is part of what is
  // signed.
  EXPECT_NE(KoxLibUtils::requestSignature("app1", "user1", "1700000001", "Ab3dE5gH9k", "tok123"),
            "4f69a423dcb30168eee4537d47e08ee0f3f99eae2a6db29511f86d0e9b095460");
}

TEST_F(KoxLibUtilsTest, PhoneModelTable) {
  EXPECT_EQ(KoxLibUtils::phoneModelForMachine("iPhone10,6"), "iPhone X");
  EXPECT_EQ(KoxLibUtils::phoneModelForMachine("iPhone11,6"), "iPhone XS Max");
  // A machine name without an entry in the table comes back unchanged, so the caller still has
  // something to report.
  EXPECT_EQ(KoxLibUtils::phoneModelForMachine("iPhone12,1"), "iPhone12,1");
  EXPECT_EQ(KoxLibUtils::phoneModelForMachine("x86_64"), "x86_64");
  EXPECT_EQ(KoxLibUtils::phoneModelForMachine(""), "");
  EXPECT_EQ(KoxLibUtils::getDeviceVendor(), "apple");
}

TEST_F(KoxLibUtilsTest, DeviceIdentifierCacheKeepsLastNonBlankValue) {
  EXPECT_EQ(KoxLibUtils::getFirstDeviceUDID(), "");
  std::string stored = "DEV-1";
  KoxLibUtils::setDeviceIdentifierSource([&] { return stored; });
  // getDeviceUDID only reads the cached value and does not ask the source, so it is still empty
  // here. getFirstDeviceUDID asks the source and fills the cache.
  EXPECT_EQ(KoxLibUtils::getDeviceUDID(), "");
  EXPECT_EQ(KoxLibUtils::getFirstDeviceUDID(), "DEV-1");
  // Two spaces count as blank, so the source's new answer must not replace the cached "DEV-1".
  stored = "  ";
  EXPECT_EQ(KoxLibUtils::getFirstDeviceUDID(), "DEV-1");
  EXPECT_EQ(KoxLibUtils::getDeviceUDID(), "DEV-1");
}

TEST_F(KoxLibUtilsTest, EnvironmentAndLogSwitch) {
  EXPECT_EQ(KoxLibUtils::getEnvConfig(), "");
  KoxLibUtils::setEnvConfig("KTTestEnv");
  EXPECT_EQ(KoxLibUtils::getEnvConfig(), "KTTestEnv");
  platform::LogCapture capture(false);
  KoxLibUtils::setLogEnable(false);
  KoxLibUtils::customLogWithFunction("f", 3, "hidden");
  KoxLibUtils::setLogEnable(true);
  EXPECT_TRUE(KoxLibUtils::getLogEnable());
  KoxLibUtils::customLogWithFunction("f", 3, "shown");
  EXPECT_FALSE(capture.contains("hidden"));
  // The line number stands in brackets after the function name, and the message follows without a
  // space.
  EXPECT_TRUE(capture.contains("KoxDebug f[3]shown"));
}

TEST_F(KoxLibUtilsTest, SdkVersionIsTheBundlesVersionWithItsBuild) {
  struct Case {
    std::string shortVersion, build, expected;
  };
  for (const Case& c : std::vector<Case>{{"1.5.8", "1", "1.5.8.1"},
                                         {"2.1", "9", "2.1.9"},
                                         {"2.1", "", "2.1"},
                                         {"2.1", "(null)", "2.1"},
                                         {"", "7", "1.5.8"},
                                         {"  ", "", "1.5.8"}}) {
    // The bundle lives for one pass of the loop, so each case ends before the next is set up.
    test::ScopedSdkBundle bundle(c.shortVersion, c.build);
    EXPECT_EQ(KoxLibUtils::getSDKVersion(), c.expected) << c.shortVersion << "/" << c.build;
  }
  const char* previous = std::getenv("OVRA_RESOURCE_DIR");
  // The text is copied now because a later setenv may invalidate the pointer that getenv returned.
  const std::string saved = previous ? previous : "";
  ::setenv("OVRA_RESOURCE_DIR", "/nonexistent-resource-folder", 1);
  EXPECT_EQ(KoxLibUtils::getSDKVersion(), "1.5.8");
  // From here previous serves only as a flag for whether the variable was set at all; an unset
  // variable must be removed again, not left as an empty one.
  if (previous) {
    ::setenv("OVRA_RESOURCE_DIR", saved.c_str(), 1);
  } else {
    ::unsetenv("OVRA_RESOURCE_DIR");
  }
}

TEST_F(KoxLibUtilsTest, VideoPathRefusesUnsafeNamesAndDurationNeedsTools) {
  EXPECT_EQ(KoxLibUtils::videoPathWithFileName("../x"), "");
  EXPECT_EQ(KoxLibUtils::videoPathWithFileName("a/b"), "");
  // No video tools are installed yet, so the duration is 0 rather than an error.
  EXPECT_EQ(KoxLibUtils::durationWithVideo("/no/such.mp4"), 0);
  // Just the duration function is supplied and the second one is left empty, so thumbnails still
  // give no value below.
  KoxLibUtils::setVideoTools({[](const std::string&) { return std::int64_t{1500}; }, {}});
  EXPECT_EQ(KoxLibUtils::durationWithVideo("/v.mp4"), 1500);
  EXPECT_FALSE(KoxLibUtils::thumbnailImageRequestWithVideoUrl("/v.mp4").has_value());
}

TEST_F(KoxLibUtilsTest, NullSafeAccessorsNeverIndexOutOfRange) {
  const Json array = Json::array({1, 2});
  // ASSERT rather than EXPECT, because the next line dereferences the pointer and must not run on
  // null.
  ASSERT_NE(koxtool::kox_ObjectAtIndex(array, 1), nullptr);
  EXPECT_EQ(*koxtool::kox_ObjectAtIndex(array, 1), 2);
  EXPECT_EQ(koxtool::kox_ObjectAtIndex(array, 2), nullptr);
  // A container of the wrong kind gives null, just like an index out of range.
  EXPECT_EQ(koxtool::kox_ObjectAtIndex(Json::object(), 0), nullptr);
  EXPECT_NE(koxtool::kox_ObjectForKey(Json{{"a", 1}}, "a"), nullptr);
  EXPECT_EQ(koxtool::kox_ObjectForKey(Json{{"a", 1}}, "b"), nullptr);
  EXPECT_EQ(koxtool::kox_ObjectForKey(array, "a"), nullptr);
}

}  // namespace
}  // namespace ovra
