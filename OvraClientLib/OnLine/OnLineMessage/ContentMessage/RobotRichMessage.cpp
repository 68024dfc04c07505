/*
 * Reads a robot payload in two stages, because its "content" member is a string that itself holds
 * a JSON array. The plain members and the defaults are set first, so a payload without a usable
 * array still returns a filled model. The loop over the array then refines the kind and signs
 * voice media, with one timestamp for the whole answer.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RobotRichMessage.h"

#include <optional>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"
#include "platform/foundation/Loose.h"

namespace ovra {

std::shared_ptr<RobotRichMessage> RobotRichMessage::initMessageWithContent(
    std::string_view content) {
  return initMessageWithContent(content, OnlineSignedUrl::nowSeconds());
}

std::shared_ptr<RobotRichMessage> RobotRichMessage::initMessageWithContent(
    std::string_view content, std::string_view timestamp) {
  auto model = std::make_shared<RobotRichMessage>();
  model->content = std::string(content);
  const platform::Json payload = OnlinePayloadField::parseObject(content);
  OnlinePayloadField::takeAsIs(payload, "content", model->textContent);
  OnlinePayloadField::takeAsIs(payload, "sender", model->sender);
  model->type = "HuvRobotCombination";
  // The default is the four-letter text "null", not an empty string, so code testing for a missing
  // provider must compare with that text.
  model->robotProvider = "null";
  std::string provider;
  // Reading into a local first keeps a blank provider from replacing the default.
  if (OnlinePayloadField::takeAsIs(payload, "robotProvider", provider) &&
      !KoxLibUtils::isBlankString(std::string_view(provider))) {
    model->robotProvider = provider;
  }

  std::optional<std::string> answerText = platform::jsonString(payload, "content");
  // From here on each early return hands back the model with its default kind and no media URL; it
  // is never a null pointer.
  if (!answerText || answerText->empty()) return model;
  std::optional<platform::Json> answers = platform::parseJsonOptional(*answerText);
  if (!answers || !answers->is_array()) return model;
  // A later element overrides what an earlier one set.
  for (const platform::Json& element : *answers) {
    const platform::Json* kind = platform::jsonMember(element, "type");
    // An element without a type counts as 0, which matches neither branch and changes nothing.
    const int elementType = kind ? platform::loose::intOf(*kind) : 0;
    if (elementType == 20) {
      // Only the kind changes here. After a 7 followed by a 20, the model is a selection that
      // still carries the voice's URL.
      model->type = "HuvRobotSelectCombination";
    } else if (elementType == 7) {
      // Declared inside the loop so that an element lacking a member cannot inherit the key or
      // name of the one before it.
      std::string key;
      std::string name;
      OnlinePayloadField::takeAsIs(element, "text", key);
      OnlinePayloadField::takeAsIs(element, "name", name);
      model->type = "HuvVoice";
      model->robotMediaUrl = OnlineSignedUrl::signedRobotMediaUrl(key, name, "", timestamp);
    }
  }
  return model;
}

const platform::FieldTable<RobotRichMessage>& RobotRichMessage::fields() {
  static const auto table = platform::FieldTable<RobotRichMessage>()
                                .field("content", &RobotRichMessage::content)
                                .field("type", &RobotRichMessage::type)
                                .field("textContent", &RobotRichMessage::textContent)
                                .field("sender", &RobotRichMessage::sender)
                                .field("robotMediaUrl", &RobotRichMessage::robotMediaUrl)
                                .field("robotProvider", &RobotRichMessage::robotProvider);
  return table;
}

}  // namespace ovra
