// Custom content: a template name with a body ("default" cards, "kox-rtcMedia", ...).
// Owned by its envelope.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"

namespace ovra {

class KoxCustomizeMessage : public KoxContentCoding<KoxCustomizeMessage> {
 public:
  std::string templateName;
  std::string imgUrl;
  std::string shareTitle;
  std::string title;
  std::string content;
  std::string extra;
  platform::Json bodyDic;  // an object; null while absent

  KoxCustomizeMessage() = default;

  // initMessageWithBody:imgUrl:shareTitle:title:content:[extra:] — absent texts become "";
  // bodyDic an empty object.
  static std::shared_ptr<KoxCustomizeMessage> initMessageWithBody(
      std::optional<std::string> templateName, std::optional<std::string> imgUrl,
      std::optional<std::string> shareTitle, std::optional<std::string> title,
      std::optional<std::string> content, std::optional<std::string> extra = "");
  // initMessageWithBody:body:extra: — content = the body as one-line JSON text
  // (convertToJsonDataWithDic); imgUrl, shareTitle and title stay empty.
  static std::shared_ptr<KoxCustomizeMessage> initMessageWithBody(
      std::optional<std::string> templateName, const platform::Json& body,
      std::optional<std::string> extra);
  // initMessageWithRTCMedia:onlyAudio:duration:stopAction:extra: — template "kox-rtcMedia".
  static std::shared_ptr<KoxCustomizeMessage> initMessageWithRTCMedia(
      std::optional<std::string> version, const platform::Json& onlyAudio, int duration,
      std::optional<std::string> stopAction, std::optional<std::string> extra);

  // Coder keys: templateName, imgUrl, shareTitle, title, content, extra, bodyDic.
  static const platform::FieldTable<KoxCustomizeMessage>& fields();
  std::string_view className() const override { return "KoxCustomizeMessage"; }
};

}  // namespace ovra
