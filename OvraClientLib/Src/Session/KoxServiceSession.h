// A customer-service session record (JSON-mapped; public surface, no user in the libraries).
#pragma once

#include <string>

#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"

namespace ovra {

// Carries the ids and the title of a customer-service session as text, each member mapped to a
// JSON key of the same name. The table is built once, on the first call of fields(), and starts
// from the base model's fields. A new member needs its own line in that table, since nothing else
// here ties a member to a key.
class KoxServiceSession : public KoxModelCoding<KoxServiceSession> {
 public:
  std::string accountId;
  std::string endpointId;
  std::string accessId;
  std::string userId;
  std::string targetId;
  std::string sessionTitle;

  static const platform::FieldTable<KoxServiceSession>& fields() {
    static const auto table = platform::FieldTable<KoxServiceSession>(KoxLibBaseModel::fields())
                                  .field("accountId", &KoxServiceSession::accountId)
                                  .field("endpointId", &KoxServiceSession::endpointId)
                                  .field("accessId", &KoxServiceSession::accessId)
                                  .field("userId", &KoxServiceSession::userId)
                                  .field("targetId", &KoxServiceSession::targetId)
                                  .field("sessionTitle", &KoxServiceSession::sessionTitle);
    return table;
  }
  std::string_view className() const override { return "KoxServiceSession"; }
};

}  // namespace ovra
