// Commodity card the host hands to the chat screen (commodityCardOption); read there.
#pragma once

#include <string>

#include "platform/foundation/Json.h"

namespace ovra {

class OvraClientKitCommodityCardOption {
 public:
  std::string subTitle;
  std::string descriptions;
  std::string price;
  std::string time;
  std::string img;
  std::string status;
  platform::Json extraInfo = platform::Json::array();
};

}  // namespace ovra
