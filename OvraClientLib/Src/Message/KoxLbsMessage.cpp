/*
 * Fills a location message from a coordinate pair and a place name, and maps the four properties
 * for coding. Values are stored unchecked, with no range test on either angle.
 */
#include "OvraClientLib/Src/Message/KoxLbsMessage.h"

#include <utility>

namespace ovra {

std::shared_ptr<KoxLbsMessage> KoxLbsMessage::initMessageWithContent(double latitude,
                                                                     double longitude,
                                                                     std::string poi,
                                                                     std::string extra) {
  auto out = std::make_shared<KoxLbsMessage>();
  // Both angles are doubles, so swapped arguments compile without complaint; keep the order
  // latitude, longitude at each call.
  out->latitude = latitude;
  out->longitude = longitude;
  out->poi = std::move(poi);
  out->extra = std::move(extra);
  return out;
}

const platform::FieldTable<KoxLbsMessage>& KoxLbsMessage::fields() {
  using M = KoxLbsMessage;
  // Built on the first call and then shared by all instances.
  static const auto table = platform::FieldTable<M>(KoxMessageContent::fields())
                                .field("latitude", &M::latitude)
                                .field("longitude", &M::longitude)
                                .field("poi", &M::poi)
                                .field("extra", &M::extra);
  return table;
}

}  // namespace ovra
