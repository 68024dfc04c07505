// Signature checks of both REST APIs: a right signature passes, a wrong one, a stale
// timestamp and (messaging only) a reused nonce are refused.

#include <gtest/gtest.h>

#include "tests/support/devservice/DevserviceTestClient.h"

namespace devservice::test {
namespace {

// Sends requests that are signed rightly, or wrong in a single point, and checks which ones the
// messaging and the online API let through. The tables pair each expected verdict with a function
// that builds the parameters; it runs just before its request, so timestamps are current and no
// nonce is left over from another case. Fields outside the signature, such as those added here or
// visitorId, go in after signing. Messaging reports success as result 0, the online API as message
// "OK", and a refusal from either must come with a description.
httplib::Params loginFields(httplib::Params params) {
  params.emplace("deviceId", "sig-device");
  params.emplace("kickout", "false");
  return params;
}

TEST(DevserviceSignature, MessagingSignatureTable) {
  DevserviceTestClient c;
  const Credentials user = c.imUser(0);
  struct Case {
    const char* name;
    std::function<httplib::Params()> params;
    bool accepted;
  };
  const Case cases[] = {
      {"right", [&] { return c.signedMessaging(user); }, true},
      {"wrong signature",
       [&] {
         auto p = c.signedMessaging(user);
         // Replaced in place, because an emplace on the multimap would leave the right signature
         // there beside the wrong one.
         p.find("signature")->second = sha256Hex("other");
         return p;
       },
       false},
      {"wrong token",
       [&] {
         return c.signedMessaging({user.userId, "not-the-token"});
       },
       false},
      {"stale timestamp", [&] { return c.signedMessaging(user, nowSeconds() - 301); }, false},
      {"future timestamp", [&] { return c.signedMessaging(user, nowSeconds() + 301); }, false},
      {"missing nonce",
       [&] {
         auto p = c.signedMessaging(user);
         p.erase("nonce");
         return p;
       },
       false},
  };
  for (const auto& k : cases) {
    const auto reply = c.postForm(c.apiPath("user/login"), loginFields(k.params()));
    // Checks both directions at once: a right request that is refused fails just like a wrong one
    // that passes. A missing result reads as -1 and counts as a refusal.
    EXPECT_EQ(reply.value("result", -1) == 0, k.accepted) << k.name << ": " << reply.dump();
    if (!k.accepted) {
      EXPECT_FALSE(reply.value("description", "").empty()) << k.name;
    }
  }
}

TEST(DevserviceSignature, MessagingNonceCannotBeReused) {
  DevserviceTestClient c;
  // One set of parameters is sent twice unchanged. Its signature and timestamp were good the first
  // time, and the description checked at the end shows that the nonce was the reason for the
  // refusal.
  const auto params = loginFields(c.signedMessaging(c.imUser(0)));
  EXPECT_EQ(c.postForm(c.apiPath("user/login"), params).value("result", -1), 0);
  const auto again = c.postForm(c.apiPath("user/login"), params);
  EXPECT_NE(again.value("result", 0), 0);
  EXPECT_EQ(again.value("description", ""), "nonce already used");
}

TEST(DevserviceSignature, OnlineSignTable) {
  DevserviceTestClient c;
  const std::string visitorParam = "sig-visitor";
  struct Case {
    const char* name;
    std::function<httplib::Params()> params;
    bool accepted;
  };
  const Case cases[] = {
      {"right", [&] { return c.signedOnline(); }, true},
      {"wrong sign",
       [&] {
         auto p = c.signedOnline();
         p.find("sign")->second = md5Hex("x");
         return p;
       },
       false},
      {"stale", [&] { return c.signedOnline(std::to_string(nowSeconds() - 400)); }, false},
      {"wrong access id",
       [&] {
         auto p = c.signedOnline();
         p.find("accessId")->second = "other";
         return p;
       },
       false},
      {"missing sign",
       [&] {
         auto p = c.signedOnline();
         p.erase("sign");
         return p;
       },
       false},
  };
  for (const auto& k : cases) {
    auto params = k.params();
    params.emplace("visitorId", visitorParam);
    const auto reply = c.getJson("/api/app/setting", params);
    // A refusal has to show in the message, in a status other than 200 and in a description.
    EXPECT_EQ(reply.value("message", "") == "OK", k.accepted) << k.name << ": " << reply.dump();
    if (!k.accepted) {
      EXPECT_NE(reply.value("status", 200), 200) << k.name;
      EXPECT_FALSE(reply.value("description", "").empty()) << k.name;
    }
  }
}

TEST(DevserviceSignature, OnlineSignAcceptsMillisecondTimestamps) {
  DevserviceTestClient c;
  // Seconds times 1000: 1700000000 becomes 1700000000000. Read as seconds that would lie far in
  // the future, so passing means the unit was recognised.
  const std::string ms = std::to_string(nowSeconds() * 1000);
  auto params = c.signedOnline(ms);
  params.emplace("visitorId", "sig-visitor-ms");
  EXPECT_EQ(c.getJson("/api/app/chat_record/session_info", params).value("status", 0), 200);
  // Still in milliseconds but 400 seconds old, so the age must be checked after the unit has been
  // worked out.
  auto stale = c.signedOnline(std::to_string((nowSeconds() - 400) * 1000));
  stale.emplace("visitorId", "sig-visitor-ms");
  EXPECT_NE(c.getJson("/api/app/chat_record/session_info", stale).value("status", 200), 200);
}

TEST(DevserviceSignature, SignedUploadQueryIsChecked) {
  DevserviceTestClient c;
  c.visitor("sig-upload");
  httplib::MultipartFormDataItems items = {{"visitorId", "sig-upload", "", ""},
                                           {"image", "bytes", "20261215.jpg", "image/jpg"}};
  auto good = c.http().Post("/api/app/message/image" + c.onlineQuery(), items);
  ASSERT_TRUE(good);
  EXPECT_EQ(nlohmann::json::parse(good->body).value("status", 0), 200);
  // The same form as before with only the query's timestamp changed, so the verdict hangs on the
  // signed query, not on the uploaded parts.
  auto bad = c.http().Post(
      "/api/app/message/image" + c.onlineQuery(std::to_string(nowSeconds() - 1000)), items);
  ASSERT_TRUE(bad);
  EXPECT_NE(nlohmann::json::parse(bad->body).value("status", 200), 200);
}

}  // namespace
}  // namespace devservice::test
