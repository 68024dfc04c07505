/*
 * Turns an envelope and its push settings into the text sent over the wire. directContent picks
 * the body and its kind, pushObject makes the push part, record joins both with the ids, and
 * payload puts the prefix and origin before it. The functions keep no state, so the caller passes
 * each result on to the next.
 */
#include "OvraClientLib/Src/Message/KoxOutgoingMessage.h"

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/Src/Message/KoxCustomizeMessage.h"
#include "OvraClientLib/Src/Message/KoxMessageSendOption.h"
#include "OvraClientLib/Src/Message/KoxMessageStates.h"
#include "OvraClientLib/Src/Message/KoxNotifyMessage.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"

namespace ovra {

using platform::Json;

namespace {

std::string jsonText(const Json& value) {
  // A value that cannot be serialised becomes an empty string.
  return KoxLibUtils::DataTOjsonString(value).value_or("");
}

}  // namespace

std::optional<Json> KoxOutgoingMessage::directContent(const OvraMessage& message,
                                                      std::string& kind) {
  // A null object fails each cast below and ends in nullopt, as does a content class not listed
  // here; kind is then left untouched.
  auto object = message.contentObject();
  if (auto text = std::dynamic_pointer_cast<KoxTextMessage>(object)) {
    kind = "text";
    return Json{{"content", text->content}, {"extra", text->extra}};
  }
  if (auto notify = std::dynamic_pointer_cast<KoxNotifyMessage>(object)) {
    // Unlike text, which has a fixed kind, these take the kind from the envelope, so its type must
    // be set beforehand.
    kind = message.type;
    auto parsed = platform::parseJsonOptional(notify->content);
    return parsed && parsed->is_object() ? *parsed : Json::object();
  }
  if (auto custom = std::dynamic_pointer_cast<KoxCustomizeMessage>(object)) {
    kind = message.type;
    Json body;
    // Only this template builds its body from the separate card fields; the others parse the JSON
    // text in content, and anything but an object gives {}.
    if (custom->templateName == "default") {
      body = {{"imgUrl", custom->imgUrl},
              {"shareTitle", custom->shareTitle},
              {"title", custom->title},
              {"content", custom->content}};
    } else {
      auto parsed = platform::parseJsonOptional(custom->content);
      body = parsed && parsed->is_object() ? *parsed : Json::object();
    }
    return Json{{"template", custom->templateName}, {"body", body}, {"extra", custom->extra}};
  }
  return std::nullopt;
}

Json KoxOutgoingMessage::pushObject(const KoxMessageSendOption& option,
                                    const std::string& fallbackContent,
                                    const std::string& pushSource) {
  Json push;
  if (option.pushOption) {
    const auto& p = *option.pushOption;
    push = {{"pushEnable", p.pushEnable},
            {"pushTitle", p.pushTitle},
            {"pushContent", p.pushContent},
            {"extra", p.pushData.is_object() ? p.pushData : Json::object()}};
  } else {
    // Without a push option, push is disabled but the fallback text is still included.
    push = {{"pushEnable", false},
            {"pushTitle", ""},
            {"pushContent", fallbackContent},
            {"extra", Json::object()}};
  }
  // Relies on both branches having made "extra" an object. An entry of the same name in pushData
  // is overwritten.
  if (!KoxLibUtils::isBlankString(pushSource)) push["extra"]["customer_lumvo"] = pushSource;
  return push;
}

std::string KoxOutgoingMessage::origin(const OvraMessage& message) {
  if (message.msg_from == KoxMessageFromOnline) return "3";
  if (message.msg_from == KoxMessageFromClient) return "1";
  // Other origins, such as KoxMessageFromGroup, give an empty string.
  return "";
}

Json KoxOutgoingMessage::record(const std::string& appId, const std::string& senderId,
                                const OvraMessage& message, const std::string& kind,
                                const Json& content, const Json& push) {
  return {
      {"appId", appId},
      {"senderId", senderId},
      {"content", jsonText(content)},
      {"type", kind},
      {"msgFrom", message.msg_from},
      {"messageUUID", message.messageUUID},
      {"pushPayload", jsonText(push)},
  };
}

std::string KoxOutgoingMessage::payload(const std::string& origin, const Json& record) {
  // With origin "1" the result is [MESSAGE]|1|{"message":{...}}; an empty origin leaves two bars
  // side by side.
  return "[MESSAGE]|" + origin + "|" + jsonText(Json{{"message", record}});
}

}  // namespace ovra
