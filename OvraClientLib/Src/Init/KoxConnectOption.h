// Connect option of the messaging client: who logs in and with which token. Built by the
// visitor login of the customer-service layer or the host; read by the login and every
// signed call. The access token never reaches a log line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace ovra {

class KoxConnectOption {
 public:
  std::string appId;
  std::string accessToken;
  std::string userId;
  std::int64_t userType = 1;
  bool kickout = true;
  std::string status;

  KoxConnectOption() = default;
  // initWithOption:userId:accessToken:userType:kickout:status: — absent texts become "",
  // userType 0 becomes 1.
  KoxConnectOption(std::optional<std::string> appId, std::optional<std::string> userId,
                   std::optional<std::string> accessToken, std::int64_t userType, bool kickout,
                   std::optional<std::string> status)
      : appId(appId.value_or("")),
        accessToken(accessToken.value_or("")),
        userId(userId.value_or("")),
        userType(userType == 0 ? 1 : userType),
        kickout(kickout),
        status(status.value_or("")) {}
  // initWithOption:userId:accessToken: — userType 1, kickout on, no status.
  KoxConnectOption(std::optional<std::string> appId, std::optional<std::string> userId,
                   std::optional<std::string> accessToken)
      : KoxConnectOption(std::move(appId), std::move(userId), std::move(accessToken), 1, true,
                         std::nullopt) {}
};

}  // namespace ovra
