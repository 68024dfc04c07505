/*
 * Fills an order card from the service's JSON, either parsed or as text, and separately lists the
 * keys under which a finished card is coded. The two key sets are not the same, so a service card
 * has to enter through cardWithJson or cardWithJsonText, not through the table.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<KoxCommodityCardMessage> KoxCommodityCardMessage::cardWithJson(
    const platform::Json& card) {
  auto model = std::make_shared<KoxCommodityCardMessage>();
  OnlinePayloadField::takeAsIs(card, "subTitle", model->subTitle);
  // The one member whose name differs: the service sends "description", the coder key is
  // "descriptions". Mapping {"description": "Red"} through fields() would leave the text empty.
  OnlinePayloadField::takeAsIs(card, "description", model->descriptions);
  OnlinePayloadField::takeAsIs(card, "price", model->price);
  OnlinePayloadField::takeAsIs(card, "time", model->time);
  OnlinePayloadField::takeAsIs(card, "img", model->img);
  OnlinePayloadField::takeAsIs(card, "status", model->status);
  OnlinePayloadField::takeAsIs(card, "senderType", model->senderType);
  // Replaced just when the member is an array; otherwise the default empty array stays, so readers
  // can iterate it without a type check.
  if (const platform::Json* extra = platform::jsonArray(card, "extraInfo")) {
    model->extraInfo = *extra;
  }
  return model;
}

std::shared_ptr<KoxCommodityCardMessage> KoxCommodityCardMessage::cardWithJsonText(
    std::string_view text) {
  // Unparsable text becomes {}, so the result is an empty card and not null.
  return cardWithJson(OnlinePayloadField::parseObject(text));
}

const platform::FieldTable<KoxCommodityCardMessage>& KoxCommodityCardMessage::fields() {
  static const auto table = platform::FieldTable<KoxCommodityCardMessage>()
                                .field("subTitle", &KoxCommodityCardMessage::subTitle)
                                .field("descriptions", &KoxCommodityCardMessage::descriptions)
                                .field("price", &KoxCommodityCardMessage::price)
                                .field("time", &KoxCommodityCardMessage::time)
                                .field("img", &KoxCommodityCardMessage::img)
                                .field("status", &KoxCommodityCardMessage::status)
                                .field("senderType", &KoxCommodityCardMessage::senderType)
                                .field("extraInfo", &KoxCommodityCardMessage::extraInfo);
  return table;
}

}  // namespace ovra
