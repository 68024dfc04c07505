/*
 * Renders the raw token as hex on each call; an empty token also clears the uploaded flag.
 */
#include "OvraClientLib/Src/KoxPushDeviceToken.h"

#include "platform/foundation/Digest.h"

namespace ovra {

std::string KoxPushDeviceToken::getDeviceTokenWithNSString() {
  if (deviceToken_.empty()) {
    uploadedDeviceToken_ = false;
    return {};
  }
  return platform::hexEncode(deviceToken_);
}

}  // namespace ovra
