// Reply shapes of the customer-service REST API: envelope, token, settings, session,
// history paging, agent card, uploads, survey, session info, read receipt, downloads.

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "tests/support/devservice/DevserviceTestClient.h"

namespace devservice::test {
namespace {

// Calls the REST API as a visitor's client would and checks the replies, then follows the effects
// into later replies or the control API's records. The usual path is c.visitor for a token,
// openSession for a session, then uploads, history, survey or receipts tied to that visitor or
// session. signedFor adds the visitor and the call's own fields after signing, so they need no new
// sign; being a multimap, the parameters would carry a repeated key twice. Tests that count or
// list things name their visitor with a nonce, because the service's records outlive a test.
httplib::Params signedFor(DevserviceTestClient& c, const std::string& visitorId,
                          httplib::Params extra = {}) {
  auto params = c.signedOnline();
  params.emplace("visitorId", visitorId);
  params.insert(extra.begin(), extra.end());
  return params;
}

// The defaults are picked to fail: a missing status reads as 0 and a missing description as "x",
// although an empty description is what success requires. A reply that is not a JSON object makes
// value() throw, which also fails the test.
void expectEnvelopeOk(const nlohmann::json& reply) {
  EXPECT_EQ(reply.value("status", 0), 200) << reply.dump();
  EXPECT_EQ(reply.value("message", ""), "OK");
  EXPECT_TRUE(reply.contains("result"));
  EXPECT_EQ(reply.value("description", "x"), "");
}

// The sign travels in the query and the visitor in the form. Part is the form name the route
// expects for the file, and an empty fileType leaves that field out altogether.
nlohmann::json upload(DevserviceTestClient& c, const std::string& path, const std::string& visitor,
                      const std::string& part, const std::string& fileName,
                      const std::string& fileType) {
  httplib::MultipartFormDataItems items = {{"visitorId", visitor, "", ""},
                                           {part, "some bytes", fileName, "application/x"}};
  if (!fileType.empty()) {
    items.push_back({"fileType", fileType, "", ""});
  }
  auto res = c.http().Post(path + c.onlineQuery(), items);
  // No HTTP answer gives null and an unreadable body gives a discarded value. Neither is an
  // object, so value() on the result throws instead of passing for a success.
  return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
}

TEST(DevserviceOnlineRest, TokenSettingsAndVisitorReadyShapes) {
  DevserviceTestClient c;
  const auto token = c.getJson("/api/app/visitor/access_token", signedFor(c, "shape-v"));
  expectEnvelopeOk(token);
  for (const char* key : {"accountId", "appId", "userId", "accessToken", "endpointId"}) {
    EXPECT_FALSE(token["result"].value(key, "").empty()) << key;
  }
  EXPECT_EQ(token["result"]["appId"], c.appId());

  const auto settings = c.getJson("/api/app/setting", signedFor(c, "shape-v"));
  expectEnvelopeOk(settings);
  EXPECT_EQ(settings["result"]["appSettings"]["fileSize"], 52428800);
  EXPECT_EQ(settings["result"]["investigation"]["star"].size(), 5u);

  const std::string session = c.openSession("shape-v");
  EXPECT_FALSE(session.empty());
  EXPECT_EQ(c.openSession("shape-v"), session);  // still open: the same session
}

TEST(DevserviceOnlineRest, VisitorReadyRefusesUnknownVisitorAndBadBodySign) {
  DevserviceTestClient c;
  // No token was ever asked for under this name, so no session may open; openSession shows the
  // refusal as an empty string.
  EXPECT_TRUE(c.openSession("never-had-a-token").empty());
  c.visitor("body-sign");
  nlohmann::json body = {{"visitorId", "body-sign"}};
  // One timestamp for both query and body. The query stays rightly signed and only the body's sign
  // is replaced after the loop, so the refusal points at the body.
  const std::string ts = std::to_string(nowSeconds());
  for (const auto& [k, v] : c.signedOnline(ts)) {
    body[k] = v;
  }
  body["sign"] = md5Hex("tampered");
  const auto reply = c.postJson("/api/app/visitor/visitor_ready" + c.onlineQuery(ts), body);
  EXPECT_NE(reply.value("status", 200), 200);
}

TEST(DevserviceOnlineRest, HistoryPagesOldestFirstWithSecondOrMillisecondCursor) {
  DevserviceTestClient c;
  // A visitor of this run only: the shared stand-in keeps the history of earlier runs.
  const std::string visitor = "history-v-" + nonce();
  c.visitor(visitor);
  c.openSession(visitor);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(upload(c, "/api/app/message/image", visitor, "image", "p.jpg", "").value("status", 0),
              200);
  }
  // This cursor is in seconds and lies a little ahead, so that the three pictures just sent fall
  // before it.
  const auto all = c.getJson(
      "/api/app/chat_record/list",
      signedFor(c, visitor, {{"lastTime", std::to_string(nowSeconds() + 5)}, {"limit", "20"}}));
  expectEnvelopeOk(all);
  ASSERT_EQ(all["result"].size(), 3u);
  const auto t0 = std::stoll(all["result"][0]["createTime"].get<std::string>());
  const auto t2 = std::stoll(all["result"][2]["createTime"].get<std::string>());
  // The list runs from oldest to newest, and the times come as strings, so they are compared as
  // numbers.
  EXPECT_LT(t0, t2);
  EXPECT_EQ(all["result"][0]["messageType"], "2");
  EXPECT_EQ(all["result"][0]["senderType"], "2");

