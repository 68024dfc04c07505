/*
 * Ties the JSON keys avatar and nickName to the two text members, through one table built on the
 * first call and reused afterwards.
 */
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineClientInfoModel.h"

namespace ovra {

const platform::FieldTable<OnlineClientInfoModel>& OnlineClientInfoModel::fields() {
  static const auto table = platform::FieldTable<OnlineClientInfoModel>()
                                .field("avatar", &OnlineClientInfoModel::avatar)
                                .field("nickName", &OnlineClientInfoModel::nickName);
  return table;
}

}  // namespace ovra
