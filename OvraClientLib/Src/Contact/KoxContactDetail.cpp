/*
 * Maps a user profile between reply keys and members through one field table, built at first use
 * and shared by later calls. fromJson makes an object through that table, and copy duplicates an
 * existing one.
 */
#include "OvraClientLib/Src/Contact/KoxContactDetail.h"

namespace ovra {

const platform::FieldTable<KoxContactDetail>& KoxContactDetail::fields() {
  using M = KoxContactDetail;
  // These spellings are read but not written, so encoding gives "id" and "description" once each
  // and not their aliases too.
  const platform::FieldOptions aliasOnly{.encode = false};
  // The preferred reply key comes last so it wins when both are present.
  static const auto table = platform::FieldTable<M>()
                                .field("keyId", &M::keyId, aliasOnly)
                                .field("id", &M::keyId)
                                .field("accountId", &M::accountId)
                                .field("appId", &M::appId)
                                .field("active", &M::active)
                                .field("type", &M::type)
                                .field("createTime", &M::createTime)
                                .field("userId", &M::userId)
                                .field("name", &M::userAlias)
                                .field("auth", &M::userAuth)
                                .field("desCription", &M::desCription, aliasOnly)
                                .field("description", &M::desCription)
                                .field("avatar", &M::portraitUri);
  return table;
}

std::shared_ptr<KoxContactDetail> KoxContactDetail::fromJson(const platform::Json& data) {
  return fields().make(data);
}

std::shared_ptr<KoxContactDetail> KoxContactDetail::copy() const {
  // The members are numbers and strings, so the copy shares no state with the original.
  return std::make_shared<KoxContactDetail>(*this);
}

}  // namespace ovra