  // Takes the newest row's createTime as the cursor, this time in milliseconds. Rows 0 and 1 are
  // older, the cursor's own row is left out, and a limit of 1 must give row 1, the nearest one
  // before the cursor, not row 0, the oldest.
  const auto page = c.getJson(
      "/api/app/chat_record/list",
      signedFor(c, visitor, {{"lastTime", all["result"][2]["createTime"]}, {"limit", "1"}}));
  ASSERT_EQ(page["result"].size(), 1u);
  EXPECT_EQ(page["result"][0]["uniqueId"], all["result"][1]["uniqueId"]);
}

TEST(DevserviceOnlineRest, AFloodToOneVisitorLeavesAnotherVisitorsHistoryOnTheClock) {
  DevserviceTestClient c;
  // The flooded visitor gets a token, a messaging login and a session before the flood is asked
  // for.
  const std::string flooded = "flooded-v-" + nonce();
  c.login(c.visitor(flooded), "flooded-d");
  c.openSession(flooded);
  // Made in a few hundredths of a second, the flood's strictly increasing times run seconds
  // ahead of the clock.
  const auto flood =
      c.control("flood", {{"visitorId", flooded}, {"count", 5000}, {"rate", 100000}});
  ASSERT_EQ(flood.value("sent", 0), 5000);

  // A second visitor, set up only after the flood, whose single picture should carry the real
  // time.
  const std::string visitor = "after-flood-v-" + nonce();
  c.visitor(visitor);
  c.openSession(visitor);
  ASSERT_EQ(upload(c, "/api/app/message/image", visitor, "image", "p.jpg", "").value("status", 0),
            200);
  // The first page a chat screen asks for a moment later: before its clock's second.
  const auto page = c.getJson(
      "/api/app/chat_record/list",
      signedFor(c, visitor, {{"lastTime", std::to_string(nowSeconds() + 1)}, {"limit", "20"}}));
  expectEnvelopeOk(page);
  // Strictly increasing whole milliseconds for 5000 messages span at least 4999 ms. Had the
  // picture been stamped after the last of them, it would lie well past a cursor of now + 1 second
  // and this page would be empty.
  ASSERT_EQ(page["result"].size(), 1u) << "the picture sent after the other visitor's flood";
  EXPECT_EQ(page["result"][0]["messageType"], "2");
}

TEST(DevserviceOnlineRest, UploadsStoreFilesAndImageReplyCarriesFileKey) {
  DevserviceTestClient c;
  const std::string visitor = "upload-v-" + nonce();
  c.visitor(visitor);
  const auto image = upload(c, "/api/app/message/image", visitor, "image", "a.jpg", "");
  expectEnvelopeOk(image);
  const std::string fileKey = image["result"]["values"]["fileKey"];
  EXPECT_FALSE(fileKey.empty());
  expectEnvelopeOk(upload(c, "/api/app/message/voice", visitor, "voice", "a.wav", "wav"));
  // The video route takes its data in a part called "file", unlike image and voice, whose parts
  // bear the route's name.
  expectEnvelopeOk(upload(c, "/api/app/message/video", visitor, "file", "a.mp4", "mp4"));
  // The file name has no extension, so the type comes from the fileType field alone.
  expectEnvelopeOk(upload(c, "/api/app/message/file", visitor, "file", "20261215", "pdf"));
  // The same voice upload under another part name must be refused; the default of 200 makes a
  // reply without a status fail.
  EXPECT_NE(upload(c, "/api/app/message/voice", visitor, "wrongpart", "a.wav", "wav")
                .value("status", 200),
            200);

  // Fetches the picture back by the key from its upload reply, with signed parameters, and expects
  // the very bytes that were sent.
  auto params = c.signedOnline();
  params.emplace("fileKey", fileKey);
  params.emplace("fileName", "a.jpg");
  auto bytes = c.http().Get("/api/app/message/file", params, httplib::Headers{});
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->status, 200);
  EXPECT_EQ(bytes->body, "some bytes");
  int seen = 0;
  const auto got = c.received();
  for (const auto& u : got["uploads"]) {
    seen += u["visitorId"] == visitor ? 1 : 0;
  }
  // Image, voice, video and file make four; the refused voice upload must leave no record.
  EXPECT_EQ(seen, 4);
}

