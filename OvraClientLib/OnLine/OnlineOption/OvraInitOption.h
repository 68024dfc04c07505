// The host's init option for the customer-service mode: where the service and the messaging
// server are, and the app's credentials. A value owned by the host and the facade.
//
//   OvraInitOption option(false, apiUrl, onlineUrl, accessId, accessSecret, enterpriseId, {});
#pragma once

#include <string>

#include "platform/foundation/Json.h"

namespace ovra {

class OvraInitOption {
 public:
  bool debug = false;
  std::string apiUrl;
  std::string onlineUrl;
  std::string accessId;
  std::string accessSecret;
  std::string enterpriseId;
  // Always an object; "configENVString" (text) names the server environment.
  platform::Json advanceParams = platform::Json::object();

  OvraInitOption() = default;
  // initWithOption:apiUrl:onlineUrl:accessId:accessSecret:enterpriseId:advanceParams:
  // A text configENVString becomes the library's environment name; anything else leaves it.
  OvraInitOption(bool debug, std::string apiUrl, std::string onlineUrl, std::string accessId,
                 std::string accessSecret, std::string enterpriseId,
                 const platform::Json& advanceParams);
};

}  // namespace ovra
