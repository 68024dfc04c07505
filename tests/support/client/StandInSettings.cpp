#include "tests/support/client/StandInSettings.h"

#include <string>

#include "OvraClientLib/Src/KoxClient.h"
#include "platform/foundation/HostConfig.h"

namespace ovra::test {

void useStandInSettings(const platform::Json& run) {
  platform::HostConfig::setSetting(KoxClient::kMqttPortSetting,
                                   std::to_string(run["broker"]["port"].get<int>()));
  platform::HostConfig::setSetting(KoxClient::kCaFileSetting,
                                   run["broker"]["caFile"].get<std::string>());
  platform::HostConfig::setSetting(KoxClient::kLogReportSuffixSetting,
                                   run.value("logReportSuffix", std::string()));
}

}  // namespace ovra::test