// How many downloads of key the service has recorded; every record names its route and key
// and whether the file was there, and nothing of the signature.
int downloadsOf(const nlohmann::json& received, const std::string& key) {
  int n = 0;
  for (const auto& d : received["fileDownloads"]) {
    EXPECT_FALSE(d.contains("sign") || d.contains("accessId") || d.contains("timestamp"))
        << d.dump();
    n += d.value("fileKey", "") == key;
  }
  return n;
}

TEST(DevserviceOnlineRest, DownloadRoutesServeFixtureMedia) {
  DevserviceTestClient c;
  // The records also hold downloads made earlier on the shared instance, so a count is taken first
  // and only the difference is checked.
  const nlohmann::json before = c.received();
  auto thumb = c.http().Get("/image/thumb?fileKey=fixture-jpeg&fileName=picture.jpg");
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->status, 200);
  EXPECT_EQ(thumb->body.substr(0, 3), "\xFF\xD8\xFF");
  // The leading bytes that tell the format, and where they stand. In an MP4 the four-byte box size
  // comes first, so "ftyp" starts at 4.
  struct Case {
    const char* key;
    const char* magic;
    std::size_t at;
  };
  for (const Case& k : {Case{"fixture-gif", "GIF89a", 0}, Case{"fixture-pdf", "%PDF-", 0},
                        Case{"fixture-video", "ftyp", 4}, Case{"fixture-voice", "#!AMR\n", 0},
                        Case{"fixture-voice-mp4", "ftyp", 4}}) {
    auto params = c.signedOnline();
    params.emplace("fileKey", k.key);
    params.emplace("fileName", "x");
    params.emplace("provider", "");
    params.emplace("isDownload", "false");
    auto res = c.http().Get("/bot_media", params, httplib::Headers{});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << k.key;
    EXPECT_EQ(res->body.substr(k.at, std::string(k.magic).size()), k.magic) << k.key;
  }
  // Without the signing fields this route refuses, while /image/thumb above answered a request
  // that had none.
  auto unsigned_ = c.http().Get("/api/app/message/file?fileKey=fixture-pdf&fileName=x");
  ASSERT_TRUE(unsigned_);
  EXPECT_NE(unsigned_->status, 200);
  auto missing = c.http().Get("/image/thumb?fileKey=no-such-download&fileName=x.jpg");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  // Each download served is recorded once; the refused unsigned one is not.
  const nlohmann::json after = c.received();
  for (const char* key : {"fixture-jpeg", "fixture-gif", "fixture-pdf", "fixture-video",
                          "fixture-voice", "fixture-voice-mp4", "no-such-download"}) {
    // fixture-pdf was asked for twice, but the unsigned request was refused, so it counts 1. The
    // key that does not exist counts 1 as well: its 404 is recorded with found set to false.
    EXPECT_EQ(downloadsOf(after, key) - downloadsOf(before, key), 1) << key;
  }
  // The missing key was the last download asked for, so its record must be the last in the list.
  const nlohmann::json& last = after["fileDownloads"].back();
  EXPECT_EQ(last.value("path", ""), "/image/thumb");
  EXPECT_EQ(last.value("found", true), false);
}

