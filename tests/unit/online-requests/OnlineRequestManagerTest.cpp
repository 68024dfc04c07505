/*
 * Drives the online request manager against a scripted HTTP client and checks both what it sends
 * and what it reports back. A typical test queues replies with reply(), calls the manager, lets
 * queue.drain() deliver the completions, and then reads http.requests, the saved data and the
 * recorded connects. Replies are used up in the order they were queued, so flows that send several
 * requests need theirs scripted in sending order. The last tests cover read receipts, where a
 * controlled clock or queue decides when a waiting receipt may go out.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "OnlineRequestsTestEnv.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineReadReceiptCoalescer.h"
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineSendVoiceRequest.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Json.h"
#include "tests/support/client/ScopedSdkBundle.h"

namespace ovra::testing {
namespace {

using platform::Json;

// Parses the query part of a URL text into its (still encoded) name=value pairs.
std::string urlQueryValue(const std::string& url, const std::string& key) {
  // Returns the marker <absent> for a missing key and an empty string for a key without a value,
  // so a test can tell the two apart. With duplicate keys the first one wins.
  const auto q = url.find('?');
  if (q == std::string::npos) return "<absent>";
  std::string rest = url.substr(q + 1);
  size_t pos = 0;
  // The bound includes rest.size() so that an empty last pair, as after a trailing ampersand, is
  // still looked at; substr accepts a start equal to the size. After the last pair pos is size + 1
  // and the loop ends.
  while (pos <= rest.size()) {
    size_t amp = rest.find('&', pos);
    if (amp == std::string::npos) amp = rest.size();
    const std::string pair = rest.substr(pos, amp - pos);
    const auto eq = pair.find('=');
    // Without an equals sign eq is npos, and substr(0, npos) compares the whole pair as the name.
    if (pair.substr(0, eq) == key) return eq == std::string::npos ? "" : pair.substr(eq + 1);
    pos = amp + 1;
  }
  return "<absent>";
}

using OnlineRequestManagerTest = OnlineRequestsTest;

// A reply succeeds when its status is the number 200 and the result key is present, even if it
// holds null; the text "200" does not count. Failure text comes from description for a refused
// envelope, from message for an HTTP failure, and falls back to the status, as in HTTP 502, when
// the body is not JSON.
TEST_F(OnlineRequestManagerTest, CommonEnvelopeRules) {
  struct Case {
    const char* name;
    long httpStatus;
    std::string body;
    std::string transportError;
    bool success;
    std::string text;
  };
  const Case cases[] = {
      {"number 200 with result", 200, R"({"status":200,"result":{"nickName":"A"}})", "", true, ""},
      {"200.0 matches", 200, R"({"status":200.0,"result":{}})", "", true, ""},
      {"null result is present", 200, R"({"status":200,"result":null})", "", true, ""},
      {"text 200 fails", 200, R"({"status":"200","result":{},"description":"d1"})", "", false,
       "d1"},
      {"missing result fails", 200, R"({"status":200,"description":"d2"})", "", false, "d2"},
      {"no description gives empty", 200, R"({"status":500,"result":{}})", "", false, ""},
      {"not an object", 200, R"([1,2])", "", false, ""},
      {"HTTP failure with message", 500, R"({"message":"busy"})", "", false, "busy"},
      {"HTTP failure without JSON", 502, "oops", "", false, "HTTP 502"},
      {"transport failure", 0, "", "timed out", false, "timed out"},
  };
  for (const auto& c : cases) {
    reply(c.httpStatus, c.body, c.transportError);
    Outcome out;
    std::shared_ptr<OnlineClientInfoModel> model;
    manager().getClientInfoWithSender(
        "s1", "2",
        [&](std::shared_ptr<OnlineClientInfoModel> m) {
          out.success = true;
          model = std::move(m);
        },
        out.error());
    queue.drain();
    EXPECT_EQ(out.success, c.success) << c.name;
    // Checked alongside success so that a call which runs both completions, or neither, is caught.
    EXPECT_EQ(out.failed, !c.success) << c.name;
    if (!c.success) {
      EXPECT_EQ(out.code, 4003) << c.name;
      EXPECT_EQ(out.text, c.text) << c.name;
    }
  }
}

// The sender holds a space to show that values are handed over raw and left for the HTTP layer to
// encode. An already encoded s%201 would be escaped a second time there.
TEST_F(OnlineRequestManagerTest, SignedGetCarriesFreshSignAndEncodesNothingTwice) {
  reply(200, R"({"status":200,"result":{"avatar":"a","nickName":"Ann"}})");
  std::shared_ptr<OnlineClientInfoModel> model;
  manager().getClientInfoWithSender(
      "s 1", "2", [&](std::shared_ptr<OnlineClientInfoModel> m) { model = std::move(m); }, {});
  queue.drain();
  ASSERT_EQ(http.requests.size(), 1u);
  const auto& r = http.requests[0];
  // The URL is compared whole: for a signed GET the parameters travel in the request's own query
  // list and not in the URL text, unlike the POST calls further down.
  EXPECT_EQ(r.url, "https://cs.example.com/api/app/client_info");
  EXPECT_EQ(r.timeout, std::chrono::seconds(5));
  const std::string ts = queryValue(r, "timestamp");
  // The sign covers the timestamp, so the expected value is built from the timestamp that was
  // actually sent: entity, access id, timestamp, secret, joined without separators.
  EXPECT_EQ(queryValue(r, "sign"), KoxLibUtils::md5StringFromString("ent1acc1" + ts + "secret1"));
  EXPECT_EQ(queryValue(r, "sender"), "s 1");
  EXPECT_EQ(queryValue(r, "visitorId"), "v1");
  ASSERT_TRUE(model);
  EXPECT_EQ(model->nickName, "Ann");
}

TEST_F(OnlineRequestManagerTest, EmptyOnlineUrlFailsWithoutSending) {
  save().saveOnlineUrl("");
  // Gives the shared configuration a usable address, so that a manager falling back to it when the
  // online URL is empty would show up as a sent request.
  KoxRequestConfig::shared().setBaseUrl("https://messaging.example.com");
  Outcome out;
  manager().getInvestigationUrlSuccess([&](const std::string&) { out.success = true; },
                                       out.error());
  std::string unreadError;
  manager().sessionInfoUnreadCountCurrentVisitorId(
      "v1", "m1", [](const std::string&, std::int64_t) {},
      [&](const std::string& text) { unreadError = text; });
  // This call takes no completion; the empty request list below is what shows that it stopped.
  manager().sessionInfoReadWithMainUniqueId("m1");
  queue.drain();
  EXPECT_TRUE(http.requests.empty());
  EXPECT_TRUE(out.failed);
  EXPECT_EQ(out.code, 4003);
  EXPECT_FALSE(unreadError.empty());
}

TEST_F(OnlineRequestManagerTest, BlankVisitorIdFailsWithoutRequest) {
  // An id made of spaces counts as blank, just like an empty one.
  for (const std::string id : {"", "  "}) {
    Outcome out;
    manager().getUserInfoWithUserId(id, "n", "p", "h", [&] { out.success = true; }, out.error(),
                                    {});
    queue.drain();
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(out.code, 4003);
  }
  // The ready call takes no visitor id argument and relies on the saved one, so the saved one is
  // emptied to reach the same refusal.
  save().saveVisitorId("");
  Outcome ready;
  manager().visitorReadyWithDict(Json::object(), {}, ready.error());
  queue.drain();
  EXPECT_TRUE(ready.failed);
  // Covers all the calls above at once: neither a request nor a connect may have come from them.
  EXPECT_TRUE(http.requests.empty());
  EXPECT_TRUE(connects.empty());
}

TEST_F(OnlineRequestManagerTest, ConnectFlowSavesFetchesAndConnectsInOrder) {
  // The first reply answers the token request and the second the settings request; swapped, the
  // flow would read the wrong fields.
  reply(200,
        R"({"status":200,"message":"ok","result":{"appId":"app9","userId":"u9",
           "accessToken":"tok","endpointId":"ep9"}})");
  reply(200, R"({"status":200,"message":"OK","result":{"appSettings":{"fileSize":1048576}}})");
  Outcome out;
  manager().getUserInfoWithUserId("vis", "Nick", "138", "http://h", [&] { out.success = true; },
                                  out.error(), {});
  // Checked before the queue is drained: the visitor's details are saved during the call itself,
  // without waiting for a reply.
  EXPECT_EQ(save().getVisitorId(), "vis");
  EXPECT_EQ(save().getVisitorName(), "Nick");
  EXPECT_EQ(save().getVisitorPhoneNum(), "138");
  EXPECT_EQ(save().getVisitorHeaderUrl(), "http://h");
  queue.drain();
  ASSERT_EQ(http.requests.size(), 2u);
  EXPECT_EQ(http.requests[0].url, "https://cs.example.com/api/app/visitor/access_token");
  EXPECT_EQ(queryValue(http.requests[0], "visitorId"), "vis");
  EXPECT_EQ(http.requests[1].url, "https://cs.example.com/api/app/setting");
  // The settings request already carries the name saved a moment earlier by the same call.
  EXPECT_EQ(queryValue(http.requests[1], "visitorName"), "Nick");
  EXPECT_EQ(save().getEndpointId(), "ep9");
  EXPECT_EQ(save().getAppId(), "app9");
  EXPECT_EQ(save().getAppSettingFileSize(), 1048576);
  // One connect results, using the credentials from the token reply and not the visitor id the
  // caller passed: the user is u9, not vis.
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].appId, "app9");
  EXPECT_EQ(connects[0].userId, "u9");
  EXPECT_EQ(connects[0].accessToken, "tok");
  EXPECT_TRUE(out.success);
  // The saved settings text must not contain the access token.
  EXPECT_EQ(save().getAppSetting().find("tok"), std::string::npos);
}

TEST_F(OnlineRequestManagerTest, FailedSettingsStillConnects) {
  const char* token =
      R"({"status":200,"message":"ok","result":{"appId":"a","userId":"u","accessToken":"t"}})";
  struct Case {
    long httpStatus;
    std::string body;
  };
  // Settings can go wrong in two ways here: an HTTP error, or a reply with status 200 whose
  // message is not OK and whose result is empty. Neither may keep the visitor from connecting.
  const Case cases[] = {
      {500, ""},
      {200, R"({"status":200,"message":"fine","result":{}})"},
  };
  for (const auto& c : cases) {
    // Cleared for each case so that the count of 1 below belongs to this round alone.
    connects.clear();
    reply(200, token);
    reply(c.httpStatus, c.body);
    manager().getUserInfoWithUserId("vis", "", "", "", {}, {}, {});
    queue.drain();
    EXPECT_EQ(connects.size(), 1u) << c.body;
    // Without usable settings the file size limit reads as the default.
    EXPECT_EQ(save().getAppSettingFileSize(), OnlineDataSave::kDefaultFileSize);
  }
}

// Settings replies are judged by their message, not by the envelope rules above: OK with status
// 500 still succeeds and its file size of 7 is saved.
TEST_F(OnlineRequestManagerTest, SettingsOkMessageCountsWhateverTheStatus) {
  reply(200, R"({"status":500,"message":"OK","result":{"appSettings":{"fileSize":7}}})");
  bool ok = false;
  manager().getAppSettings([&] { ok = true; }, {});
  queue.drain();
  EXPECT_TRUE(ok);
  EXPECT_EQ(save().getAppSettingFileSize(), 7);
}

TEST_F(OnlineRequestManagerTest, FailedTokenEndsWith4003AndNoConnect) {
  struct Case {
    long httpStatus;
    std::string body;
    std::string text;
  };
  // Token failures take their text from message, where the common envelope uses description. A
  // result that is missing or null fails even when the message is present.
  const Case cases[] = {
      {200, R"({"status":200,"message":"no result"})", "no result"},
      {200, R"({"status":401,"message":"denied","result":null})", "denied"},
      // Validator: no message key takes the failure completion with the platform text.
      {200, R"({"status":200,"result":{}})", ""},
      {0, "", "connection refused"},
  };
  for (const auto& c : cases) {
    http.requests.clear();
    // For the transport failure the expected text doubles as the scripted transport error; the
    // other cases pass none.
    reply(c.httpStatus, c.body, c.httpStatus == 0 ? c.text : "");
    Outcome out;
    manager().getUserInfoWithUserId("vis", "", "", "", [&] { out.success = true; }, out.error(),
                                    {});
    queue.drain();
    EXPECT_TRUE(out.failed) << c.body;
    EXPECT_EQ(out.code, 4003);
    // An empty text in the table means that the wording is not pinned for that case; the code 4003
    // still is.
    if (!c.text.empty()) {
      EXPECT_EQ(out.text, c.text) << c.body;
    }
    // A single request shows that the settings are not fetched once the token has failed.
    EXPECT_EQ(http.requests.size(), 1u) << c.body;
  }
  EXPECT_TRUE(connects.empty());
}

TEST_F(OnlineRequestManagerTest, VisitorReadySucceedsThenSavesThenSendsReceipt) {
  // The ready call keeps its own version whatever the bundle says.
  test::ScopedSdkBundle bundle("1.5.8", "1");
  // A recognisable earlier id lets the success completion below reveal whether the new one has
  // been saved yet.
  save().saveMainUniqueId("old");
  save().saveVisitorPhoneNum("139");
  reply(200, R"({"status":200,"result":{"mainUniqueId":"m42","visitorId":"v1"}})");
  std::string seenInside;
  std::shared_ptr<OvraSessionInfoModel> session;
  // The caller's phoneNumber is deliberately different from the saved 139, to show which of the
  // two reaches the server.
  manager().visitorReadyWithDict(Json{{"phoneNumber", "caller"}, {"vip", "1"}},
                                 [&](std::shared_ptr<OvraSessionInfoModel> m) {
                                   session = std::move(m);
                                   seenInside = save().getMainUniqueId();
                                 },
                                 {});
  queue.drain();
  EXPECT_EQ(pings, 1);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->mainUniqueId, "m42");
  // The success completion runs before the new session id is saved, so code inside it that reads
  // the saved id still gets the previous one. The model passed to it already holds m42.
  EXPECT_EQ(seenInside, "old");
  EXPECT_EQ(save().getMainUniqueId(), "m42");
  // The running status is stored under the session id, so it has to be looked up with the new id.
  EXPECT_EQ(save().getMainUniqueIdRunningStatus("m42"), "StartStatus");
  ASSERT_EQ(http.requests.size(), 2u);

  const auto& ready = http.requests[0];
  EXPECT_EQ(ready.method, platform::HttpMethod::Post);
  const Json body = platform::parseJsonOptional(ready.json).value_or(Json());
  // Timestamp and sign appear in both the URL and the JSON body and must agree. Digits and hex
  // need no escaping, so the raw query text can be compared directly.
  EXPECT_EQ(urlQueryValue(ready.url, "timestamp"), body["timestamp"]);
  EXPECT_EQ(urlQueryValue(ready.url, "sign"), body["sign"]);
  EXPECT_EQ(body["replyWelcome"], "asdfasdf");
  EXPECT_EQ(body["tel"], "139");
  // The saved phone number replaces the one the caller gave, while other caller entries such as
  // vip are passed on unchanged.
  EXPECT_EQ(body["visitorExtraInfo"]["phoneNumber"], "139");
  EXPECT_EQ(body["visitorExtraInfo"]["vip"], "1");
  EXPECT_EQ(body["visitorExtraInfo"]["手机类型"], "苹果");
  EXPECT_EQ(body["visitorExtraInfo"]["SDK版本"], "1.5.8");

  const auto& receipt = http.requests[1];
  // The read receipt follows as a second request without being asked for by the test, as part of a
  // successful ready call.
  EXPECT_EQ(receipt.url, "https://cs.example.com/api/app/chat_record/visitor_read_receipt");
  EXPECT_EQ(receipt.method, platform::HttpMethod::Post);
  // The calls must reach their host without writing it into the shared configuration, which other
  // requests read too.
  EXPECT_EQ(KoxRequestConfig::shared().baseUrl(), "");
}

TEST_F(OnlineRequestManagerTest, VisitorReadyWithoutSessionIdCallsError) {
  struct Case {
    std::string body;
    std::string text;
  };
  // A 200 envelope is not enough: a session id that is missing or empty is a failure. The server's
  // description is shown if it has text; a missing or empty one gives the fixed message 会话开启失败.
  const std::vector<Case> cases = {
      {R"({"status":200,"result":{"mainUniqueId":""}})", "会话开启失败"},
      {R"({"status":200,"result":{}})", "会话开启失败"},
      {R"({"status":200,"result":{},"description":""})", "会话开启失败"},
      {R"({"status":200,"result":{},"description":"坐席不在线"})", "坐席不在线"},
      {R"({"status":200,"result":{"mainUniqueId":""},"description":"排队已满"})", "排队已满"},
  };
  for (const auto& c : cases) {
    reply(200, c.body);
    Outcome out;
    manager().visitorReadyWithDict(
        Json::object(), [&](std::shared_ptr<OvraSessionInfoModel>) { out.success = true; },
        out.error());
    queue.drain();
    EXPECT_FALSE(out.success) << c.body;
    EXPECT_TRUE(out.failed) << c.body;
    EXPECT_EQ(out.code, 4003);
    EXPECT_EQ(out.text, c.text) << c.body;
  }
  EXPECT_EQ(save().getMainUniqueId(), "");
  // One request for each of the five cases; a receipt sent after a failed start would raise the
  // number.
  EXPECT_EQ(http.requests.size(), 5u);  // no read receipt
}

TEST_F(OnlineRequestManagerTest, HistoryPageSkipsUnmappableElements) {
  // The number 3 and the text "x" cannot become records. They are dropped one by one, so the good
  // records around them survive in their original order.
  reply(200, R"({"status":200,"result":[{"uniqueId":"r1"},3,"x",{"uniqueId":"r2"}]})");
  std::vector<std::shared_ptr<OnlineChatRecordModel>> records;
  manager().getChatRecordListLastTime("1700", "20", [&](auto page) { records = std::move(page); },
                                      {});
  queue.drain();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]->uniqueId, "r1");
  EXPECT_EQ(records[1]->uniqueId, "r2");
  EXPECT_EQ(queryValue(http.requests[0], "lastTime"), "1700");
  EXPECT_EQ(queryValue(http.requests[0], "limit"), "20");

  reply(200, R"({"status":200,"result":[]})");
  // An empty page is a success and must still reach the completion. The flag is needed because a
  // completion that never ran would leave nothing else to notice.
  bool called = false;
  manager().getChatRecordListLastTime("", "20",
                                      [&](auto page) {
                                        called = true;
                                        EXPECT_TRUE(page.empty());
                                      },
                                      {});
  queue.drain();
  EXPECT_TRUE(called);
}

TEST_F(OnlineRequestManagerTest, UploadsSendSignedQueryAndTheirParts) {
  struct Case {
    std::string path;
    std::string part;
    std::string extension;
    std::string contentType;
    std::string fileType;
  };
  // Listed in the order of the four calls below, since requests are matched to cases by index. An
  // empty fileType means that the field must not be sent at all, as for images.
  const Case cases[] = {
      {"/api/app/message/image", "image", ".jpg", "image/jpg", ""},
      {"/api/app/message/voice", "voice", ".wav", "wav/pcm", "wav"},
      {"/api/app/message/video", "file", ".mp4", "mp4", "mp4"},
      {"/api/app/message/file", "file", "", "application/pdf", "application/pdf"},
  };
  for (int i = 0; i < 4; ++i) reply(200, R"({"status":200,"result":{"fileKey":"k"}})");
  int successes = 0;
  Json imageResult;
  manager().sendImgMessageWithImageData("IMG",
                                        [&](const Json& result) {
                                          imageResult = result;
                                          ++successes;
                                        },
                                        {});
  Json voiceResult;
  manager().sendVoiceMessageWithVoiceData("VOI",
                                          [&](const Json& result) {
                                            voiceResult = result;
                                            ++successes;
                                          },
                                          {});
  Json videoResult;
  manager().sendVideoMessageWithVideoData("VID",
                                          [&](const Json& result) {
                                            videoResult = result;
                                            ++successes;
                                          },
                                          {});
  Json fileResult;
  // The caller's content type is used twice, as the type of the file part and as the fileType
  // field. The file part's name gets no extension.
  manager().sendFileMessageWithFileData("FIL", "application/pdf",
                                        [&](const Json& result) {
                                          fileResult = result;
                                          ++successes;
                                        },
                                        {});
  queue.drain();
  EXPECT_EQ(successes, 4);
  EXPECT_EQ(imageResult["fileKey"], "k");
  EXPECT_EQ(fileResult["fileKey"], "k") << "a file's reply is handed on, as an image's";
  EXPECT_EQ(voiceResult["fileKey"], "k") << "a voice's reply is handed on, as an image's";
  EXPECT_EQ(videoResult["fileKey"], "k") << "a video's reply is handed on, as an image's";
  ASSERT_EQ(http.requests.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const auto& c = cases[i];
    const auto& r = http.requests[i];
    // Uploads carry their signature in the URL query, apart from the multipart body, so the
    // address is compared up to the question mark.
    EXPECT_EQ(r.url.substr(0, r.url.find('?')), "https://cs.example.com" + c.path);
    EXPECT_EQ(r.timeout, std::chrono::seconds(30));
    const std::string ts = urlQueryValue(r.url, "timestamp");
    EXPECT_EQ(urlQueryValue(r.url, "sign"),
              KoxLibUtils::md5StringFromString("ent1acc1" + ts + "secret1"));
    EXPECT_EQ(urlQueryValue(r.url, "accessId"), "acc1");
    ASSERT_EQ(r.bodyKind, platform::HttpBodyKind::Multipart);
    std::vector<std::string> fieldNames;
    const platform::MultipartPart* file = nullptr;
    for (const auto& p : r.parts) {
      // A part with a file name is the upload itself; the rest are plain form fields, collected in
      // order for the comparison below.
      if (p.fileName.empty()) {
        fieldNames.push_back(p.name);
      } else {
        file = &p;
      }
    }
    std::vector<std::string> expected{"visitorId"};
    if (!c.fileType.empty()) expected.push_back("fileType");
    EXPECT_EQ(fieldNames, expected) << c.path;
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->name, c.part);
    EXPECT_EQ(file->contentType, c.contentType);
    // The name is a 14-digit local date and time followed by the extension: 14 + 4 = 18 characters
    // for .jpg, and 14 for the file upload, which has none.
    EXPECT_EQ(file->fileName.size(), 14 + c.extension.size()) << file->fileName;
    EXPECT_EQ(file->fileName.substr(14), c.extension);
  }
}

TEST_F(OnlineRequestManagerTest, UploadPartIsNamedByTheDevicesOwnTime) {
  // 2026-12-15 13:11:51 UTC.
  platform::setWallClockForTesting([] { return std::int64_t{1797340311000}; });
  const char* saved = std::getenv("TZ");
  // Copied into a string because the pointer from getenv may no longer be valid once setenv
  // changes the variable.
  const std::string before = saved ? saved : "";
  struct Case {
    const char* zone;
    const char* name;
  };
  // One instant, 13:11:51 UTC, gives three names: New York in December is five hours behind, so
  // 08:11:51, and Tokyo nine hours ahead, so 22:11:51.
  for (const Case& c :
       {Case{"UTC", "20261215131151.wav"}, Case{"America/New_York", "20261215081151.wav"},
        Case{"Asia/Tokyo", "20261215221151.wav"}}) {
    ::setenv("TZ", c.zone, 1);
    ::tzset();
    // Built with no fields, the request yields the file as its one part, so parts[0] can be read
    // directly.
    const auto parts = OnlineSendVoiceRequest(platform::Json::object(), "VOI").multipartParts();
    ASSERT_EQ(parts.size(), 1u) << c.zone;
    EXPECT_EQ(parts[0].fileName, c.name) << c.zone;
  }
  // An unset TZ and an empty one mean different things to the C library, so a variable that was
  // not there before is removed and not set to empty text.
  if (saved) {
    ::setenv("TZ", before.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  // The test clock is process-wide and would otherwise leak into the tests that run after this
  // one.
  platform::setWallClockForTesting({});
}

TEST_F(OnlineRequestManagerTest, SurveySubmitOutcomes) {
  struct Case {
    long httpStatus;
    std::string body;
    bool success;
    std::string text;
  };
  // Success needs both the outer status 200 and a result code of 0; a missing code is a failure. A
  // refusal by code shows the server's msg, or nothing if there is none, while a bad outer status
  // gives the fixed text 提交失败.
  const Case cases[] = {
      {200, R"({"status":200,"result":{"code":0}})", true, ""},
      {200, R"({"status":200,"result":{"code":1,"msg":"已评价"}})", false, "已评价"},
      {200, R"({"status":200,"result":{"code":1}})", false, ""},
      {200, R"({"status":200,"result":{}})", false, ""},
      {200, R"({"status":500,"result":{"code":0}})", false, "提交失败"},
      {503, R"({"message":"down"})", false, "down"},
  };
  // An id holding & and = would split into a second sign parameter if it went into the URL
  // unescaped; the check below expects v%26sign%3Dx.
  save().saveVisitorId("v&sign=x");
  save().saveMainUniqueId("m1");
  for (const auto& c : cases) {
    http.requests.clear();
    reply(c.httpStatus, c.body);
    Outcome out;
    manager().submitInvestigationUniqueId(
        "u1", Json::array({{{"name", "n"}, {"star", 5}}}), [&] { out.success = true; },
        out.error());
    queue.drain();
    EXPECT_EQ(out.success, c.success) << c.body;
    if (!c.success) {
      EXPECT_EQ(out.text, c.text) << c.body;
    }
    ASSERT_EQ(http.requests.size(), 1u);
    const auto& r = http.requests[0];
    EXPECT_EQ(urlQueryValue(r.url, "visitorId"), "v%26sign%3Dx");
    const Json body = platform::parseJsonOptional(r.json).value_or(Json());
    EXPECT_EQ(body["mainUniqueId"], "m1");
    EXPECT_EQ(body["remark"], "");
    EXPECT_EQ(body["options"][0]["star"], 5);
  }
  // A survey of an earlier session is filed under that session, not the one open now.
  http.requests.clear();
  reply(200, R"({"status":200,"result":{"code":0}})");
  // The last argument names the session and takes precedence over the saved m1.
  manager().submitInvestigationUniqueId("u0", Json::array(), {}, {}, "m0");
  queue.drain();
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(platform::parseJsonOptional(http.requests[0].json).value_or(Json())["mainUniqueId"],
            "m0");
}

TEST_F(OnlineRequestManagerTest, SurveyUrlAndInfo) {
  reply(200, R"({"status":200,"result":{}})");
  // Starts with a value the server does not send, so that a completion run with an empty URL can
  // be told from one that never ran.
  std::string url = "unset";
  manager().getInvestigationUrlSuccess([&](const std::string& u) { url = u; }, {});
  queue.drain();
  EXPECT_EQ(url, "");
  reply(200, R"({"status":200,"result":{"investigationUrl":"https://s/1"}})");
  manager().getInvestigationUrlSuccess([&](const std::string& u) { url = u; }, {});
  queue.drain();
  EXPECT_EQ(url, "https://s/1");

  // The survey info call hands no data to its caller, and a result that is not an object still
  // counts as success.
  reply(200, R"({"status":200,"result":"not an object"})");
  bool infoOk = false;
  manager().getInvestigationInfoSuccess([&] { infoOk = true; }, {});
  queue.drain();
  EXPECT_TRUE(infoOk);
  const auto& r = http.requests.back();
  // The start time repeats the timestamp of the same request.
  EXPECT_EQ(queryValue(r, "startTime"), queryValue(r, "timestamp"));
}

TEST_F(OnlineRequestManagerTest, UnreadCountSummaries) {
  struct Case {
    std::string body;
    bool success;
    std::string text;
    std::int64_t count;
  };
  // Content is inserted as raw JSON, so each case chooses its form: a quoted string holding
  // escaped JSON, or a bare object. The closing braces end lastMessage, result and the envelope.
  const auto last = [](const std::string& content) {
    return R"({"status":200,"result":{"unreadCount":3,"lastMessage":{"content":)" + content + "}}}";
  };
  // With nothing unread the summary is empty even though a last message exists. Otherwise the
  // message type picks a label, type 1 shows its own text, and both an unknown type and unreadable
  // content give 【未知消息】. A reply without a last message still reports its count.
  const Case cases[] = {
      {R"({"status":200,"result":{"unreadCount":0,"lastMessage":{"content":"{\"type\":2}"}}})",
       true, "", 0},
      {last(R"("{\"type\":7}")"), true, "【语音】", 3},
      {last(R"("{\"type\":1,\"text\":\"你好\"}")"), true, "你好", 3},
      {last(R"("{\"type\":6}")"), true, "【未知消息】", 3},
      {last(R"("not json")"), true, "【未知消息】", 3},
      {last(R"({"type":10})"), true, "【卡片】", 3},
      {R"({"status":200,"result":{"unreadCount":2}})", true, "", 2},
      {R"({"status":500,"result":{"unreadCount":2},"description":"bad"})", false, "bad", 0},
      {R"({"status":200})", false, "", 0},
  };
  for (const auto& c : cases) {
    reply(200, c.body);
    bool ok = false;
    bool failed = false;
    std::string text;
    // Starts at -1 so that a reported count of 0 can be told from no report.
    std::int64_t count = -1;
    manager().sessionInfoUnreadCountCurrentVisitorId(
        "v1", "",
        [&](const std::string& t, std::int64_t n) {
          ok = true;
          text = t;
          count = n;
        },
        [&](const std::string&) { failed = true; });
    queue.drain();
    EXPECT_EQ(ok, c.success) << c.body;
    EXPECT_EQ(failed, !c.success) << c.body;
    if (c.success) {
      EXPECT_EQ(text, c.text) << c.body;
      EXPECT_EQ(count, c.count) << c.body;
    }
  }
  const auto& r = http.requests.back();
  EXPECT_EQ(r.url, "https://cs.example.com/api/app/chat_record/session_info");
  // An empty session id leaves the key out altogether; it is not sent as an empty value.
  EXPECT_FALSE(hasQueryKey(r, "mainUniqueId"));
  // The timestamp is in milliseconds but holds whole seconds, so its last three digits are zeros.
  EXPECT_EQ(queryValue(r, "timestamp").substr(queryValue(r, "timestamp").size() - 3), "000");
  EXPECT_EQ(KoxRequestConfig::shared().baseUrl(), "");
}

TEST_F(OnlineRequestManagerTest, UnreadCountAlwaysNamesTheVisitor) {
  struct Case {
    std::string visitorId;
    std::string mainUniqueId;
  };
  // An empty visitor id is sent as it stands and is not filled in from the saved visitor v1,
  // whereas the session key depends on whether its id has text.
  for (const Case& c : {Case{"v1", "m1"}, Case{"", "m1"}, Case{"", ""}}) {
    reply(200, R"({"status":200,"result":{"unreadCount":0}})");
    manager().sessionInfoUnreadCountCurrentVisitorId(c.visitorId, c.mainUniqueId, {}, {});
    queue.drain();
    const auto& r = http.requests.back();
    EXPECT_EQ(queryValue(r, "visitorId"), c.visitorId) << c.visitorId << "/" << c.mainUniqueId;
    EXPECT_EQ(hasQueryKey(r, "mainUniqueId"), !c.mainUniqueId.empty());
  }
}

TEST_F(OnlineRequestManagerTest, SignMatchesIndependentVector) {
  // md5("ent1" "acc1" "1700000000" "secret1"), computed outside the project.
  EXPECT_EQ(OnlineSignedUrl::sign("1700000000"), "8c2bee867018a1e0423127eba21e1bc1");
}

TEST_F(OnlineRequestManagerTest, DeviceModelFollowsTable) {
  struct Case {
    const char* machine;
    const char* name;
  };
  // The lookup is exact: an unlisted model comes back unchanged, and so does iPhone3,1 with a
  // trailing space.
  const Case cases[] = {{"x86_64", "Simulator"},         {"i386", "Simulator"},
                        {"iPhone10,5", "iPhone_8_Plus"}, {"iPad4,8", "iPad Mini 3"},
                        {"iPhone99,1", "iPhone99,1"},    {"iPhone3,1 ", "iPhone3,1 "}};
  for (const auto& c : cases) {
    EXPECT_EQ(OnlineRequestManager::deviceModelForMachine(c.machine), c.name) << c.machine;
  }
  // The real machine's model depends on where the tests run, so it is merely required to have some
  // text.
  EXPECT_FALSE(manager().getCurrentDeviceModel().empty());
}

// A flood of incoming messages asks for a receipt each: one goes at a time per session, the
// ones asked meanwhile become one more with the latest read time, and a failure frees the way.
TEST_F(OnlineRequestManagerTest, ReadReceiptsAreCoalescedPerSession) {
  std::int64_t now = 1'000'000;
  platform::setWallClockForTesting([&now] { return now; });
  // Rebuilds the list from the sent requests at each call, so the same lambda shows the state
  // before and after a drain.
  auto receipts = [&] {
    std::vector<std::pair<std::string, std::string>> sent;  // (session, read time)
    for (const auto& r : http.requests) {
      if (r.url.find("visitor_read_receipt") == std::string::npos) continue;
      std::string session = "<none>", readTime = "<none>";
      for (const auto& [name, value] : r.form) {
        if (name == "mainUniqueId") session = value;
        if (name == "readTime") readTime = value;
      }
      sent.emplace_back(session, readTime);
    }
    return sent;
  };
  using Sent = std::vector<std::pair<std::string, std::string>>;

  for (int i = 0; i < 500; ++i) {
    now += 1000;
    manager().sessionInfoReadWithMainUniqueId("m1");
  }
  manager().sessionInfoReadWithMainUniqueId("m2");
  // The first of the 500 calls goes out at once with 1,001,000. The other 499 wait behind it,
  // since no reply has been delivered yet. Session m2 has nothing in flight and is sent at once
  // with the clock's latest value, 1,500,000.
  EXPECT_EQ(receipts(), (Sent{{"m1", "1001000"}, {"m2", "1500000"}}));
  queue.drain();
  // Draining ends the first m1 receipt, which releases a single follow-up for all the waiting
  // calls, carrying 1,500,000.
  EXPECT_EQ(receipts(), (Sent{{"m1", "1001000"}, {"m2", "1500000"}, {"m1", "1500000"}}));
  // A further drain adds nothing: once the follow-up has gone, no request is left waiting for m1.
  queue.drain();
  EXPECT_EQ(receipts().size(), 3u);

  reply(0, "", "connection refused");
  manager().sessionInfoReadWithMainUniqueId("m1");
  queue.drain();
  now += 1000;
  manager().sessionInfoReadWithMainUniqueId("m1");
  // The failed receipt was the fourth. The fifth goes out at once and does not wait, which shows
  // that a failure ends the flight just as a success does.
  EXPECT_EQ(receipts().size(), 5u);
  EXPECT_EQ(receipts().back(), (std::pair<std::string, std::string>{"m1", "1501000"}));
  queue.drain();
  platform::setWallClockForTesting({});
}

// A receipt that waited for the one in flight goes out later than it was asked for: its read
// time is read when it goes, after its timestamp, and never earlier than the latest asked.
TEST_F(OnlineRequestManagerTest, CoalescedReceiptReadsNoEarlierThanItsTimestamp) {
  std::int64_t now = 1'000'000;
  platform::setWallClockForTesting([&now] { return now; });
  manager().sessionInfoReadWithMainUniqueId("m1");
  // The first receipt is still in flight, so these three merge into one; the last of them is asked
  // for at 1,001,200.
  for (int i = 0; i < 3; ++i) {
    now += 400;
    manager().sessionInfoReadWithMainUniqueId("m1");
  }
  now += 2'500;  // the first receipt's reply takes its time
  queue.drain();
  std::vector<std::pair<std::int64_t, std::int64_t>> sent;  // (timestamp, read time)
  for (const auto& r : http.requests) {
    if (r.url.find("visitor_read_receipt") == std::string::npos) continue;
    std::int64_t timestamp = -1, readTime = -1;
    for (const auto& [name, value] : r.form) {
      if (name == "timestamp") timestamp = std::stoll(value);
      if (name == "readTime") readTime = std::stoll(value);
    }
    sent.emplace_back(timestamp, readTime);
  }
  platform::setWallClockForTesting({});
  using Sent = std::vector<std::pair<std::int64_t, std::int64_t>>;
  // The clock stands at 1,000,000 + 3 × 400 + 2,500 = 1,003,700 when the reply arrives, and both
  // values are cut to the whole second, 1,003,000. Using the last asked time, 1,001,200, would
  // have put the read time before the timestamp.
  EXPECT_EQ(sent, (Sent{{1'000'000, 1'000'000}, {1'003'000, 1'003'000}}));
}

// A receipt whose end never comes (a lost reply) holds its session back only until it is
// stale; its late end then starts nothing.
TEST_F(OnlineRequestManagerTest, StaleReadReceiptNoLongerHoldsTheSessionBack) {
  std::vector<std::function<void()>> held;
  std::vector<std::int64_t> sent;
  // The sender keeps each completion in held and does not run it, so the test decides when, or
  // whether, a receipt ends.
  OnlineReadReceiptCoalescer receipts(
      [&](const std::string&, std::int64_t readTime, std::function<void()> done) {
        sent.push_back(readTime);
        held.push_back(std::move(done));
      });
  receipts.request("m1", 1);
  receipts.request("m1", 2);
  // At exactly kStaleAfter the receipt in flight still blocks, so request 3 waits like request 2.
  // One second later it counts as stale and request 4 goes out; 2 and 3 are not sent separately,
  // as 4 is the newer read time.
  queue.advance(OnlineReadReceiptCoalescer::kStaleAfter);
  receipts.request("m1", 3);
  EXPECT_EQ(sent, (std::vector<std::int64_t>{1}));
  queue.advance(std::chrono::seconds(1));
  receipts.request("m1", 4);
  EXPECT_EQ(sent, (std::vector<std::int64_t>{1, 4}));
  // By now receipt 4 is the one in flight, so the end of receipt 1 must not release a further
  // send.
  held[0]();  // the lost one's late end
  EXPECT_EQ(sent.size(), 2u);
  receipts.request("m1", 5);
  held[1]();
  EXPECT_EQ(sent, (std::vector<std::int64_t>{1, 4, 5}));
}

}  // namespace
}  // namespace ovra::testing
