// The open session, from the result of the session-open call. A plain record (not a
// KoxLibBaseModel); the chat screen stores its JSON text and the facade rebuilds it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/FieldTable.h"
#include "platform/foundation/Json.h"

namespace ovra {

class OvraSessionInfoModel {
 public:
  std::string enterpriseId;
  std::string mainUniqueId;  // the session id
  std::int64_t startTime = 0;
  std::int64_t status = 0;
  std::string visitorId;

  // The session of a session-open result, or null when its mainUniqueId is not a non-empty
  // text.
  static std::shared_ptr<OvraSessionInfoModel> modelWithResult(const platform::Json& result);

  static const platform::FieldTable<OvraSessionInfoModel>& fields();
};

}  // namespace ovra