TEST(DevserviceOnlineRest, ClientInfoAndSurveyCalls) {
  DevserviceTestClient c;
  const std::string visitor = "survey-v-" + nonce();
  c.visitor(visitor);
  const std::string session = c.openSession(visitor);
  const auto info = c.getJson("/api/app/client_info",
                              signedFor(c, visitor, {{"sender", "agent-01"}, {"senderType", "1"}}));
  expectEnvelopeOk(info);
  EXPECT_FALSE(info["result"].value("nickName", "").empty());
  EXPECT_FALSE(info["result"].value("avatar", "").empty());

  const auto url = c.getJson("/api/app/chat_interact/getInvestigationUrl",
                             signedFor(c, visitor, {{"mainUniqueId", session}}));
  const std::string page = url["result"]["investigationUrl"];
  EXPECT_NE(page.find('?'), std::string::npos);
  // The survey address comes back absolute, while the HTTP client wants a path. The service's base
  // address is cut off by length, which holds only as long as the address begins with it.
  auto html = c.http().Get(page.substr(c.run()["onlineUrl"].get<std::string>().size()));
  ASSERT_TRUE(html);
  EXPECT_EQ(html->status, 200);
  EXPECT_NE(html->body.find("<form"), std::string::npos);

  const auto cfg =
      c.getJson("/api/app/chat_record/investigation", signedFor(c, visitor, {{"startTime", "1"}}));
  expectEnvelopeOk(cfg);
  EXPECT_EQ(cfg["result"]["options"].size(), 5u);
  // The request named only the visitor; the service found the open session by itself.
  EXPECT_EQ(cfg["result"]["mainUniqueId"], session);

  // Signs afresh on each call, with one timestamp for query and body. The survey sent is otherwise
  // the same, so the second call is a true repeat.
  auto submit = [&] {
    const std::string ts = std::to_string(nowSeconds());
    nlohmann::json body = {{"visitorId", visitor},
                           {"mainUniqueId", session},
                           {"uniqueId", "u-1"},
                           {"remark", ""},
                           {"options", {{{"name", "满意度"}, {"star", 5}, {"label", "态度好"}}}}};
    std::string query = c.onlineQuery(ts) + "&visitorId=" + visitor;
    for (const auto& [k, v] : c.signedOnline(ts)) {
      body[k] = v;
    }
    return c.postJson("/api/app/chat_interact/investigation" + query, body);
  };
  const auto first = submit();
  expectEnvelopeOk(first);
  // The outcome is in the result's code: 0 for a survey taken, 1 with a message for one already
  // given.
  EXPECT_EQ(first["result"]["code"], 0);
  const auto second = submit();
  EXPECT_EQ(second["result"]["code"], 1);
  EXPECT_FALSE(second["result"].value("msg", "").empty());

  const auto state =
      c.getJson("/api/app/chat_record/getChatInfo",
                signedFor(c, visitor, {{"mainUniqueId", session}, {"uniqueId", "u-1"}}));
  expectEnvelopeOk(state);
  EXPECT_EQ(state["result"]["alreadyInvestigation"], "1");
}

