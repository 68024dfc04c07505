/*
 * Ties five JSON keys to the text members of the same names.
 */
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineTokenModel.h"

namespace ovra {

const platform::FieldTable<OnlineTokenModel>& OnlineTokenModel::fields() {
  // A member left out of this table takes no part in decoding, so a new one needs a line here as
  // well as in the class.
  static const auto table = platform::FieldTable<OnlineTokenModel>()
                                .field("accountId", &OnlineTokenModel::accountId)
                                .field("appId", &OnlineTokenModel::appId)
                                .field("userId", &OnlineTokenModel::userId)
                                .field("accessToken", &OnlineTokenModel::accessToken)
                                .field("endpointId", &OnlineTokenModel::endpointId);
  return table;
}

}  // namespace ovra
