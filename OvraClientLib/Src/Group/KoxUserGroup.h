// A group as the directory describes it (public surface; nothing in the libraries builds one).
#pragma once

#include <cstdint>
#include <string>

namespace ovra {

class KoxUserGroup {
 public:
  std::string keyId;
  std::string appId;
  std::string groupId;
  std::string name;
  std::string ownerUserId;
  std::string desCription;
  std::int64_t lastUsedDate = 0;
  std::int64_t createTime = 0;
  std::string portraitURL;
};

}  // namespace ovra
