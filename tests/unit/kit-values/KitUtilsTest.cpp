/*
 * Exercises the kit's static helpers: blank checks, clock and call texts, identifiers and digests,
 * date texts, JSON parsing, voice read marks, and file and bundle lookups. Most tests run a table
 * of inputs and expected results through one helper. Helpers that depend on the time zone, the
 * wall clock or stored defaults are run inside scoped objects, which have to be alive before the
 * call and undo their setting afterwards. The log switch has no such guard and is turned off by
 * hand.
 */
#include "OvraClientKit/Chat/Tool/kitUtils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using platform::Json;

TEST(KitUtils, BlankTextsAreNullSpellingsAndSpacesOrTabsOnly) {
  struct Case {
    const char* text;
    bool blank;
  };
  // The null spellings are matched whole and without trimming, so "null " with a trailing blank is
  // text, and so is the odd casing "nULL". Line breaks do not count as blank, although spaces and
  // tabs do.
  const Case cases[] = {
      {"(null)", true}, {"   ", true},  {"<Null>", true}, {"\t \t", true},
      {"", true},       {"NIL", true},  {"0", false},     {"\n", false},
      {"\r\n", false},  {" a ", false}, {"nULL", false},  {"null ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(kitUtils::isBlankString(c.text), c.blank) << c.text;
  // A null C string, an empty optional and JSON null all count as blank, while the number 0 is a
  // value.
  EXPECT_TRUE(kitUtils::isBlankString(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(kitUtils::isBlankString(std::optional<std::string>()));
  EXPECT_TRUE(kitUtils::isBlankString(Json()));
  EXPECT_FALSE(kitUtils::isBlankString(Json(0)));
}

TEST(KitUtils, RemovingTheLastCharacterNeverSplitsACodePoint) {
  struct Case {
    const char* text;
    const char* rest;
  };
  // The rows mix character widths in UTF-8: a takes one byte, 你 three and 😀 four. Dropping just
  // the last byte would leave invalid text.
  const Case cases[] = {
      {"", ""}, {"a", ""}, {"ab", "a"}, {"你好", "你"}, {"a😀", "a"}, {"😀😀", "😀"}, {"é", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kitUtils::removeTheLastOneStr(c.text), c.rest) << c.text;
}

TEST(KitUtils, ClockAndCallEndTexts) {
  struct Clock {
    std::int64_t seconds;
    const char* text;
  };
  // The hours part appears from 3600 seconds on and may grow past two digits: 360000 seconds are
  // 100 hours. Negative input is shown as zero.
  const Clock clocks[] = {{0, "00:00"},       {59, "00:59"},      {3599, "59:59"},
                          {3600, "01:00:00"}, {3661, "01:01:01"}, {360000, "100:00:00"},
                          {-5, "00:00"}};
  for (const auto& c : clocks) EXPECT_EQ(kitUtils::transferHHMMSSFromSS(c.seconds), c.text);

  struct Call {
    const char* action;
    bool isSender;
    std::int64_t duration;
    const char* text;
  };
  // The same action reads differently to each side of the call: a refusal is the other party's for
  // the sender and one's own for the receiver. A hangup after 0 seconds keeps its label and
  // trailing blank but shows no time, and an unknown action gives empty text.
  const Call calls[] = {
      {"cancel", true, 5, "已取消"},
      {"cancel", false, 5, "对方已取消"},
      {"hangup", true, 0, "通话时长 "},
      {"hangup", false, 65, "通话时长 01:05"},
      {"refuse", true, 0, "对方已拒绝"},
      {"refuse", false, 0, "已拒绝"},
      {"no_response", true, 0, "对方无应答"},
      {"no_response", false, 0, "未接通"},
      {"busy", true, 0, "对方忙线中"},
      {"busy", false, 0, "忙线未接听"},
      {"other", true, 9, ""},
      {"", false, 9, ""},
  };
  for (const auto& c : calls) {
    EXPECT_EQ(kitUtils::transferStopAction(c.action, c.isSender, c.duration), c.text)
        << c.action << " " << c.isSender;
  }
  // Fractions are dropped, so 65.9 is shown as 65 seconds. This format has no hours: 3700 seconds
  // are 61 minutes and 40 seconds.
  EXPECT_EQ(kitUtils::formattedDuration(65.9), "01:05");
  EXPECT_EQ(kitUtils::formattedDuration(3700), "61:40");
  EXPECT_EQ(kitUtils::formattedDuration(-3), "00:00");
}

TEST(KitUtils, IdentifiersNoncesAndDigests) {
  std::set<char> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string nonce = kitUtils::RandomString();
    ASSERT_EQ(nonce.size(), 10u);
    for (char c : nonce) {
      ASSERT_NE(kitUtils::kNonceAlphabet.find(c), std::string_view::npos) << nonce;
      seen.insert(c);
    }
  }
  // Letters alone would give at most 52 different characters, so passing 55 also shows that digits
  // are drawn.
  EXPECT_GT(seen.size(), 55u);  // 2000 draws cover nearly all 62 characters
  const std::string id = kitUtils::getMsgUUID();
  // 32 hex digits and 4 hyphens.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id, platform::toUpper(id));
  EXPECT_NE(id, kitUtils::getMsgUUID());
  EXPECT_EQ(kitUtils::md5StringFromString("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(kitUtils::sha256HashFor("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(KitUtils, TimestampTextUsesTheCalendarYearInShanghaiWhateverTheDevice) {
  // A device zone far from Shanghai makes a helper that wrongly follows the device give a
  // different text.
  test::ScopedTimeZone zone("America/Los_Angeles");
  // 31 December 2026 in Shanghai already belongs to week-year 2027.
  EXPECT_EQ(kitUtils::getTimestampString(test::at("Asia/Shanghai", 2026, 12, 31, 0, 30)),
            "2026.12.31 00:30");
  // 16:30 UTC is 00:30 the next day in Shanghai, so day, month and year all roll over.
  EXPECT_EQ(kitUtils::getTimestampString(test::at("UTC", 2026, 12, 31, 16, 30)),
            "2027.01.01 00:30");
  // 23:00 UTC plus eight hours is 07:00 on 2 May, again regardless of the device zone.
  EXPECT_EQ(kitUtils::getDateString(
                kitUtils::getDateTimeFromMilliSeconds(test::at("UTC", 2024, 5, 1, 23, 0)),
                "yyyy-MM-dd HH:mm"),
            "2024-05-02 07:00");
}

TEST(KitUtils, DayRelativeTextFollowsTheDeviceZone) {
  struct Case {
    const char* zone;
    std::int64_t date;
    const char* text;
  };
  // One fixed instant serves all rows: 10:00 on 8 May in Shanghai and 03:00 on the same date in
  // London.
  const std::int64_t now = test::at("Asia/Shanghai", 2024, 5, 8, 10, 0);
  const Case cases[] = {
      {"Asia/Shanghai", test::at("Asia/Shanghai", 2024, 5, 8, 0, 5), "00:05"},
      {"Asia/Shanghai", test::at("Asia/Shanghai", 2024, 5, 7, 23, 59), "昨天 23:59"},
      {"Asia/Shanghai", test::at("Asia/Shanghai", 2024, 5, 6, 23, 59), "05月06日 23:59"},
      // In London it is 03:00 on 8 May, and 01:00 on 8 May in Shanghai was 18:00 on the 7th.
      {"Asia/Shanghai", test::at("Asia/Shanghai", 2024, 5, 8, 1, 0), "01:00"},
      {"Europe/London", test::at("Asia/Shanghai", 2024, 5, 8, 1, 0), "昨天 18:00"},
      {"Europe/London", test::at("Europe/London", 2024, 5, 7, 8, 0), "昨天 08:00"},
  };
  test::ScopedWallClock clock(now);
  for (const auto& c : cases) {
    // The zone is set anew for each row and restored at the end of the pass, before the next row
    // sets its own.
    test::ScopedTimeZone zone(c.zone);
    EXPECT_EQ(kitUtils::formattedDateDescription(kit::dateFromMillis(c.date)), c.text) << c.zone;
    // This entry point takes seconds, hence the division, and must give the same text as the one
    // taking a date.
    EXPECT_EQ(kitUtils::dateStringFromNumberTimer(double(c.date) / 1000.0), c.text) << c.zone;
  }
  test::ScopedTimeZone zone("Asia/Shanghai");
  EXPECT_TRUE(kitUtils::isSameDay(test::at("Asia/Shanghai", 2024, 5, 8, 0, 0),
                                  test::at("Asia/Shanghai", 2024, 5, 8, 23, 59)));
  // One minute apart, but on different dates.
  EXPECT_FALSE(kitUtils::isSameDay(test::at("Asia/Shanghai", 2024, 5, 8, 0, 0),
                                   test::at("Asia/Shanghai", 2024, 5, 7, 23, 59)));
}

TEST(KitUtils, JsonTextFailuresLogTheErrorAndLengthButNeverTheText) {
  // Turned on for this test alone. The checks below are EXPECTs, so a failing one does not return
  // early and skip the line that turns it off again.
  kitUtils::setLogEnable(true);
  platform::LogCapture capture;
  // The object breaks off after the comma, so parsing fails while the token is in the text. The
  // log may name the length but not the content.
  const std::string secretReply = R"({"accessToken": "tok-secret-123", )";
  EXPECT_FALSE(kitUtils::dictionaryWithJsonString(secretReply));
  EXPECT_TRUE(capture.contains("json解析失败3"));
  EXPECT_TRUE(capture.contains(std::to_string(secretReply.size())));
  EXPECT_FALSE(capture.contains("tok-secret-123"));
  EXPECT_FALSE(kitUtils::dictionaryWithJsonString(std::optional<std::string>()));
  EXPECT_EQ(*kitUtils::dictionaryWithJsonString(std::string(R"({"a": [1]})")),
            Json::parse(R"({"a": [1]})"));
  EXPECT_EQ(*kitUtils::dictionaryWithJsonString(std::string("[1, 2]")), Json::parse("[1, 2]"));
  // A bare value is JSON but no dictionary or array: nothing, with the same debug line.
  for (const char* bare : {"5", "\"x\"", "true", "null", " 2.5 "}) {
    // Cleared on each pass, so that every bare value has to produce its own line.
    capture.clear();
    EXPECT_FALSE(kitUtils::dictionaryWithJsonString(bare)) << bare;
    EXPECT_TRUE(capture.contains("json解析失败3")) << bare;
  }
  // The output is indented by two spaces. A bare text is no dictionary or array and gives nothing,
  // the same rule as for parsing.
  EXPECT_EQ(kitUtils::DataTOjsonString(Json::parse(R"({"a": 1})")), "{\n  \"a\": 1\n}");
  EXPECT_FALSE(kitUtils::DataTOjsonString(Json("text")));
  kitUtils::setLogEnable(false);
}

TEST(KitUtils, VoiceReadMarksAreAppendedAndTheFirstCompleteMatchAnswers) {
  // Starts with fresh user defaults, so the first read finds no marks and the count at the end is
  // exact.
  test::ScopedSandbox sandbox;
  EXPECT_EQ(kitUtils::readNSUserDefaultsVoiceReadStatus("m1", "a", "b"), "");
  kitUtils::saveNSUserDefaults(Json::parse(R"({"msgId": "m1", "from": "a", "to": "b"})"));
  // The stored mark has no "read" entry, so it is passed over and the answer stays empty.
  EXPECT_EQ(kitUtils::readNSUserDefaultsVoiceReadStatus("m1", "a", "b"), "");
  kitUtils::saveNSUserDefaults(
      Json::parse(R"({"msgId": "m1", "from": "a", "to": "b", "read": "true"})"));
  kitUtils::saveNSUserDefaults(
      Json::parse(R"({"msgId": "m1", "from": "a", "to": "b", "read": "false"})"));
  // The incomplete mark is skipped, and "true" was saved before "false", so a later mark does not
  // override an earlier one.
  EXPECT_EQ(kitUtils::readNSUserDefaultsVoiceReadStatus("m1", "a", "b"), "true");
  // Sender and receiver are matched in order; swapped, they are another conversation.
  EXPECT_EQ(kitUtils::readNSUserDefaultsVoiceReadStatus("m1", "b", "a"), "");
  // Three saves leave three entries, since marks for the same message are not merged.
  EXPECT_EQ(platform::UserDefaults::standard().array(kitUtils::kVoiceReadKey)->size(), 3u);
}

TEST(KitUtils, FileIdsComeFromTheLastFileIdQueryValue) {
  struct Case {
    const char* url;
    const char* fileId;
  };
  // The key is case-sensitive, the last of several values wins, and percent escapes are decoded.
  const Case cases[] = {
      {"https://h/p?fileId=abc&x=1", "abc"},
      {"https://h/p?fileId=a&fileId=b", "b"},
      {"https://h/p?fileid=a", ""},
      {"https://h/p?fileId=%E6%96%87%20x", "文 x"},
      {"https://h/p", ""},
      {"not a url", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kitUtils::getFileIdFromUrl(c.url), c.fileId) << c.url;
}

TEST(KitUtils, MimeTypesOfFilesByExtension) {
  test::ScopedSandbox sandbox;
  struct Case {
    const char* name;
    bool create;
    const char* type;
  };
  // The extension is matched without regard to case. Unknown or absent extensions give the general
  // binary type, and so does a path with no file behind it, even when its extension is known.
  const Case cases[] = {
      {"a.pdf", true, "application/pdf"},
      {"b.PNG", true, "image/png"},
      {"c.zzzqqq", true, "application/octet-stream"},
      {"d", true, "application/octet-stream"},
      {"missing.pdf", false, "application/octet-stream"},
  };
  for (const auto& c : cases) {
    const auto path = sandbox.path() / c.name;
    // The stream is a temporary and closes here, so the file exists before the lookup.
    if (c.create) std::ofstream(path) << "x";
    EXPECT_EQ(kitUtils::mimeTypeForFileAtPath(path.string()), c.type) << c.name;
  }
  EXPECT_EQ(kitUtils::mimeTypeForFileAtPath(""), "application/octet-stream");
}

TEST(KitUtils, BundlePlistsAndImagesComeFromTheGeneratedBundle) {
  const auto info = kitUtils::getPlistFile("customInfo");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->value("ChatBox_textview_placeholder", ""), "请输入您要咨询的问题");
  EXPECT_FALSE(kitUtils::getPlistFile("osNormal_face"));  // an array, not a dictionary
  EXPECT_FALSE(kitUtils::getPlistFile("missing"));
  // The name would lead back to an existing list by way of the parent folder, yet nothing is
  // returned.
  EXPECT_FALSE(kitUtils::getPlistFile("../OvraClient.bundle/customInfo"));
  EXPECT_EQ(kitUtils::imageNamed("loadImage", "OvraClient").size(), QSizeF(100, 100));
  // A missing picture is a null image, which callers can test for.
  EXPECT_TRUE(kitUtils::imageNamed("missing", "OvraClient").isNull());
}

}  // namespace
}  // namespace ovra
