// A user as the host describes it (public surface; nothing in the libraries builds one).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace ovra {

class KoxUserInfo {
 public:
  std::string userId;
  std::string username;
  std::int64_t userAuth = 0;
  std::string desCription;
  std::string portraitUri;

  KoxUserInfo() = default;
  // initWithUserId:name:userAuth:portrait:description:
  KoxUserInfo(std::string userId, std::string name, std::int64_t userAuth, std::string portrait,
              std::string description)
      : userId(std::move(userId)),
        username(std::move(name)),
        userAuth(userAuth),
        desCription(std::move(description)),
        portraitUri(std::move(portrait)) {}
};

}  // namespace ovra
