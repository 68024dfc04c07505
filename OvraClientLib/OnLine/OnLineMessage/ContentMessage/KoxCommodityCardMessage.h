// A commodity (order) card of the conversation (online messageType 10, or the service's
// "customize" answer). Filled from the card's JSON object by the online dispatch; the kit
// shows it as an order card.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class KoxCommodityCardMessage : public KoxContentCoding<KoxCommodityCardMessage> {
 public:
  static constexpr std::string_view kClassName = "KoxCommodityCardMessage";

  std::string subTitle;
  std::string descriptions;  // card member "description"
  std::string price;
  std::string time;
  std::string img;
  std::string status;
  std::string senderType;
  platform::Json extraInfo = platform::Json::array();

  // A card filled from the card's JSON object by the card field list; members that are
  // missing or of another type stay absent.
  static std::shared_ptr<KoxCommodityCardMessage> cardWithJson(const platform::Json& card);
  // The same from JSON text; text that is not an object gives a card with every field empty.
  static std::shared_ptr<KoxCommodityCardMessage> cardWithJsonText(std::string_view text);

  // Coder keys are the property names.
  static const platform::FieldTable<KoxCommodityCardMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
