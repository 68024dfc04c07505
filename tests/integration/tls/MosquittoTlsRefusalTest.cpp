// MosquittoTransport against brokers whose certificate must be refused, a broker without TLS
// and a plaintext peer: no session comes up and nothing is sent in clear.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/net/MosquittoTransport.h"
#include "tests/integration/tls/TlsTestSupport.h"

namespace ovra::tlstest {
namespace {

using namespace std::chrono_literals;
using nettest::EventLog;
using platform::MqttOptions;

class MosquittoTlsRefusalTest : public nettest::RealMainQueueTest {
 protected:
  using Registry = std::map<std::pair<ServerCert, bool>, std::unique_ptr<TestBroker>>;
  static Registry& registry() {
    static Registry all;
    return all;
  }
  // Brokers start on first use: each test case runs in a process of its own.
  static TestBroker& broker(ServerCert c, bool plain = false) {
    auto& slot = registry()[{c, plain}];
    if (!slot) slot = std::make_unique<TestBroker>(plain ? "plain" : certName(c), c, plain);
    return *slot;
  }
  static void TearDownTestSuite() { registry().clear(); }

  static MqttOptions optionsFor(const TestBroker& b, const std::string& host) {
    MqttOptions o = b.info().options(b.info().visitors.at(0), "tls-" + nettest::uniqueTag());
    o.host = host;
    o.caFile = b.caFile();
    o.connectTimeoutSeconds = 5;
    return o;
  }

  // One connect attempt on a fresh transport; the events it produced after settling.
  std::vector<std::string> attempt(const MqttOptions& o, int times = 1) {
    auto log = std::make_shared<EventLog>();
    platform::MosquittoTransport transport;
    transport.setListener(log);
    for (int i = 0; i < times; ++i) {
      const std::size_t before = log->events.size();
      transport.connect(o);
      EXPECT_TRUE(waitFor([&] { return log->events.size() > before; }, 15s));
      settle(300ms);
    }
    EXPECT_EQ(log->offMainThread, 0);
    return log->events;
  }
};

TEST_F(MosquittoTlsRefusalTest, FaultyCertificatesAreRefusedBeforeTheBrokerSeesAConnect) {
  struct Case {
    ServerCert cert;
    const char* host;
  };
  const std::vector<Case> cases = {
      {ServerCert::Expired, "127.0.0.1"},   {ServerCert::Expired, "localhost"},
      {ServerCert::WrongHost, "127.0.0.1"}, {ServerCert::WrongHost, "localhost"},
      {ServerCert::OtherCa, "127.0.0.1"},   {ServerCert::OtherCa, "localhost"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(std::string(certName(tc.cert)) + " via " + tc.host);
    TestBroker& b = broker(tc.cert);
    ASSERT_TRUE(b.started());
    // Twice on one transport: a refused handshake leaves nothing that lets the next one pass.
    const auto events = attempt(optionsFor(b, tc.host), 2);
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
      EXPECT_TRUE(e.starts_with("error:")) << e;
      EXPECT_NE(e.find("certificate verify failed"), std::string::npos) << e;
    }
    EXPECT_EQ(b.acceptedClients(), 0);
  }
}

TEST_F(MosquittoTlsRefusalTest, GoodCertificateConnectsWithTheSameOptions) {
  // The control for the refusals: only the certificate differs.
  TestBroker& b = broker(ServerCert::Good);
  ASSERT_TRUE(b.started());
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    const auto events = attempt(optionsFor(b, host));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "connected:0");
  }
}

TEST_F(MosquittoTlsRefusalTest, TlsSessionNeverFallsBackToAPlainListener) {
  TestBroker& b = broker(ServerCert::Good, true);
  ASSERT_TRUE(b.started());
  MqttOptions o = optionsFor(b, "127.0.0.1");
  const auto refused = attempt(o, 2);
  ASSERT_EQ(refused.size(), 2u);
  for (const auto& e : refused) EXPECT_TRUE(e.starts_with("error:")) << e;
  EXPECT_EQ(b.acceptedClients(), 0);

  // The listener takes these credentials in clear, so a fallback would have connected.
  o.tls = false;
  const auto plain = attempt(o);
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain.front(), "connected:0");
  EXPECT_EQ(b.acceptedClients(), 1);
}

TEST_F(MosquittoTlsRefusalTest, PlaintextPeerReceivesOnlyAHandshake) {
  // The peer answers like a plaintext broker accepting the session.
  RecordingPeer peer(std::string("\x20\x02\x00\x00", 4));
  MqttOptions o;
  o.host = "127.0.0.1";
  o.port = peer.port();
  o.clientId = "tls-clear-" + nettest::uniqueTag();
  o.username = "clear-user";
  o.password = "clear-password-must-not-leak";
  o.will = true;
  o.willTopic = "gateway/will";
  o.willPayload = "Hello";
  const std::string certDir = nettest::freshDir("tls-clear-ca");
  o.caFile = makeCertFiles(certDir, ServerCert::Good).ca;
  o.connectTimeoutSeconds = 3;
  const auto events = attempt(o, 2);
  ASSERT_EQ(events.size(), 2u);
  for (const auto& e : events) EXPECT_TRUE(e.starts_with("error:")) << e;

  const auto connections = peer.connections();
  ASSERT_EQ(connections.size(), 2u);
  for (const std::string& bytes : connections) {
    EXPECT_TRUE(startsWithTlsHandshake(bytes));
    for (const std::string& clear :
         {o.username, o.password, o.clientId, o.willTopic, std::string("MQTT")}) {
      EXPECT_EQ(bytes.find(clear), std::string::npos) << clear;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(certDir, ignored);
}

}  // namespace
}  // namespace ovra::tlstest
