// A user's profile as the user/get reply describes it; made by KoxClient's getUserInfo and
// read by the facade and kit views. Reply keys: "name" -> userAlias, "auth" -> userAuth,
// "avatar" -> portraitUri, "description" (else "desCription") -> desCription,
// "id" (else "keyId") -> keyId; every other field under its own name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/FieldTable.h"
#include "platform/foundation/Json.h"

namespace ovra {

class KoxContactDetail {
 public:
  std::int64_t keyId = 0;
  std::string accountId;
  std::string appId;
  std::int64_t active = 0;
  std::int64_t type = 0;
  std::int64_t createTime = 0;
  std::string userId;
  std::string userAlias;
  std::int64_t userAuth = 0;
  std::string desCription;
  std::string portraitUri;

  static const platform::FieldTable<KoxContactDetail>& fields();
  // A detail from a reply's "data" object; null when it is not an object.
  static std::shared_ptr<KoxContactDetail> fromJson(const platform::Json& data);
  std::shared_ptr<KoxContactDetail> copy() const;
};

}  // namespace ovra
