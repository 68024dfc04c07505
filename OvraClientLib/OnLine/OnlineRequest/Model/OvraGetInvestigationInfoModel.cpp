/*
 * Keeps the one survey object and moves JSON in and out of it. A reply enters through
 * updateWithResult(), which fetches the shared object and decodes over it by way of the table in
 * fields(); encoding uses the same table. Since the object is changed in place, a pointer taken
 * before a reply shows the new values after it.
 */
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraGetInvestigationInfoModel.h"

namespace ovra {

std::shared_ptr<OvraGetInvestigationInfoModel>
OvraGetInvestigationInfoModel::shareInvestigationInfoModel() {
  // Key is a private type, which code outside the class cannot name; the constructor itself stays
  // public because make_shared has to call it.
  static const auto shared = std::make_shared<OvraGetInvestigationInfoModel>(Key{});
  return shared;
}

std::shared_ptr<OvraGetInvestigationInfoModel> OvraGetInvestigationInfoModel::updateWithResult(
    const platform::Json& result) {
  auto shared = shareInvestigationInfoModel();
  // Nothing is cleared first. If one reply sets qname to "A" and the next has no qname, it still
  // reads "A".
  shared->decodeFromCoder(result);
  return shared;
}

platform::Json OvraGetInvestigationInfoModel::encodeWithCoder() const {
  return fields().encode(*this);
}

void OvraGetInvestigationInfoModel::decodeFromCoder(const platform::Json& coder) {
  fields().decode(*this, coder);
}

std::shared_ptr<KoxLibBaseModel> OvraGetInvestigationInfoModel::copy() const {
  // Hands out the live object instead of a snapshot, so a change made through the copy is seen by
  // its other holders.
  return shareInvestigationInfoModel();
}

const platform::FieldTable<OvraGetInvestigationInfoModel>& OvraGetInvestigationInfoModel::fields() {
  using M = OvraGetInvestigationInfoModel;
  // Text, integers, raw JSON (join, label) and a list of nested models (options) share this one
  // table; the member's declared type decides how its key is read.
  static const auto table = platform::FieldTable<M>()
                                .field("alreadyInvestigation", &M::alreadyInvestigation)
                                .field("appId", &M::appId)
                                .field("appName", &M::appName)
                                .field("chatStartTime", &M::chatStartTime)
                                .field("clientName", &M::clientName)
                                .field("cno", &M::cno)
                                .field("contactType", &M::contactType)
                                .field("endTime", &M::endTime)
                                .field("enterpriseId", &M::enterpriseId)
                                .field("hour", &M::hour)
                                .field("invitationInitiator", &M::invitationInitiator)
                                .field("join", &M::join)
                                .field("keys", &M::keys)
                                .field("label", &M::label)
                                .field("mainUniqueId", &M::mainUniqueId)
                                .field("options", &M::options)
                                .field("qname", &M::qname)
                                .field("qno", &M::qno)
                                .field("remark", &M::remark)
                                .field("solve", &M::solve)
                                .field("startTime", &M::startTime)
                                .field("totalDuration", &M::totalDuration)
                                .field("type", &M::type)
                                .field("uniqueId", &M::uniqueId)
                                .field("visitorId", &M::visitorId)
                                .field("visitorName", &M::visitorName);
  return table;
}

}  // namespace ovra
