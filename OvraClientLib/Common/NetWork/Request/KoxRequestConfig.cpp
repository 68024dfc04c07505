/*
 * Keeps the process's request settings in one object built on first use, while the two endpoint
 * URLs are asked of the host configuration on each call instead of being stored.
 */
#include "OvraClientLib/Common/NetWork/Request/KoxRequestConfig.h"

#include "platform/foundation/HostConfig.h"

namespace ovra {

KoxRequestConfig& KoxRequestConfig::shared() {
  static KoxRequestConfig config;
  return config;
}

std::string KoxRequestConfig::testBaseUrl() {
  return platform::HostConfig::setting(kTestBaseUrlSetting, "");
}

std::string KoxRequestConfig::devServiceUrl() {
  return platform::HostConfig::setting(kDevServiceUrlSetting, "");
}

void KoxRequestConfig::resetForTesting() {
  baseUrl_.clear();
  apiVersion2_ = nullptr;
}

}  // namespace ovra
