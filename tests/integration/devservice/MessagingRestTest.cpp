// Reply shapes of the messaging REST API, on plain and version-2 routed paths.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/devservice/DevserviceTestClient.h"

namespace devservice::test {
namespace {

TEST(DevserviceMessagingRest, LoginReplyNamesTopicsAndBrokerAccount) {
  DevserviceTestClient c;
  // Both spellings of the path go through the same checks, so a difference between the two routes
  // shows up here.
  for (const char* path : {"user/login", "account/user/login"}) {
    auto params = c.signedMessaging(c.imUser(1));
    params.emplace("deviceId", std::string("shape-") + path);
    params.emplace("kickout", "false");
    const auto reply = c.postForm(c.apiPath(path), params);
    ASSERT_EQ(reply.value("result", -1), 0) << path << reply.dump();
    const auto& data = reply["data"];
    EXPECT_EQ(data["pubTopics"].size(), 4u);
    EXPECT_EQ(data["pubTopics"][0], "gateway/0");
    // Exactly one topic is required before its first entry is read further down.
    ASSERT_EQ(data["subTopics"].size(), 1u);
    const auto& mqtt = data["mqtt"];
    // The topic is derived from the broker account: a username of "abc" means subscribing to
    // "user/abc".
    EXPECT_EQ(data["subTopics"][0], "user/" + mqtt["username"].get<std::string>());
    EXPECT_FALSE(mqtt["password"].get<std::string>().empty());
    EXPECT_EQ(mqtt["clientEndPoint"], c.run()["broker"]["host"]);
    EXPECT_FALSE(mqtt["clientId"].get<std::string>().empty());
  }
}

TEST(DevserviceMessagingRest, SameUserOnTwoDevicesSharesAccountWithDistinctClientIds) {
  DevserviceTestClient c;
  const auto v = c.visitor("two-devices");
  const auto a = c.login(v, "device-a", false);
  const auto b = c.login(v, "device-b", false);
  // Uses the same device name as the first login, so a different username can only be due to the
  // different user.
  const auto other = c.login(c.visitor("two-devices-other"), "device-a", false);
  ASSERT_EQ(a.value("result", -1), 0);
  ASSERT_EQ(b.value("result", -1), 0);
  EXPECT_EQ(a["data"]["mqtt"]["username"], b["data"]["mqtt"]["username"]);
  EXPECT_NE(a["data"]["mqtt"]["clientId"], b["data"]["mqtt"]["clientId"]);
  EXPECT_NE(a["data"]["mqtt"]["username"], other["data"]["mqtt"]["username"]);
  // A repeated login from the same device must get its old client id back, so the id depends on
  // user and device and not on the login.
  EXPECT_EQ(a["data"]["mqtt"]["clientId"],
            c.login(v, "device-a", false)["data"]["mqtt"]["clientId"]);
}

TEST(DevserviceMessagingRest, UnknownUserIsRefused) {
  DevserviceTestClient c;
  const auto reply = c.login({"nobody", "token"}, "d");
  // Success is 0 and so is the default, which means that a reply without "result" fails this
  // check.
  EXPECT_NE(reply.value("result", 0), 0);
  EXPECT_FALSE(reply.value("description", "").empty());
}

TEST(DevserviceMessagingRest, LogoutAndDeviceUpdateAnswerResultZero) {
  DevserviceTestClient c;
  const auto user = c.imUser(0);
  auto device = c.signedMessaging(user);
  device.emplace("deviceId", "du");
  device.emplace("osVerison", "12");
  device.emplace("deviceToken", "a1b2c3d4e5f60718293a4b5c6d7e8f90");
  EXPECT_EQ(c.postForm(c.apiPath("im/device/update"), device).value("result", -1), 0);
  auto logout = c.signedMessaging(user);
  logout.emplace("deviceId", "du");
  logout.emplace("isReceivePush", "0");
  EXPECT_EQ(c.postForm(c.apiPath("account/user/logout"), logout).value("result", -1), 0);
  // Here the signed parameters are sent alone, which shows that logout also works without a device
  // id.
  EXPECT_EQ(c.postForm(c.apiPath("user/logout"), c.signedMessaging(user)).value("result", -1), 0);
}

TEST(DevserviceMessagingRest, UserGetReturnsProfileFields) {
  DevserviceTestClient c;
  auto params = c.signedMessaging(c.imUser(0));
  params.emplace("contactUserId", c.run()["im"]["endpointId"].get<std::string>());
  params.emplace("deviceId", "ug");
  const auto reply = c.getJson(c.apiPath("account/user/get"), params);
  ASSERT_EQ(reply.value("result", -1), 0) << reply.dump();
  for (const char* key : {"id", "name", "auth", "avatar", "description", "userId"}) {
    EXPECT_TRUE(reply["data"].contains(key)) << key;
  }
  auto unknown = c.signedMessaging(c.imUser(0));
  unknown.emplace("contactUserId", "nobody-here");
  EXPECT_NE(c.getJson(c.apiPath("user/get"), unknown).value("result", 0), 0);
}

TEST(DevserviceMessagingRest, FileCommitAnswersOneItemPerEntryAndDownloadServesBytes) {
  DevserviceTestClient c;
  const auto user = c.imUser(0);
  // Both entries carry the same messageUuid but different file ids, so the two items expected
  // below show that the reply goes by entry and not by message.
  const nlohmann::json entries = {{{"messageUuid", "U1"},
                                   {"fileId", "F00000000000000000000000000000001"},
                                   {"name", "a.jpeg"},
                                   {"size", "10"},
                                   {"type", "img"},
                                   {"path", "20261215/img"},
                                   {"hash", md5Hex("x")}},
                                  {{"messageUuid", "U1"},
                                   {"fileId", "F00000000000000000000000000000002"},
                                   {"name", "b.jpeg"},
                                   {"size", "5"},
                                   {"type", "img"},
                                   {"path", "20261215/img"},
                                   {"hash", md5Hex("y")}}};
  std::string query;
  for (const auto& [k, v] : c.signedMessaging(user)) {
    // The first pair gets "?" and the later ones "&", as in "?a=1&b=2". Values are added without
    // escaping, so they must already be fit for a URL.
    query += (query.empty() ? "?" : "&") + k + "=" + v;
  }
  const auto reply = c.postJson(c.apiPath("im/file/commit") + query + "&deviceId=fc", entries);
  ASSERT_EQ(reply.value("result", -1), 0) << reply.dump();
  EXPECT_EQ(reply["data"].size(), 2u);

  auto download = c.signedMessaging(user);
  download.emplace("fileId", "F00000000000000000000000000000001");
  download.emplace("deviceId", "fc");
  auto bytes = c.http().Get(c.apiPath("file/download"), download, httplib::Headers{});
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->status, 200);
  EXPECT_EQ(bytes->body.substr(0, 2), "\xFF\xD8");
  // The same signed URL may be fetched again.
  EXPECT_EQ(c.http().Get(c.apiPath("file/download"), download, httplib::Headers{})->status, 200);
  // The entry is overwritten in place because the parameters are a multimap, where another emplace
  // would add a second signature beside the valid one.
  download.find("signature")->second = sha256Hex("bad");
  EXPECT_NE(c.http().Get(c.apiPath("file/download"), download, httplib::Headers{})->status, 200);
}

// The two halves of a report: the query, which carries the signature, is appended to the path, and
// the body is posted as JSON.
struct LogReport {
  std::string query;
  nlohmann::json body;
};

LogReport logReport(DevserviceTestClient& c, const std::string& log) {
  // Appending three zeros turns seconds into a millisecond figure: 1700000000 becomes
  // "1700000000000".
  const std::string reportTime = std::to_string(nowSeconds()) + "000";
  const std::string suffix = c.run()["logReportSuffix"];
  // The signature is the SHA-256 of the report time followed directly by the run's suffix. The
  // same time string also goes into the body, so it is computed once.
  return {"?reportTime=" + reportTime + "&signature=" + sha256Hex(reportTime + suffix),
          {{"appId", c.appId()},
           {"userId", "user1"},
           {"name", "调用连接方法"},
           {"os", "iOS"},
           {"osVersion", "12"},
           {"sdkVersion", "1.5.8"},
           {"reportTime", reportTime},
           {"log", log},
           {"deviceId", "lr"},
           {"deviceType", "Simulator"}}};
}

// Keeps a stand-in started while alive out of the run's log audit (OVRA_LOG_DIR).
class OutsideLogAudit {
 public:
  OutsideLogAudit() {
    // The value is copied into a string because the pointer from getenv may no longer be valid
    // after unsetenv.
    if (const char* dir = std::getenv("OVRA_LOG_DIR")) previous_ = dir;
    ::unsetenv("OVRA_LOG_DIR");
  }
  ~OutsideLogAudit() {
    // A variable that was unset or empty leaves previous_ empty and is not set again.
    if (!previous_.empty()) ::setenv("OVRA_LOG_DIR", previous_.c_str(), 1);
  }

