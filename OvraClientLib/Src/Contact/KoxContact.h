// A contact entry of the directory (public surface; nothing in the libraries builds one).
#pragma once

#include <cstdint>
#include <string>

namespace ovra {

class KoxContact {
 public:
  std::string keyId;
  std::string appId;
  std::string userId;
  std::string contactUserId;
  std::string alias;
  int type = 0;
  std::string desCription;
  int contactGroupId = 0;
  std::string avatarUrl;
  std::int64_t createTime = 0;
};

}  // namespace ovra