TEST(DevserviceOnlineRest, SessionInfoCountsUnreadUntilReadReceipt) {
  DevserviceTestClient c;
  const std::string visitor = "unread-v-" + nonce();
  c.visitor(visitor);
  const std::string session = c.openSession(visitor);
  // An agent's message while the visitor reads nothing: this is the one unread message counted
  // below.
  c.control("push", {{"visitorId", visitor},
                     {"payload",
                      {{"event", "chatMessage"},
                       {"senderType", "1"},
                       {"sender", "agent-01"},
                       {"messageType", 1},
                       {"content", "未读消息"}}}});
  const auto ms = std::to_string(nowSeconds() * 1000);
  // This one signed query serves all three session_info calls: unlike messaging logins, online
  // requests carry no nonce that would be used up.
  auto query = c.signedOnline(ms);
  query.emplace("visitorId", visitor);
  query.emplace("mainUniqueId", session);
  // Asks the same route bare and under the messaging API's base path, whose last character is
  // dropped because the route brings its own slash. Both rounds expect 1, so looking at the
  // session must not mark anything as read.
  for (const std::string& prefix :
       {std::string(), c.apiPath("").substr(0, c.apiPath("").size() - 1)}) {
    const auto info = c.getJson(prefix + "/api/app/chat_record/session_info", query);
    expectEnvelopeOk(info);
    EXPECT_EQ(info["result"]["unreadCount"], 1) << prefix;
    const auto last =
        nlohmann::json::parse(info["result"]["lastMessage"]["content"].get<std::string>());
    EXPECT_EQ(last["type"], 1);
    EXPECT_EQ(last["text"], "未读消息");
  }
  auto receipt = c.signedOnline(ms);
  // The clock is read in whole seconds, so the message may be later than that value: pushed at
  // 10.7 s, it lies after 10000 but before 11000. The added second makes the receipt cover it.
  receipt.emplace("readTime", std::to_string(nowSeconds() * 1000 + 1000));
  receipt.emplace("mainUniqueId", session);
  expectEnvelopeOk(c.postForm("/api/app/chat_record/visitor_read_receipt", receipt));
  EXPECT_EQ(c.getJson("/api/app/chat_record/session_info", query)["result"]["unreadCount"], 0);
}

TEST(DevserviceOnlineRest, HeldReadReceiptsRecordWhetherAnotherWasInHand) {
  DevserviceTestClient c;
  const std::string visitor = "held-receipts-v-" + nonce();
  c.visitor(visitor);
  const std::string session = c.openSession(visitor);
  // With -1 the receipts stay unanswered until the call with 0 further down lets them go.
  c.control("hold-receipts", {{"visitorId", visitor}, {"ms", -1}});
  // Runs on threads of its own, so each call builds its own client instead of sharing c. It
  // returns only when the receipt has been answered.
  auto send = [&](std::int64_t readTime) {
    DevserviceTestClient client;
    auto receipt = client.signedOnline();
    receipt.emplace("readTime", std::to_string(readTime));
    receipt.emplace("mainUniqueId", session);
    expectEnvelopeOk(client.postForm("/api/app/chat_record/visitor_read_receipt", receipt));
  };
  auto held = [&](const nlohmann::json& received) {
    return received["faults"]["readReceiptsInHand"].value(session, 0);
  };
  // waitForReceived may also come back without the condition met, so the count is checked again on
  // what it returned.
  auto inHand = [&](int n) {
    return held(c.waitForReceived([&](const nlohmann::json& r) { return held(r) == n; })) == n;
  };
  // The second comes while the first is held; the third once both are answered.
  std::thread first([&] { send(1000); });
  // Kept in a variable instead of asserted: an ASSERT returns from the test, and destroying a
  // thread not yet joined ends the whole process. The check therefore waits until both are joined.
  const bool firstHeld = inHand(1);
  std::thread second([&] { send(2000); });
  const bool bothHeld = firstHeld && inHand(2);
  // Must come before the joins, since each thread is blocked in its request until its receipt is
  // let go.
  c.control("hold-receipts", {{"visitorId", visitor}, {"ms", 0}});
  first.join();
  second.join();
  ASSERT_TRUE(bothHeld) << "the stand-in did not hold the receipts";
  send(3000);
  std::map<std::int64_t, int> overlapping;
  const nlohmann::json received = c.received();
  for (const auto& r : received["readReceipts"]) {
    if (r.value("mainUniqueId", "") == session) overlapping[r["readTime"]] = r["overlapping"];
  }
  // Overlapping is the number of receipts already in hand when one arrived: none for 1000, one for
  // 2000, and none for 3000, which was sent after both were answered.
  EXPECT_EQ(overlapping, (std::map<std::int64_t, int>{{1000, 0}, {2000, 1}, {3000, 0}}));
  EXPECT_EQ(held(received), 0);
}

}  // namespace
}  // namespace devservice::test
