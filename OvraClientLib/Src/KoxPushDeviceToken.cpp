#include "OvraClientLib/Src/KoxPushDeviceToken.h"

namespace ovra {

std::string KoxPushDeviceToken::getDeviceTokenWithNSString() {
  if (deviceToken_.empty()) {
    uploadedDeviceToken_ = false;
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(deviceToken_.size() * 2);
  for (unsigned char byte : deviceToken_) {
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
  }
  return out;
}

}  // namespace ovra
