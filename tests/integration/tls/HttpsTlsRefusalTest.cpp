// HTTPS with certificates that must be refused: CurlHttpClient on its own and the messaging
// client's login against an https service URL. A refused handshake sends no request, and an
// https request never goes on in clear.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "OvraClientLib/Src/KoxClient.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/CurlHttpClient.h"
#include "tests/integration/tls/TlsTestSupport.h"
#include "tests/support/client/ClientStateRecorder.h"

namespace ovra::tlstest {
namespace {

using namespace std::chrono_literals;
using platform::CurlHttpClient;
using platform::HttpBodyKind;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResponse;

// Local TLS servers with good and faulty certificates stand on one side, the HTTP client or the
// messaging client on the other, and the tests check both ends. The client must report an error,
// and the server's counters or the recorded raw bytes must show that no request got through.
// Marker texts go into the form, the query and the access token and are then searched for in
// errors, logs or recorded bytes. Cases with a good certificate serve as controls: they show that
// the refusals come from the certificate and not from a server that cannot be reached.
const std::string kSecretForm = "signature-must-not-leak";

// An HTTPS server on a free loopback port that counts what reaches its handlers. Every POST
// gets `reply` (JSON) or, when redirectTo is set, a 307 to it.
class CountingHttpsServer {
 public:
  CountingHttpsServer(const CertFiles& files, std::string reply, std::string redirectTo = {})
      : server_(files.crt.c_str(), files.key.c_str()) {
    server_.Post(".*",
                 [this, reply, redirectTo](const httplib::Request& req, httplib::Response& res) {
                   ++requests_;
                   if (req.path.find("user/login") != std::string::npos) ++logins_;
                   if (!redirectTo.empty()) {
                     res.status = 307;
                     res.set_header("Location", redirectTo);
                     // Returns before the reply is set, so a redirecting server can be given an
                     // empty one.
                     return;
                   }
                   res.set_content(reply, "application/json");
                 });
    // Binding happens in the constructor, so port() is valid as soon as the object exists; just
    // the accept loop runs on the thread.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~CountingHttpsServer() {
    // Has to come before the join, as the thread ends only when the accept loop does.
    server_.stop();
    thread_.join();
  }
  // The handler and the thread hold this object's address, so it must not be copied.
  CountingHttpsServer(const CountingHttpsServer&) = delete;
  CountingHttpsServer& operator=(const CountingHttpsServer&) = delete;

  int port() const { return port_; }
  int requests() const { return requests_; }
  int logins() const { return logins_; }

 private:
  httplib::SSLServer server_;
  std::thread thread_;
  int port_ = 0;
  // Atomic, because the server's threads count while the test's thread reads.
  std::atomic<int> requests_{0};
  std::atomic<int> logins_{0};
};

class HttpsTlsRefusalTest : public nettest::RealMainQueueTest {
 protected:
  // The clean-up sits in the destructor, so it runs after TearDown, including that of a derived
  // fixture. The error code overload keeps a failed removal from throwing out of a destructor.
  ~HttpsTlsRefusalTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  CertFiles certs(ServerCert c) { return makeCertFiles(dir_, c); }

  // Sends one form POST with a client of its own, so no connection or trust setting carries over
  // from an earlier call.
  HttpResponse post(const std::string& ca, const std::string& url) {
    CurlHttpClient client;
    client.setCaFile(ca);
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = url;
    r.bodyKind = HttpBodyKind::Form;
    r.form = {{"signature", kSecretForm}};
    r.timeout = 10s;
    int calls = 0;
    HttpResponse reply;
    client.send(r, [&](const HttpResponse& got) {
      ++calls;
      reply = got;
    });
    // Waits longer than the request's own 10 seconds, so a request that times out still delivers
    // its reply here.
    EXPECT_TRUE(waitFor([&] { return calls > 0; }, 20s));
    // Gives a second callback the time to show up; the check below demands exactly one.
    settle(50ms);
    EXPECT_EQ(calls, 1);
    return reply;
  }

