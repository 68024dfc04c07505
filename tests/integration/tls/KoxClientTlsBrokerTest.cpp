// The messaging client logs in at the stand-in, then meets a broker whose certificate must be
// refused (or a plaintext one): the delegate never hears onConnected, the failure goes to the
// log report, the manager keeps retrying over TLS on the same port only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "OvraClientLib/Src/KoxClient.h"
#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Http.h"
#include "tests/integration/tls/TlsTestSupport.h"
#include "tests/support/client/ClientStateRecorder.h"
#include "tests/support/client/StandInSettings.h"

namespace ovra::tlstest {
namespace {

using namespace std::chrono_literals;
using platform::Json;

using States = test::ClientStateRecorder;

class KoxClientTlsBrokerTest : public nettest::RealMainQueueTest {
 protected:
  void SetUp() override {
    run_ = test::readStandInRun();
    ASSERT_TRUE(run_.is_object()) << "run.json missing";
    dir_ = nettest::freshDir("tls-client");
    platform::HostConfig::resetForTesting();
    platform::UserDefaults::resetForTesting(std::filesystem::path(dir_) / "defaults.json");
    platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
    platform::HostConfig::setSetting(KoxClient::kLogReportSuffixSetting,
                                     run_.value("logReportSuffix", std::string()));
    KoxClient::resetForTesting();
  }
  void TearDown() override {
    KoxClient::resetForTesting();
    platform::HostConfig::resetForTesting();
    platform::SecretStore::setSharedForTesting(nullptr);
    platform::UserDefaults::resetForTesting();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  KoxConnectOption user() const {
    const Json& u = run_["im"]["users"][0];
    return KoxConnectOption(run_["im"]["appId"].get<std::string>(), u["userId"].get<std::string>(),
                            u["accessToken"].get<std::string>());
  }

  // Log reports of this user at the stand-in with the given title.
  int reportsTitled(const std::string& title) {
    const std::optional<Json> answer = test::standInReceived(run_);
    EXPECT_TRUE(answer);
    const Json received = answer.value_or(Json());
    int n = 0;
    if (!received.is_object() || !received["logReports"].is_array()) return -1;
    for (const Json& report : received["logReports"]) {
      const std::string text = platform::dumpJson(report);
      n += text.find(title) != std::string::npos && text.find(user().userId) != std::string::npos;
    }
    return n;
  }

  struct Outcome {
    int successes = 0;
    std::vector<std::string> errors;
    std::vector<std::string> states;
  };

  // Logs in with the broker at port, trusting caFile, until the second refused attempt (or
  // until onConnected, which ends the wait early).
  Outcome connectTo(int port, const std::string& caFile) {
    platform::HostConfig::setSetting(KoxClient::kMqttPortSetting, std::to_string(port));
    platform::HostConfig::setSetting(KoxClient::kCaFileSetting, caFile);
    auto states = std::make_shared<States>();
    KoxClient& client = KoxClient::sharedKoxClient();
    client.initWithOption(KoxInitOption(false, run_["apiUrl"].get<std::string>(), false));
    client.setKoxConnectionStatusChangeDelegate(states);
    Outcome out;
    client.connect(
        user(), [&] { ++out.successes; },
        [&](std::int64_t code, const std::string& text) {
          out.errors.push_back(std::to_string(code) + " " + text);
        },
        {});
    // The first retry comes after 1 s; wait for the attempt it starts to fail as well.
    const bool retried =
        waitFor([&] { return states->has("reconnecting 1 2") || states->has("connected"); }, 20s);
    EXPECT_TRUE(retried);
    if (retried && !states->has("connected")) {
      EXPECT_TRUE(waitFor(
          [&] { return client.mqttManager().state() == JuxMQTTSessionManagerState::Error; }, 15s));
    }
    settle(500ms);
    out.states = states->states;
    KoxClient::resetForTesting();
    return out;
  }

  // The accounts of the stand-in's broker, as its broker.json names them: the login hands
  // them out.
  const BrokerInfo* serviceBrokerAccounts() {
    accounts_ = BrokerInfo::load(run_["broker"].value("json", std::string()));
    EXPECT_FALSE(accounts_.visitors.empty()) << "the run file names no broker accounts";
    return &accounts_;
  }

  void expectRefused(const Outcome& out) {
    // The login itself succeeded, and its success was reported before the broker answered.
    EXPECT_EQ(out.successes, 1);
    EXPECT_TRUE(out.errors.empty()) << out.errors.front();
    // A failed connect (state 2) is silent until the first retry is announced.
    ASSERT_GE(out.states.size(), 2u);
    EXPECT_EQ(out.states[0], "connecting");
    EXPECT_EQ(out.states[1], "reconnecting 1 2");
    for (const char* never : {"connected", "syncing", "reconnected", "disconnected"}) {
      EXPECT_EQ(std::count(out.states.begin(), out.states.end(), never), 0) << never;
    }
  }

  Json run_;
  std::string dir_;
  BrokerInfo accounts_;
};

TEST_F(KoxClientTlsBrokerTest, BrokerWithTheServiceCredentialsAndAGoodCertificateConnects) {
  // The control: the brokers below accept the same credentials, so only TLS keeps them out.
  TestBroker broker("good", ServerCert::Good, false, serviceBrokerAccounts());
  ASSERT_TRUE(broker.started());
  const Outcome out = connectTo(broker.info().port, broker.caFile());
  EXPECT_EQ(out.successes, 1);
  EXPECT_NE(std::find(out.states.begin(), out.states.end(), "connected"), out.states.end());
  EXPECT_EQ(broker.acceptedClients(), 1);
}

TEST_F(KoxClientTlsBrokerTest, RefusedBrokerNeverReportsConnected) {
  struct Case {
    const char* name;
    ServerCert cert;
    bool plain;
  };
  const std::vector<Case> cases = {
      {"expired", ServerCert::Expired, false},
      {"wrong host", ServerCert::WrongHost, false},
      {"unknown CA", ServerCert::OtherCa, false},
      {"plaintext listener", ServerCert::Good, true},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TestBroker broker(certName(tc.cert), tc.cert, tc.plain, serviceBrokerAccounts());
    ASSERT_TRUE(broker.started());
    const int reportsBefore = reportsTitled("调用MQTT连接失败");
    const Outcome out = connectTo(broker.info().port, broker.caFile());
    expectRefused(out);
    EXPECT_EQ(broker.acceptedClients(), 0);
    // The failed connect is reported once per attempt that had a handler (the first).
    EXPECT_TRUE(waitFor([&] { return reportsTitled("调用MQTT连接失败") > reportsBefore; }, 10s));
  }
}

TEST_F(KoxClientTlsBrokerTest, RetriesSendOnlyTlsHandshakesToTheSamePort) {
  RecordingPeer peer(std::string("\x20\x02\x00\x00", 4));
  const CertFiles files = makeCertFiles(dir_ + "/certs", ServerCert::Good);
  const Outcome out = connectTo(peer.port(), files.ca);
  expectRefused(out);
  const auto connections = peer.connections();
  // The first attempt and the retry both came here, and neither spoke MQTT in clear.
  ASSERT_GE(connections.size(), 2u);
  for (const std::string& bytes : connections) {
    EXPECT_TRUE(startsWithTlsHandshake(bytes));
    EXPECT_EQ(bytes.find("MQTT"), std::string::npos);
    EXPECT_EQ(bytes.find(user().userId), std::string::npos);
  }
}

}  // namespace
}  // namespace ovra::tlstest
