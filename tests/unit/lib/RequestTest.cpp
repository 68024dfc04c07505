/*
 * Checks how request objects turn into HTTP requests and how replies travel back to their
 * callbacks. The fixture gives the shared configuration a known base URL and installs a manual
 * queue, since base URL, routing switch, settings and environment name are process-wide and read
 * while a request is built. Up to the last two tests, requests are built and inspected without
 * being sent. Those last two send through RecordingHttpClient, whose scripted replies wait on the
 * queue until drain() runs them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "OvraClientLib/Common/NetWork/Request/FileDownloadRequest.h"
#include "OvraClientLib/Common/NetWork/Request/ImageUploadRequest.h"
#include "OvraClientLib/Common/NetWork/Request/KoxGetOssTokenRequest.h"
#include "OvraClientLib/Common/NetWork/Request/KoxRequestConfig.h"
#include "OvraClientLib/Common/NetWork/Request/KoxSessionInfoReadRequest.h"
#include "OvraClientLib/Common/NetWork/Request/KoxUploadFileInfoRequest.h"
#include "OvraClientLib/Common/NetWork/Request/MessageHistoryRequest.h"
#include "OvraClientLib/Common/NetWork/Request/MessageSyncRequest.h"
#include "OvraClientLib/Common/NetWork/Request/TimeOutRequest.h"
#include "OvraClientLib/Common/NetWork/Request/UploadDeviceTokenRequest.h"
#include "OvraClientLib/Common/NetWork/Request/UserLoginRequest.h"
#include "OvraClientLib/Common/NetWork/Request/UserLogoutRequest.h"
#include "OvraClientLib/Common/NetWork/Request/getKoxServiceInfoRequest.h"
#include "OvraClientLib/Common/NetWork/Request/getUserInfoRequest.h"
#include "OvraClientLib/Common/NetWork/Request/logReportRequest.h"
#include "OvraClientLib/Common/NetWork/Request/sendKoxServiceMediaMsgRequest.h"
#include "OvraClientLib/Common/NetWork/Request/sendKoxServiceMsgRequest.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "RecordingHttpClient.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/ManualMainQueue.h"

namespace ovra {
namespace {

using platform::HttpBodyKind;
using platform::HttpMethod;
using platform::Json;

// A request of a given path and own base URL, for routing and URL tests.
class PathRequest : public KoxBaseRequest {
 public:
  // With an empty base the request has no address of its own and falls back to the shared one.
  PathRequest(std::string path, std::string base = "")
      : path_(std::move(path)), base_(std::move(base)) {}
  std::string requestUrl() const override { return path_; }
  std::string baseUrl() const override { return base_; }

 private:
  std::string path_;
  std::string base_;
};

// Brackets each test with resets, because the singletons it configures outlive the test object.
class RequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KoxRequestConfig::shared().resetForTesting();
    // Set after the reset, which would otherwise discard it.
    KoxRequestConfig::shared().setBaseUrl("http://api.test/api/sdk/v1");
    platform::HostConfig::resetForTesting();
  }
  void TearDown() override {
    KoxRequestConfig::shared().resetForTesting();
    platform::HostConfig::resetForTesting();
    // Tests here switch logging on and change the environment name; both would carry over into
    // later tests.
    KoxLibUtils::resetForTesting();
  }
  void setApiVersion2(bool on) {
    // The configuration takes a function to ask, not a value. The lambda captures the flag by
    // copy, so it stays valid after this method returns.
    KoxRequestConfig::shared().setApiVersion2Source([on] { return on; });
  }

  // Declared before useQueue_ because members are destroyed in reverse order: the installation is
  // undone while the queue still exists.
  platform::ManualMainQueue queue_;
  platform::ScopedMainQueue useQueue_{queue_};
};

TEST_F(RequestTest, RoutingWithApiVersion2OnAndOff) {
  struct Case {
    std::string path;
    std::string routedV2;
  };
  // With version 2 on, "user/" and "sdk/" paths go under account/, "visitor/" and "api/" paths
  // stay as they are, with or without a leading slash, and the rest go under im/. The slash in the
  // prefix matters: "userinfo/x" is not a "user/" path and becomes "im/userinfo/x". Query strings
  // are carried over unchanged.
  const Case cases[] = {
      {"user/get", "account/user/get"},
      {"user/login", "account/user/login"},
      {"userinfo/x", "im/userinfo/x"},
      {"visitor/appVisitorReady", "visitor/appVisitorReady"},
      {"api/app/chat_record/session_info", "api/app/chat_record/session_info"},
      {"/api/app/setting", "/api/app/setting"},
      {"sdk/log/report?reportTime=1&signature=s",
       "account/sdk/log/report?reportTime=1&signature=s"},
      {"file/commit?a=1", "im/file/commit?a=1"},
      {"device/update", "im/device/update"},
      {"message/history", "im/message/history"},
  };
  for (bool v2 : {false, true}) {
    setApiVersion2(v2);
    for (const auto& c : cases) {
      EXPECT_EQ(KoxBaseRequest::extendRequestUrl(c.path), v2 ? c.routedV2 : c.path)
          << c.path << " v2=" << v2;
    }
  }
}

TEST_F(RequestTest, RoutedPathQueryNeverReachesTheLog) {
  platform::LogCapture capture;
  KoxLibUtils::setLogEnable(true);
  setApiVersion2(true);
  KoxBaseRequest::extendRequestUrl("sdk/log/report?reportTime=1&signature=SECRETSIG");
  // Proves that the routed path was logged at all; without it, the check for the missing signature
  // would also pass on an empty log.
  EXPECT_TRUE(capture.contains("account/sdk/log/report"));
  EXPECT_FALSE(capture.contains("SECRETSIG"));
}

TEST_F(RequestTest, UrlBuilding) {
  struct Case {
    std::string path;
    std::string own;
    std::string url;
  };
  // A path without a leading slash is appended to the base with exactly one slash between them,
  // even if the base ends in one. A leading slash replaces the base's own path, so "/base"
  // disappears from the second address. A complete URL ignores the base, and an empty own base
  // means the shared one.
  const Case cases[] = {
      {"api/app/chat_record/session_info", "http://o.test/base",
       "http://o.test/base/api/app/chat_record/session_info"},
      {"/api/app/setting", "http://o.test/base", "http://o.test/api/app/setting"},
      {"user/login", "", "http://api.test/api/sdk/v1/user/login"},
      {"user/login", "http://o.test/base/", "http://o.test/base/user/login"},
      {"https://abs.test/x?y=1", "http://o.test", "https://abs.test/x?y=1"},
      {"file/commit?a=1&b=2", "", "http://api.test/api/sdk/v1/file/commit?a=1&b=2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathRequest(c.path, c.own).buildRequestUrl(), c.url) << c.path;
  }
  KoxRequestConfig::shared().setBaseUrl("");
  // With no base at all there is no result, instead of a relative address that could not be sent.
  EXPECT_FALSE(PathRequest("user/login").buildRequestUrl().has_value());
}

TEST_F(RequestTest, PerRequestBaseUrlWinsAndLeavesSharedConfigurationAlone) {
  PathRequest r("api/app/chat_record/session_info");
  r.setCustomBaseUrl("http://online.test/svc");
  EXPECT_EQ(r.buildRequestUrl(), "http://online.test/svc/api/app/chat_record/session_info");
  // The custom base belongs to this one request; written to the shared configuration, it would
  // redirect the others as well.
  EXPECT_EQ(KoxRequestConfig::shared().baseUrl(), "http://api.test/api/sdk/v1");
}

TEST_F(RequestTest, TestEnvironmentHeader) {
  platform::HostConfig::setSetting(KoxRequestConfig::kTestBaseUrlSetting, "http://test.env");
  struct Case {
    std::string env;
    std::string own;
    bool header;
  };
  // Two conditions must hold together: the environment name is "KTTestEnv" and the request's own
  // base equals the configured test address. Falling back to the shared base, as in the last case,
  // does not count.
  const Case cases[] = {{"KTTestEnv", "http://test.env", true},
                        {"KTTestEnv", "http://other", false},
                        {"Prod", "http://test.env", false},
                        {"KTTestEnv", "", false}};
  for (const auto& c : cases) {
    KoxLibUtils::setEnvConfig(c.env);
    const auto headers = PathRequest("x", c.own).requestHeaderFieldValueDictionary();
    if (c.header) {
      ASSERT_EQ(headers.size(), 1u);
      EXPECT_EQ(headers[0], (std::pair<std::string, std::string>{"X-Virtual-Env", "dev.app"}));
    } else {
      EXPECT_TRUE(headers.empty()) << c.env << " " << c.own;
    }
  }
  platform::HostConfig::clearSetting(KoxRequestConfig::kTestBaseUrlSetting);
  KoxLibUtils::setEnvConfig("KTTestEnv");
  // An absent setting and an empty own base must not be taken as a match, or ordinary requests
  // would get the header.
  EXPECT_TRUE(PathRequest("x", "").requestHeaderFieldValueDictionary().empty());
}

TEST_F(RequestTest, SessionInfoRequestsNeverCarryTheTestEnvironmentHeader) {
  platform::HostConfig::setSetting(KoxRequestConfig::kTestBaseUrlSetting, "http://test.env");
  KoxLibUtils::setEnvConfig("KTTestEnv");
  // Both values are tried because the type selects a different path and method for this request.
  for (std::uint64_t type : {0u, 1u}) {
    KoxSessionInfoReadRequest request(platform::Json::object(), type);
    // Base and environment meet both conditions that give PathRequest the header, so its absence
    // is a property of this request class.
    request.setCustomBaseUrl("http://test.env");
    const auto built = request.buildHttpRequest();
    ASSERT_TRUE(built.ok()) << type;
    EXPECT_TRUE(built->headers.empty()) << type;
  }
  platform::HostConfig::clearSetting(KoxRequestConfig::kTestBaseUrlSetting);
}

// One row of the request table. The request comes from a factory, so it is created inside the
// loop, with the fixture's configuration in place.
struct TableCase {
  const char* name;
  std::function<std::shared_ptr<KoxBaseRequest>()> make;
  std::string url;  // with API version 2 off
  HttpMethod method;
  HttpBodyKind body;
  // In milliseconds, to compare directly with timeout.count().
  long timeoutMs;
};

TEST_F(RequestTest, MessagingRequestTable) {
  // The two entries are what the later counts of 2 in query and form refer to.
  const Json dict{{"appId", "a1"}, {"userId", "u 1"}};
  const std::string b = "http://api.test/api/sdk/v1/";
  // KoxSessionInfoReadRequest changes with its second argument: 1 is a GET of session_info, while
  // 0 and 5 both POST to visitor_read_receipt. TimeOutRequest takes seconds, so 12.5 becomes 12500
  // ms.
  const TableCase cases[] = {
      {"login", [&] { return std::make_shared<UserLoginRequest>(dict); }, b + "user/login",
       HttpMethod::Post, HttpBodyKind::Form, 5000},
      {"logout", [&] { return std::make_shared<UserLogoutRequest>(dict); }, b + "user/logout",
       HttpMethod::Post, HttpBodyKind::Form, 60000},
      {"device", [&] { return std::make_shared<UploadDeviceTokenRequest>(dict); },
       b + "device/update", HttpMethod::Post, HttpBodyKind::Form, 60000},
      {"user/get", [&] { return std::make_shared<getUserInfoRequest>(dict); }, b + "user/get",
       HttpMethod::Get, HttpBodyKind::None, 5000},
      {"commit",
       [&] {
         auto r = std::make_shared<KoxUploadFileInfoRequest>(Json::array({{{"fileId", "F"}}}));
         // The array given to the constructor becomes the JSON body, while this string becomes the
         // URL's query. It has to be set before the request is built.
         r->parameter = "appId=a1&nonce=n";
         return r;
       },
       b + "file/commit?appId=a1&nonce=n", HttpMethod::Post, HttpBodyKind::Json, 60000},
      {"log report",
       [&] {
         auto r = std::make_shared<logReportRequest>(dict);
         // These two fields feed the URL and are separate from the dictionary, which goes into the
         // body.
         r->reportTime = "1700000000000";
         r->signature = "ab12";
         return r;
       },
       b + "sdk/log/report?reportTime=1700000000000&signature=ab12", HttpMethod::Post,
       HttpBodyKind::Json, 5000},
      {"unread count", [&] { return std::make_shared<KoxSessionInfoReadRequest>(dict, 1); },
       b + "api/app/chat_record/session_info", HttpMethod::Get, HttpBodyKind::None, 60000},
      {"read receipt type 0", [&] { return std::make_shared<KoxSessionInfoReadRequest>(dict, 0); },
       b + "api/app/chat_record/visitor_read_receipt", HttpMethod::Post, HttpBodyKind::Form, 60000},
      {"read receipt type 5", [&] { return std::make_shared<KoxSessionInfoReadRequest>(dict, 5); },
       b + "api/app/chat_record/visitor_read_receipt", HttpMethod::Post, HttpBodyKind::Form, 60000},
      {"download (time-out 0 becomes 60 s)",
       [&] { return std::make_shared<FileDownloadRequest>(dict); }, b + "file/download",
       HttpMethod::Get, HttpBodyKind::None, 60000},
      {"timeout request", [&] { return std::make_shared<TimeOutRequest>(12.5, "x/y"); }, b + "x/y",
       HttpMethod::Get, HttpBodyKind::None, 12500},
      {"oss token", [&] { return std::make_shared<KoxGetOssTokenRequest>(dict); },
       b + "auth/getOssToken", HttpMethod::Get, HttpBodyKind::None, 60000},
      {"history", [&] { return std::make_shared<MessageHistoryRequest>(dict); },
       b + "message/history", HttpMethod::Post, HttpBodyKind::Form, 60000},
      {"sync", [&] { return std::make_shared<MessageSyncRequest>(dict); }, b + "message/sync",
       HttpMethod::Post, HttpBodyKind::Form, 60000},
      {"image upload",
       [&] {
         auto r = std::make_shared<ImageUploadRequest>(dict);
         r->thumbfileData = "JPEG";
         return r;
       },
       b + "file/upload", HttpMethod::Post, HttpBodyKind::Multipart, 30000},
  };
  for (const auto& c : cases) {
    // The request object is gone after this statement, so the built request must hold everything
    // the checks below read.
    auto built = c.make()->buildHttpRequest();
    ASSERT_TRUE(built.ok()) << c.name;
    EXPECT_EQ(built->url, c.url) << c.name;
    EXPECT_EQ(built->method, c.method) << c.name;
    EXPECT_EQ(built->bodyKind, c.body) << c.name;
    EXPECT_EQ(built->timeout.count(), c.timeoutMs) << c.name;
    // A GET sends its parameters as query entries, two for dict. TimeOutRequest, recognised by its
    // path, was given no parameters and expects none.
    if (c.method == HttpMethod::Get) {
      EXPECT_EQ(built->query.size(), c.url.find("x/y") != std::string::npos ? 0u : 2u) << c.name;
    }
    // JSON and multipart bodies are kept in other members, so the form count does not apply to
    // them.
    if (c.body == HttpBodyKind::Form) {
      EXPECT_EQ(built->form.size(), 2u) << c.name;
    }
  }
}

TEST_F(RequestTest, RoutedTableWithApiVersion2) {
  setApiVersion2(true);
  const std::string b = "http://api.test/api/sdk/v1/";
  auto report = std::make_shared<logReportRequest>(Json::object());
  report->reportTime = "1";
  report->signature = "s";
  // The prefix goes before the path and leaves the generated query alone.
  EXPECT_EQ(report->buildRequestUrl(), b + "account/sdk/log/report?reportTime=1&signature=s");
  auto commit = std::make_shared<KoxUploadFileInfoRequest>(Json::array());
  commit->parameter = "q=1";
  EXPECT_EQ(commit->buildRequestUrl(), b + "im/file/commit?q=1");
  // Stays without prefix because its path begins with "api/", even with version 2 on.
  EXPECT_EQ(std::make_shared<KoxSessionInfoReadRequest>(Json::object(), 1)->buildRequestUrl(),
            b + "api/app/chat_record/session_info");
  EXPECT_EQ(std::make_shared<UserLoginRequest>(Json::object())->buildRequestUrl(),
            b + "account/user/login");
}

TEST_F(RequestTest, BodiesCarryTheParameters) {
  auto commit = std::make_shared<KoxUploadFileInfoRequest>(Json::array({{{"fileId", "F"}}}));
  // Compared after parsing, so the spacing of the body text does not matter.
  EXPECT_EQ(platform::parseJsonOptional(commit->buildHttpRequest()->json),
            Json::array({{{"fileId", "F"}}}));
  auto report = std::make_shared<logReportRequest>(Json{{"reportTime", "1"}});
  report->signature = "a b&c";
  // reportTime is empty because the URL uses the request's field, not the equally named dictionary
  // entry. The signature is percent-encoded: the space becomes %20 and the ampersand %26, since a
  // bare ampersand would start a new parameter.
  EXPECT_EQ(report->buildHttpRequest()->url,
            "http://api.test/api/sdk/v1/sdk/log/report?reportTime=&signature=a%20b%26c");
  auto login = std::make_shared<UserLoginRequest>(Json{{"kickout", "true"}, {"n", 5}});
  const auto form = login->buildHttpRequest()->form;
  // Form values are text, so the number 5 arrives as "5".
  EXPECT_EQ(form, (platform::HttpParams{{"kickout", "true"}, {"n", "5"}}));

  auto upload = std::make_shared<ImageUploadRequest>(Json{{"k", "v"}});
  upload->thumbfileData = "T";
  upload->originfileData = "O";
  const auto parts = upload->buildHttpRequest()->parts;
  // Ends the test on a wrong count, before the indexing below could run past the end. Plain
  // parameters come first, then the origin image, then the thumbnail, although the thumbnail was
  // set first.
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].name, "k");
  EXPECT_EQ(parts[1].name, "originImage");
  EXPECT_EQ(parts[2].name, "thumbnailImage");
  EXPECT_EQ(parts[2].contentType, "image/jpg");
  // Finding the prefix at position 0 means that the name starts with it. Just the start and the
  // ".jpg" ending are checked; the part between them is left open.
  EXPECT_EQ(parts[2].fileName.rfind("thumbnailImage-", 0), 0u);
  EXPECT_EQ(parts[2].fileName.substr(parts[2].fileName.size() - 4), ".jpg");
}

TEST_F(RequestTest, DevServiceRequestsUseTheirOwnEndpoint) {
  auto send = std::make_shared<sendKoxServiceMsgRequest>(Json{{"a", 1}});
  // There is no fallback: the shared base URL is set, yet the build fails until the service has
  // its own address.
  EXPECT_FALSE(send->buildHttpRequest().ok());
  platform::HostConfig::setSetting(KoxRequestConfig::kDevServiceUrlSetting, "http://dev.test");
  // Switched on to show that the path keeps its form: "api/chat/send" gets no prefix.
  setApiVersion2(true);
  // The same object that failed above now succeeds, so the address is looked up when building and
  // not when constructing.
  auto built = send->buildHttpRequest();
  ASSERT_TRUE(built.ok());
  EXPECT_EQ(built->url, "http://dev.test/api/chat/send");
  EXPECT_EQ(built->timeout.count(), 30000);
  EXPECT_EQ(built->bodyKind, HttpBodyKind::Json);
  EXPECT_EQ(platform::parseJsonOptional(built->json), (Json{{"a", 1}}));
  EXPECT_EQ(std::make_shared<getKoxServiceInfoRequest>(Json::object())->buildRequestUrl(),
            "http://dev.test/visitor/appVisitorReady");
  auto media = std::make_shared<sendKoxServiceMediaMsgRequest>(Json::object());
  // Media messages use a shorter time-out than the 30000 ms of the plain send.
  EXPECT_EQ(media->buildHttpRequest()->timeout.count(), 5000);
}

TEST_F(RequestTest, CompletionsRunOnceOnTheMainQueue) {
  testing::RecordingHttpClient http;
  platform::HttpResponse ok;
  ok.status = 200;
  ok.body = R"({"result":0})";
  platform::HttpResponse notJson;
  notJson.status = 200;
  notJson.body = "<html>";
  platform::HttpResponse serverError;
  serverError.status = 500;
  serverError.body = R"({"message":"boom"})";
  platform::HttpResponse transport;
  transport.error = "connection refused";
  // Replies are handed out in sending order, so outcome 0 belongs to ok, 1 to notJson, 2 to
  // serverError and 3 to transport.
  http.replies = {ok, notJson, serverError, transport};

  struct Outcome {
    int success = 0;
    int failure = 0;
    Json json;
    std::string error;
  };
  // Sized in advance because the callbacks keep references to the elements; growing the vector
  // later could leave them dangling.
  std::vector<Outcome> outcomes(4);
  for (auto& o : outcomes) {
    // This pointer goes away at the end of the loop body, before the queue runs, so a started
    // request must be kept alive by something else until its callback.
    auto r = std::make_shared<UserLoginRequest>(Json{{"a", "1"}});
    r->startWithCompletionBlockWithSuccess(
        [&o](const KoxBaseRequest& done) {
          ++o.success;
          o.json = done.responseJSONObject();
        },
        [&o](const KoxBaseRequest& done) {
          ++o.failure;
          o.json = done.responseJSONObject();
          o.error = done.errorDescription();
        });
    // A second send would take the next scripted reply and shift the outcomes; the count of 4
    // below would then be wrong.
    r->startWithCompletionBlockWithSuccess(nullptr, nullptr);  // started once only
  }
  EXPECT_EQ(http.requests.size(), 4u);
  EXPECT_EQ(outcomes[0].success + outcomes[0].failure, 0);  // nothing before the queue runs
  queue_.drain();
  EXPECT_EQ(outcomes[0].success, 1);
  EXPECT_EQ(outcomes[0].json, (Json{{"result", 0}}));
  // Status 200 is not enough: a body that does not parse as JSON counts as a failure for this
  // request.
  EXPECT_EQ(outcomes[1].failure, 1);
  EXPECT_EQ(outcomes[2].failure, 1);
  // The body of a failed reply is still parsed, so the failure callback can read the server's
  // message.
  EXPECT_EQ(outcomes[2].json, (Json{{"message", "boom"}}));
  EXPECT_EQ(outcomes[3].failure, 1);
  EXPECT_EQ(outcomes[3].error, "connection refused");
  // Success and failure exclude each other, and neither runs twice.
  for (const auto& o : outcomes) EXPECT_EQ(o.success + o.failure, 1);
}

TEST_F(RequestTest, RawRepliesAreNotParsedAndMissingBaseFails) {
  testing::RecordingHttpClient http;
  platform::HttpResponse bytes;
  bytes.status = 200;
  // The first byte is not valid UTF-8 text, let alone JSON, so success here shows that a download
  // skips parsing.
  bytes.body = std::string("\x89PNG", 4);
  http.replies = {bytes};
  std::string got;
  auto download = std::make_shared<FileDownloadRequest>(Json{{"fileId", "f"}});
  download->startWithCompletionBlockWithSuccess(
      [&](const KoxBaseRequest& done) { got = done.responseData(); }, nullptr);
  // The download was already handed to the client with its address, so removing the base affects
  // just the next request.
  KoxRequestConfig::shared().setBaseUrl("");
  bool failed = false;
  auto orphan = std::make_shared<UserLoginRequest>(Json::object());
  orphan->startWithCompletionBlockWithSuccess(nullptr,
                                              [&](const KoxBaseRequest&) { failed = true; });
  // Both results are read after draining, so the test does not depend on whether the missing-base
  // failure arrives at once or through the queue.
  queue_.drain();
  EXPECT_EQ(got, std::string("\x89PNG", 4));
  EXPECT_TRUE(failed);
  // Just the download reached the client; the request without a base failed before sending.
  EXPECT_EQ(http.requests.size(), 1u);
}

}  // namespace
}  // namespace ovra
