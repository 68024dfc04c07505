/*
 * Turns a parsed online payload into a content model paired with an envelope type string. There
 * are three ways in: named events are looked up in a table of builders, chat messages are chosen
 * by sender type and then by message type code, and customize answers are tested for a card and
 * then for a closing code. The results are wrapped in OnlineDecodedContent, where a null content
 * object still means a recognised type, while nullopt means that no type was chosen. Nothing is
 * kept between calls except constant tables, so the entry points can be called in any order.
 */
#include "OvraClientLib/OnLine/OnLineMessage/OnlineMessageDecoder.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ChatLeaveReceiveMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/FileMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ImageMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OvraMessageTextTagModel.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/TextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/VideoMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/VoiceMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatBridgeMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatCloseMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatInvestigationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeadingWordsMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeaveMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeaveQueueMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLocationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatOfflineMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatOnlineMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatOpenMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatQueueMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/RobotBridgeMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/WithdrawMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"
#include "platform/foundation/Loose.h"

namespace ovra {

namespace {

using Build = std::shared_ptr<KoxMessageContent> (*)(const platform::Json&, std::string_view);

// Models that read their payload get it parsed once, by the caller.
template <class M>
std::shared_ptr<KoxMessageContent> build(const platform::Json& payload,
                                         std::string_view payloadText) {
  // Decided at compile time for M: a model with a two-argument factory receives the parsed
  // payload, and one without it gets the raw text. Adding initMessageWithPayload to a model is
  // therefore enough to switch its events over, with no change to the table.
  if constexpr (requires { M::initMessageWithPayload(payloadText, payload); }) {
    return M::initMessageWithPayload(payloadText, payload);
  } else {
    return M::initMessageWithContent(payloadText);
  }
}

template <class M>
std::pair<std::string_view, Build> eventRow() {
  // Name and builder come from the same M, so a row cannot pair one model's event with another's
  // factory.
  return {M::kEventName, &build<M>};
}

// A null content is accepted and wrapped, which is how a recognised type without a usable body is
// reported.
OnlineDecodedContent decoded(std::string_view type, std::shared_ptr<KoxMessageContent> content) {
  return OnlineDecodedContent{std::string(type), OvraMessageContent(std::move(content))};
}

// Gives callers a reference even when the key is absent, by pointing at one shared null value.
// Otherwise the reference points into payload and is valid only as long as payload is.
const platform::Json& member(const platform::Json& payload, std::string_view key) {
  static const platform::Json kNull;
  const platform::Json* value = platform::jsonMember(payload, key);
  return value ? *value : kNull;
}

// provider stays nullopt when robotProvider is absent or neither text nor number, which keeps "not
// given" apart from an empty text. A numeric 3 is passed on as "3".
OnlineDecodedContent robotAnswers(std::string_view type, const platform::Json& payload) {
  std::optional<std::string> provider;
  std::string text;
  if (OnlinePayloadField::takeAsIs(payload, "robotProvider", text)) provider = text;
  auto answers = CombinationMessage::answersWithContent(member(payload, "content"), provider);
  // Without an answer list the type is still returned, with null content, so the caller can tell
  // this from an unknown code.
  if (!answers) return decoded(type, nullptr);
  return OnlineDecodedContent{std::string(type), OvraMessageContent(std::move(*answers))};
}

// The card inside "content", given as JSON text or as an object.
std::shared_ptr<KoxCommodityCardMessage> cardOf(const platform::Json& value) {
  // An object is used directly and a string is parsed as JSON text. Other values, including the
  // shared null for an absent member, go on as an empty text.
  if (value.is_object()) return KoxCommodityCardMessage::cardWithJson(value);
  return KoxCommodityCardMessage::cardWithJsonText(value.is_string() ? value.get<std::string>()
                                                                     : std::string());
}

}  // namespace

std::optional<OnlineDecodedContent> OnlineMessageDecoder::decodeEvent(
    std::string_view event, std::string_view payloadText) {
  // Text that is not a JSON object is parsed to {}, so a known event still reaches its builder,
  // along with the original text.
  return decodeEvent(event, OnlinePayloadField::parseObject(payloadText), payloadText);
}

std::optional<OnlineDecodedContent> OnlineMessageDecoder::decodeEvent(
    std::string_view event, const platform::Json& payload, std::string_view payloadText) {
  // Keep the size equal to the number of rows. Too many rows fail to compile, but a spare slot
  // would hold an empty name and a null builder, and an empty event name would match it.
  static const std::array<std::pair<std::string_view, Build>, 13> kEvents = {
      eventRow<RobotBridgeMessage>(),       eventRow<ChatBridgeMessage>(),
      eventRow<ChatLeadingWordsMessage>(),  eventRow<ChatLeaveMessage>(),
      eventRow<ChatOpenMessage>(),          eventRow<ChatCloseMessage>(),
      eventRow<ChatQueueMessage>(),         eventRow<ChatLocationMessage>(),
      eventRow<ChatInvestigationMessage>(), eventRow<WithdrawMessage>(),
      eventRow<ChatOfflineMessage>(),       eventRow<ChatOnlineMessage>(),
      eventRow<ChatLeaveQueueMessage>(),
  };
  for (const auto& [name, make] : kEvents) {
    // The match is exact and case-sensitive.
    if (name == event) {
      std::shared_ptr<KoxMessageContent> model = make(payload, payloadText);
      // The class name is copied out before model is moved into the result. The builder must
      // return a model, since it is dereferenced here.
      const std::string type(model->className());
      return decoded(type, std::move(model));
    }
  }
  return std::nullopt;
}

bool OnlineMessageDecoder::isSystemNotice(const platform::Json& payload) {
  // Comparing the text form lets a senderType of 5 and one of "5" count alike.
  const std::string senderType = platform::loose::textOf(member(payload, "senderType"));
  return senderType == "5" || senderType == "3";
}

std::int64_t OnlineMessageDecoder::messageTypeCode(const platform::Json& payload) {
  return platform::loose::integerOf(member(payload, "messageType"));
}

std::optional<OnlineDecodedContent> OnlineMessageDecoder::decodeChatMessage(
    const platform::Json& payload, std::string_view payloadText) {
  // Tested before the message type, so the sender decides: a payload with senderType "5" and
  // messageType 2 becomes a "SystemMessage" with a TextMessage, not an image.
  if (isSystemNotice(payload)) {
    return decoded("SystemMessage", TextMessage::initMessageWithPayload(payloadText, payload));
  }
  switch (messageTypeCode(payload)) {
    case 1:
      return decoded(TextMessage::kClassName,
                     TextMessage::initMessageWithPayload(payloadText, payload));
    case 2:
      return decoded(ImageMessage::kClassName,
                     ImageMessage::initMessageWithPayload(payloadText, payload));
    case 3:
      return decoded(FileMessage::kClassName,
                     FileMessage::initMessageWithPayload(payloadText, payload));
    case 4:
      return decoded(VideoMessage::kClassName,
                     VideoMessage::initMessageWithPayload(payloadText, payload));
    case 5:
      return decoded(RichTextMessage::kClassName,
                     RichTextMessage::initMessageWithPayload(payloadText, payload));
    case 7:
      return decoded(VoiceMessage::kClassName,
                     VoiceMessage::initMessageWithPayload(payloadText, payload));
    case 10:
      // The card is built from the content member alone, unlike the media models above, which
      // receive the whole payload.
      return decoded(KoxCommodityCardMessage::kClassName, cardOf(member(payload, "content")));
    case 12:
      return decoded(ChatLeaveReceiveMessage::kClassName,
                     ChatLeaveReceiveMessage::initMessageWithPayload(payloadText, payload));
    case 14:
      // Parsed like the other robot answers but delivered under its own type string, so receivers
      // can tell code 14 apart.
      return robotAnswers("RobotRichMessage14", payload);
    // These seven codes share one type string, so the envelope type alone does not say which of
    // them arrived; messageTypeCode does.
    case 6:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
      return robotAnswers("RobotRichMessage", payload);
    case 30:
      return decoded("MessageTextTag",
                     OvraMessageTextTagModel::modelWithContent(member(payload, "content")));
    default:
      // Codes between the cases, such as 8, 9, 11 and 13, end here too.
      return std::nullopt;
  }
}

// The card is tried first, so a response that carries one is delivered as a card even when its
// code reads 1. A response without a card is not dropped yet; it falls through to the code test.
std::optional<OnlineDecodedContent> OnlineMessageDecoder::decodeCustomize(
    const platform::Json& payload, std::string_view payloadText) {
  const platform::Json* values = platform::jsonObject(payload, "values");
  const bool isResponse =
      platform::jsonString(payload, "event") == std::optional<std::string>("response");
  if (isResponse && values) {
    std::optional<std::string> message = platform::jsonString(*values, "message");
    const platform::Json* type = platform::jsonMember(*values, "messageType");
    // Stricter than the chat path: messageType must be a JSON number, so 10 and 10.0 pass but the
    // text "10" does not. message must be present as text, as it holds the card's JSON.
    if (message && type && type->is_number() && type->get<double>() == 10) {
      return decoded(KoxCommodityCardMessage::kClassName,
                     KoxCommodityCardMessage::cardWithJsonText(*message));
    }
  }
  // "code" is read in its text form as a number: 1, "1" and 1.0 all close the chat.
  const double code =
      platform::loose::doubleValue(platform::loose::textOf(member(payload, "code")));
  if (code == 1) {
    return decoded(ChatCloseMessage::kClassName,
                   ChatCloseMessage::initMessageWithPayload(payloadText, payload));
  }
  return std::nullopt;
}

}  // namespace ovra
