// The host's connect option for the customer-service mode: who the visitor is. A value owned
// by the host; the facade's connect hands its fields to the visitor-token call.
#pragma once

#include <string>
#include <utility>

#include "platform/foundation/Json.h"

namespace ovra {

class OvraConnectOption {
 public:
  std::string visitorId;
  std::string nickname;
  std::string headUrl;
  std::string mobile;
  // The visitor's extra information; always an object.
  platform::Json advanceParams = platform::Json::object();

  OvraConnectOption() = default;
  // initWithOption:nickname:headUrl:mobile:advanceParams:
  OvraConnectOption(std::string visitorId, std::string nickname, std::string headUrl,
                    std::string mobile, const platform::Json& advanceParams)
      : visitorId(std::move(visitorId)),
        nickname(std::move(nickname)),
        headUrl(std::move(headUrl)),
        mobile(std::move(mobile)),
        advanceParams(advanceParams.is_object() ? advanceParams : platform::Json::object()) {}
};

}  // namespace ovra
