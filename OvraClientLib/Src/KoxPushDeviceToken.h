// The push device token the host handed in, and whether it was uploaded. Held by KoxClient
// (pushToken); the login uploads it. The token's hex text never reaches a log line.
#pragma once

#include <string>
#include <utility>

namespace ovra {

class KoxPushDeviceToken {
 public:
  // initWithDeviceToken: (raw bytes)
  explicit KoxPushDeviceToken(std::string deviceToken) : deviceToken_(std::move(deviceToken)) {}

  bool getUploadedDeviceToken() const { return uploadedDeviceToken_; }
  // Two lower-case hex digits per byte; "" (and not uploaded) for an empty token.
  std::string getDeviceTokenWithNSString();

 private:
  bool uploadedDeviceToken_ = false;
  std::string deviceToken_;
};

}  // namespace ovra
