/*
 * Builds a start option with both flags off and a configurable base URL.
 */
#include "OvraClientLib/Src/Init/KoxInitOption.h"

#include "platform/foundation/HostConfig.h"

namespace ovra {

KoxInitOption KoxInitOption::defaultOption() {
  return KoxInitOption(false, platform::HostConfig::setting(kApiUrlSetting, kDefaultApiUrl), false);
}

}  // namespace ovra
