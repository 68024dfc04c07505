/*
 * Builds template messages and lists the properties that get coded. Two of the factories keep the
 * body twice, as an object in bodyDic and as JSON text in content; the card factory takes content
 * as plain text from the caller and leaves bodyDic empty. KoxOutgoingMessage sends from content
 * and the card texts and does not look at bodyDic, so a change to bodyDic alone never reaches the
 * wire.
 */
#include "OvraClientLib/Src/Message/KoxCustomizeMessage.h"

#include <utility>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"

namespace ovra {

std::shared_ptr<KoxCustomizeMessage> KoxCustomizeMessage::initMessageWithBody(
    std::optional<std::string> templateName, std::optional<std::string> imgUrl,
    std::optional<std::string> shareTitle, std::optional<std::string> title,
    std::optional<std::string> content, std::optional<std::string> extra) {
  auto out = std::make_shared<KoxCustomizeMessage>();
  out->templateName = templateName.value_or("");
  out->imgUrl = imgUrl.value_or("");
  out->shareTitle = shareTitle.value_or("");
  out->title = title.value_or("");
  out->content = content.value_or("");
  out->extra = extra.value_or("");
  // Replaces the null a new message starts with, so bodyDic is an object after each of the
  // factories.
  out->bodyDic = platform::Json::object();
  return out;
}

std::shared_ptr<KoxCustomizeMessage> KoxCustomizeMessage::initMessageWithBody(
    std::optional<std::string> templateName, const platform::Json& body,
    std::optional<std::string> extra) {
  auto out = std::make_shared<KoxCustomizeMessage>();
  out->templateName = templateName.value_or("");
  // Only an object is kept: a body of [1,2] or null gives {} here, while content is made from the
  // argument as passed.
  out->bodyDic = body.is_object() ? body : platform::Json::object();
  out->content = KoxLibUtils::convertToJsonDataWithDic(body);
  out->extra = extra.value_or("");
  return out;
}

std::shared_ptr<KoxCustomizeMessage> KoxCustomizeMessage::initMessageWithRTCMedia(
    std::optional<std::string> version, const platform::Json& onlyAudio, int duration,
    std::optional<std::string> stopAction, std::optional<std::string> extra) {
  auto out = std::make_shared<KoxCustomizeMessage>();
  out->templateName = "kox-rtcMedia";
  out->bodyDic = platform::Json{{"rtcMediaVersion", version.value_or("1.0")},
                                {"onlyAudio", onlyAudio},
                                {"duration", duration},
                                {"stopAction", stopAction.value_or("")}};
  out->extra = extra.value_or("");
  // Must follow the assignment of bodyDic, since the text is made from it. A null version and
  // stopAction appear in it as "1.0" and "".
  out->content = KoxLibUtils::convertToJsonDataWithDic(out->bodyDic);
  return out;
}

const platform::FieldTable<KoxCustomizeMessage>& KoxCustomizeMessage::fields() {
  using M = KoxCustomizeMessage;
  // Built once, on the first call, on top of the root's table. The quoted names are the coder
  // keys, so renaming one stops older coded data from filling that property.
  static const auto table = platform::FieldTable<M>(KoxMessageContent::fields())
                                .field("templateName", &M::templateName)
                                .field("imgUrl", &M::imgUrl)
                                .field("shareTitle", &M::shareTitle)
                                .field("title", &M::title)
                                .field("content", &M::content)
                                .field("extra", &M::extra)
                                .field("bodyDic", &M::bodyDic);
  return table;
}

}  // namespace ovra
