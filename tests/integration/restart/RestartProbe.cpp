// One start of a host process, for the restart tests: runs the library's start-up in a fresh
// process (sandbox and secret backend come from the environment) and prints what it then
// reads back as one JSON line on stdout. The access secret is reported as a digest only.
//
//   ovra_restart_probe init <apiUrl> <onlineUrl> <accessSecret> <accessId> <enterpriseId>
//   ovra_restart_probe read
#include <iostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnlineOption/OnlineInitOption.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/KoxHDeviceIdentifier.h"
#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/ManualMainQueue.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"

namespace {

constexpr const char* kServerUrlKey = "kKox_Last_ServerUrl_Save";

nlohmann::json report() {
  auto& save = ovra::OnlineDataSave::shareOnlineDataSave();
  const std::string secret = save.getAccessSecret();
  auto& defaults = ovra::platform::UserDefaults::standard();
  return {
      {"deviceId", ovra::KoxHDeviceIdentifier::deviceIdentifier()},
      {"clientDeviceId", ovra::KoxLibUtils::getFirstDeviceUDID()},
      {"onlineUrl", save.getOnlineUrl()},
      {"enterpriseId", save.getEnterpriseId()},
      {"accessId", save.getAccessId()},
      {"accessSecretSha256", secret.empty() ? "" : ovra::platform::sha256Hex(secret)},
      {"serverUrl", defaults.string(kServerUrlKey).value_or("")},
      {"defaultsFile", defaults.file().string()},
      {"secretBackend",
       std::string(ovra::platform::toString(ovra::platform::SecretStore::shared().backendKind()))},
  };
}

}  // namespace

int main(int argc, char** argv) {
  ovra::platform::AsioMainQueue queue;
  ovra::platform::ScopedMainQueue use(queue);
  const std::string_view command = argc > 1 ? argv[1] : "";
  // The client is made first, as a host's start-up does: it installs the device id source.
  ovra::KoxClient& client = ovra::KoxClient::sharedKoxClient();
  (void)client;
  if (command == "init" && argc == 7) {
    ovra::OnlineInitOption::shareOnlineInitOption().initWithOptionIsDebug(
        false, argv[2], argv[3], argv[4], argv[5], argv[6]);
  } else if (command != "read") {
    std::cerr << "usage: ovra_restart_probe init <apiUrl> <onlineUrl> <accessSecret> <accessId> "
                 "<enterpriseId> | read\n";
    return 2;
  }
  std::cout << report().dump() << "\n";
  return 0;
}
