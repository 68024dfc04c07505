#include "tests/support/client/StandInSettings.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/Src/Init/KoxConnectOption.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/SecretStore.h"

namespace ovra::test {

platform::Json readStandInRun() {
  const char* path = std::getenv("OVRA_DEVSERVICE_RUN");
  if (!path) return nullptr;
  std::ifstream in(path);
  return platform::parseJsonOptional(std::string(std::istreambuf_iterator<char>(in), {}))
      .value_or(platform::Json());
}

// broker.port and broker.caFile must be in run; only the log-report suffix may be absent and then
// becomes an empty string.
void useStandInSettings(const platform::Json& run) {
  platform::HostConfig::setSetting(KoxClient::kMqttPortSetting,
                                   std::to_string(run["broker"]["port"].get<int>()));
  platform::HostConfig::setSetting(KoxClient::kCaFileSetting,
                                   run["broker"]["caFile"].get<std::string>());
  platform::HostConfig::setSetting(KoxClient::kLogReportSuffixSetting,
                                   run.value("logReportSuffix", std::string()));
}

KoxClient& freshStandInClient(const platform::Json& run,
                              const std::shared_ptr<ClientStateRecorder>& recorder) {
  // The memory store and the settings are in place before the old client is dropped and the new
  // one fetched, so nothing the new client reads while being set up comes from an earlier test.
  platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
  useStandInSettings(run);
  KoxClient::resetForTesting();
  KoxClient& client = KoxClient::sharedKoxClient();
  client.initWithOption(KoxInitOption(false, run["apiUrl"].get<std::string>(), false));
  client.setKoxConnectionStatusChangeDelegate(recorder);
  client.setKoxReceiveMessageDelegate(recorder);
  return client;
}

namespace {

// Sends r and runs the main queue until the stand-in answers.
platform::HttpResponse askStandIn(const platform::HttpRequest& r, const std::string& route) {
  platform::HttpResponse answer;
  bool done = false;
  platform::HttpClient::shared().send(r, [&](const platform::HttpResponse& reply) {
    answer = reply;
    done = true;
  });
  // A time-out is reported in the error field, for example "control reset: no answer" for the
  // route reset, so callers need to check only that field.
  if (!platform::RunLoop::runUntil([&] { return done; }, std::chrono::seconds(15)))
    answer.error = "control " + route + ": no answer";
  return answer;
}

}  // namespace

// The slash is added here, so route comes without a leading one.
platform::HttpRequest standInControlRequest(const platform::Json& run, const std::string& route,
                                            const platform::Json& body) {
  platform::HttpRequest r;
  r.method = platform::HttpMethod::Post;
  r.url = run["controlUrl"].get<std::string>() + "/" + route;
  r.bodyKind = platform::HttpBodyKind::Json;
  r.json = platform::dumpJson(body);
  return r;
}

platform::HttpResponse postStandInControl(const platform::Json& run, const std::string& route,
                                          const platform::Json& body) {
  return askStandIn(standInControlRequest(run, route, body), route);
}

// No value means the request failed; a null JSON means an answer came but its body did not parse.
std::optional<platform::Json> standInReceived(const platform::Json& run) {
  platform::HttpRequest r;
  r.url = run["controlUrl"].get<std::string>() + "/received";
  const platform::HttpResponse reply = askStandIn(r, "received");
  if (!reply.error.empty()) return std::nullopt;
  return platform::parseJsonOptional(reply.body).value_or(platform::Json());
}

platform::HttpRequest otherDeviceLogin(const platform::Json& run, const KoxConnectOption& option,
                                       const std::string& deviceId) {
  // Drawn once, because the signature covers the same nonce and timestamp that the form carries; a
  // second draw would make them disagree. The access token goes only into the signature.
  const std::string nonce = KoxLibUtils::RandomString();
  const std::string timestamp = KoxLibUtils::getNowTimestampWithSec();
  platform::HttpRequest r;
  r.method = platform::HttpMethod::Post;
  r.url = run["apiUrl"].get<std::string>() + "/user/login";
  r.bodyKind = platform::HttpBodyKind::Form;
  r.form = {{"appId", option.appId},
            {"userId", option.userId},
            {"nonce", nonce},
            {"timestamp", timestamp},
            {"signature", KoxLibUtils::requestSignature(option.appId, option.userId, timestamp,
                                                        nonce, option.accessToken)},
            {"deviceId", deviceId},
            {"sdkVersion", "1.5.8"},
            {"osVersion", ""},
            {"vendor", "apple"},
            {"model", ""},
            {"kickout", "true"},
            {"userType", "1"},
            {"status", ""},
            {"deviceToken", ""},
            {"bundleId", ""}};
  return r;
}

}  // namespace ovra::test
