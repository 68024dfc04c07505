/*
 * Turns a session-open result into a record, but only after checking its id; the table in fields()
 * does the conversion.
 */
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraSessionInfoModel.h"

#include <optional>

namespace ovra {

std::shared_ptr<OvraSessionInfoModel> OvraSessionInfoModel::modelWithResult(
    const platform::Json& result) {
  std::optional<std::string> id = platform::jsonString(result, "mainUniqueId");
  // The check comes before the record is built, so a caller gets null instead of a session with no
  // id. For example, a result with status 1 and mainUniqueId "" gives null.
  if (!id || id->empty()) return nullptr;
  return fields().make(result);
}

const platform::FieldTable<OvraSessionInfoModel>& OvraSessionInfoModel::fields() {
  static const auto table = platform::FieldTable<OvraSessionInfoModel>()
                                .field("enterpriseId", &OvraSessionInfoModel::enterpriseId)
                                .field("mainUniqueId", &OvraSessionInfoModel::mainUniqueId)
                                .field("startTime", &OvraSessionInfoModel::startTime)
                                .field("status", &OvraSessionInfoModel::status)
                                .field("visitorId", &OvraSessionInfoModel::visitorId);
  return table;
}

}  // namespace ovra