 private:
  std::string previous_;
};

// Leaks are sent to a private instance: the shared one must count only the clients' reports,
// and the run's log audit must not take these planted leaks for the clients'.
TEST(DevserviceMessagingRest, LogReportChecksSignatureAndCountsLeakedSecrets) {
  // Must be declared before the service: the variable is then gone when the service starts, and is
  // restored after the service has been destroyed.
  OutsideLogAudit planted;
  PrivateDevservice service("logreport");
  ASSERT_TRUE(service.started());
  DevserviceTestClient c(service.runFile());
  const auto clean = logReport(c, R"({"userId":"user1","kickout":"true"})");
  // The count is read before the first report, so the checks below measure the change and don't
  // assume a start at zero.
  const int before = c.received()["logReportViolations"];
  EXPECT_EQ(
      c.postJson(c.apiPath("account/sdk/log/report") + clean.query, clean.body).value("result", -1),
      0);
  EXPECT_EQ(c.received()["logReportViolations"].get<int>(), before);

  // This one plants a real access token in free text, where no key name marks it.
  const auto leak = logReport(c, "token " + c.imUser(0).accessToken);
  EXPECT_EQ(c.postJson(c.apiPath("sdk/log/report") + leak.query, leak.body).value("result", -1), 0);
  // The password is made up and matches no real credential, so the key name is what gives this
  // report away. Like the other leak, it is still answered with result 0.
  const auto keyed = logReport(c, R"({"mqtt":{"password":"whatever-it-is"}})");
  EXPECT_EQ(c.postJson(c.apiPath("sdk/log/report") + keyed.query, keyed.body).value("result", -1),
            0);
  const auto after = c.received();
  // A lower bound, since one report may count as more than one violation.
  EXPECT_GE(after["logReportViolations"].get<int>(), before + 2);
  // Searches the whole record as text, so the token must not be repeated anywhere in what the
  // service hands out.
  EXPECT_EQ(after.dump().find(c.imUser(0).accessToken), std::string::npos);

  auto bad = logReport(c, "x");
  // Cuts the query just before the signature and adds a well-formed hash of something else, so the
  // report time stays intact and only the signature is wrong.
  bad.query = bad.query.substr(0, bad.query.find("&signature=")) + "&signature=" + sha256Hex("z");
  EXPECT_NE(c.postJson(c.apiPath("sdk/log/report") + bad.query, bad.body).value("result", 0), 0);
}

}  // namespace
}  // namespace devservice::test
