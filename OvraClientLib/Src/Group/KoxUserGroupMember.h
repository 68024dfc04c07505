// A member of a group (public surface; nothing in the libraries builds one).
#pragma once

#include <cstdint>
#include <string>

namespace ovra {

class KoxUserGroupMember {
 public:
  std::string keyId;
  std::string appId;
  std::string groupId;
  std::string userId;
  std::string index;
  std::string type;
  std::string auth;
  std::string avatar;
  std::string name;
  std::string alias;
  std::string desCription;
  std::int64_t createTime = 0;
};

}  // namespace ovra