  std::string dir_ = nettest::freshDir("tls-https");
};

TEST_F(HttpsTlsRefusalTest, FaultyCertificatesAreRefusedBeforeAnyRequestIsRead) {
  struct Case {
    ServerCert cert;
    const char* host;
    bool ok;
  };
  // Each certificate is tried by address and by name, since TLS clients match these against
  // different entries of a certificate.
  const std::vector<Case> cases = {
      {ServerCert::Good, "127.0.0.1", true},       {ServerCert::Good, "localhost", true},
      {ServerCert::Expired, "127.0.0.1", false},   {ServerCert::Expired, "localhost", false},
      {ServerCert::WrongHost, "127.0.0.1", false}, {ServerCert::WrongHost, "localhost", false},
      {ServerCert::OtherCa, "127.0.0.1", false},   {ServerCert::OtherCa, "localhost", false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(std::string(certName(tc.cert)) + " via " + tc.host);
    const CertFiles files = certs(tc.cert);
    CountingHttpsServer server(files, R"({"result":0})");
    // Starts before the request, so that what the client logs about the refusal is searched as
    // well.
    platform::LogCapture capture;
    const HttpResponse reply =
        post(files.ca, "https://" + std::string(tc.host) + ":" + std::to_string(server.port()) +
                           "/api/sdk/v1/user/login?token=query-must-not-leak");
    EXPECT_EQ(reply.ok(), tc.ok) << reply.error;
    // The server's own count is the proof: an error at the client alone would not show that the
    // request was held back.
    EXPECT_EQ(server.requests(), tc.ok ? 1 : 0);
    if (tc.ok) continue;
    // Status 0 stands for no HTTP response at all, as against a refusal by the service.
    EXPECT_EQ(reply.status, 0);
    EXPECT_FALSE(reply.error.empty());
    EXPECT_EQ(reply.error.find("query-must-not-leak"), std::string::npos) << reply.error;
    EXPECT_FALSE(capture.contains("query-must-not-leak"));
    EXPECT_FALSE(capture.contains(kSecretForm));
  }
}

TEST_F(HttpsTlsRefusalTest, HttpsUrlToAPlaintextServerSendsOnlyAHandshake) {
  // A peer that answers in clear with a well-formed success of 12 body bytes. The client must not
  // take it for a reply to an https request.
  RecordingPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n{\"result\":0}");
  const HttpResponse reply =
      post(certs(ServerCert::Good).ca,
           "https://127.0.0.1:" + std::to_string(peer.port()) + "/api/sdk/v1/user/login");
  EXPECT_FALSE(reply.ok());
  EXPECT_EQ(reply.status, 0);
  const auto connections = peer.connections();
  // Without a connection the loop below would check nothing and pass.
  ASSERT_FALSE(connections.empty());
  for (const std::string& bytes : connections) {
    EXPECT_TRUE(startsWithTlsHandshake(bytes));
    // The form value, the method and part of the path stand for the body and the head of the
    // request; none may appear in the bytes sent.
    for (const std::string& clear : {kSecretForm, std::string("POST"), std::string("login")}) {
      EXPECT_EQ(bytes.find(clear), std::string::npos) << clear;
    }
  }
}

TEST_F(HttpsTlsRefusalTest, HttpsRequestIsNotRedirectedToPlainHttp) {
  RecordingPeer plain("HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n{\"result\":0}");
  const std::string target = "http://127.0.0.1:" + std::to_string(plain.port()) + "/echo";
  const CertFiles files = certs(ServerCert::Good);
  CountingHttpsServer server(files, "", target);
  const HttpResponse reply =
      post(files.ca, "https://127.0.0.1:" + std::to_string(server.port()) + "/user/login");
  // The first request did arrive, so the failure lies in the redirect and not in the connection to
  // this server.
  EXPECT_EQ(server.requests(), 1);
  EXPECT_FALSE(reply.ok());
  // A 307 repeats the POST body: following it would send the form in clear.
  EXPECT_TRUE(plain.connections().empty());
}

// The control for the test above: the same 307 is followed when its target is https, so it is the
// change of scheme that stops the client.
TEST_F(HttpsTlsRefusalTest, HttpsRedirectToHttpsIsStillFollowed) {
  const CertFiles files = certs(ServerCert::Good);
  CountingHttpsServer target(files, R"({"result":0})");
  CountingHttpsServer server(files, "",
                             "https://127.0.0.1:" + std::to_string(target.port()) + "/echo");
  const HttpResponse reply =
      post(files.ca, "https://127.0.0.1:" + std::to_string(server.port()) + "/user/login");
  EXPECT_TRUE(reply.ok()) << reply.error;
  EXPECT_EQ(target.requests(), 1);
}

// The messaging client logging in at an https service URL.
using Silent = test::ClientStateRecorder;

class KoxClientHttpsLoginTest : public HttpsTlsRefusalTest {
 protected:
  void SetUp() override {
    // Settings, secrets and the client singleton start anew for each test, with the defaults file
    // in the fixture's directory, where the destructor removes it.
    platform::HostConfig::resetForTesting();
    platform::UserDefaults::resetForTesting(std::filesystem::path(dir_) / "defaults.json");
    platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
    KoxClient::resetForTesting();
  }
  void TearDown() override {
    KoxClient::resetForTesting();
    platform::HttpClient::setShared(nullptr);
    platform::SecretStore::setSharedForTesting(nullptr);
    platform::UserDefaults::resetForTesting();
  }

  // What one login left behind, copied out so that it can be checked after the client has been
  // reset.
  struct Outcome {
    int successes = 0;
    std::vector<std::pair<std::int64_t, std::string>> errors;
    std::vector<std::string> states;
    std::string log;
  };

  // Runs one login over a real HTTP client that trusts the given CA, and returns when a success or
  // an error has been reported.
  Outcome login(const CertFiles& files, int port) {
    CurlHttpClient http;
    http.setCaFile(files.ca);
    // The shared pointer refers to a local object, so it has to be cleared again before this
    // function returns.
    platform::HttpClient::setShared(&http);
    auto delegate = std::make_shared<Silent>();
    KoxClient& client = KoxClient::sharedKoxClient();
    client.initWithOption(
        KoxInitOption(false, "https://127.0.0.1:" + std::to_string(port) + "/api/sdk/v1", false));
    client.setKoxConnectionStatusChangeDelegate(delegate);
    Outcome out;
    platform::LogCapture capture;
    client.connect(
        KoxConnectOption("tls-app", "tls-user", kToken), [&] { ++out.successes; },
        [&](std::int64_t code, const std::string& text) { out.errors.emplace_back(code, text); },
        {});
    EXPECT_TRUE(waitFor([&] { return out.successes + out.errors.size() > 0; }, 60s));
    // Leaves time for a second callback or a late state change, which the callers' exact checks
    // would then catch.
    settle(300ms);
    out.states = delegate->states;
    out.log = capture.joined();
    // The client is reset while the HTTP client it was given still exists; only then is the shared
    // pointer cleared.
    KoxClient::resetForTesting();
    platform::HttpClient::setShared(nullptr);
    return out;
  }

  static constexpr const char* kToken = "access-token-must-not-leak";
};

TEST_F(KoxClientHttpsLoginTest, FaultyServiceCertificateFailsTheLoginWithoutARequest) {
  for (ServerCert c : {ServerCert::Expired, ServerCert::WrongHost, ServerCert::OtherCa}) {
    SCOPED_TRACE(certName(c));
    const CertFiles files = certs(c);
    CountingHttpsServer server(files, R"({"result":0})");
    const Outcome out = login(files, server.port());
    EXPECT_EQ(out.successes, 0);
    // Exactly one error reaches the caller, however many attempts the client makes.
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0].first, 4003);
    EXPECT_FALSE(out.errors[0].second.empty());
    EXPECT_EQ(out.errors[0].second.find(kToken), std::string::npos);
    // No broker connect was started, so the delegate heard nothing.
    EXPECT_TRUE(out.states.empty());
    EXPECT_EQ(server.requests(), 0);
    // The token must stay out of the log as well as out of the error text checked above.
    EXPECT_EQ(out.log.find(kToken), std::string::npos);
  }
}

TEST_F(KoxClientHttpsLoginTest, TrustedServiceCertificateLetsTheLoginReachTheService) {
  // The control: the same login reaches the service, which turns it down.
  const CertFiles files = certs(ServerCert::Good);
  // A non-zero result turns the login down, and the description has to come back as the error
  // text. The code is 4003, as with a refused certificate, so the text is what tells the two
  // apart.
  CountingHttpsServer server(files, R"({"result":1,"description":"turned down by the test"})");
  const Outcome out = login(files, server.port());
  EXPECT_EQ(out.successes, 0);
  ASSERT_EQ(out.errors.size(), 1u);
  EXPECT_EQ(out.errors[0],
            std::make_pair(std::int64_t{4003}, std::string("turned down by the test")));
  EXPECT_EQ(server.logins(), 3);  // the client's three attempts
}

}  // namespace
}  // namespace ovra::tlstest
