// Location content: latitude, longitude (degrees) and place name. Owned by its envelope.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"

namespace ovra {

class KoxLbsMessage : public KoxContentCoding<KoxLbsMessage> {
 public:
  double latitude = 0;
  double longitude = 0;
  std::string poi;
  std::string extra;

  KoxLbsMessage() = default;

  // initMessageWithContent:longitude:poi:[extra:] — the first argument is the latitude.
  static std::shared_ptr<KoxLbsMessage> initMessageWithContent(double latitude, double longitude,
                                                               std::string poi,
                                                               std::string extra = "");

  static const platform::FieldTable<KoxLbsMessage>& fields();
  std::string_view className() const override { return "KoxLbsMessage"; }
};

}  // namespace ovra
