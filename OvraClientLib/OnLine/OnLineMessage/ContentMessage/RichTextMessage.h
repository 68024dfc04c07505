// Rich text of agents and robots (online messageType 5, and every rich-text element of a
// robot answer): the HTML turned into a flat list of display elements (text runs, links,
// images, videos, table rows) plus the quoted message. The same class serves for the
// message and for each element. Built by the online dispatch and the kit's row layout.
//
//   auto rich = RichTextMessage::initMessageWithContent(payloadText);   // or bare HTML
//   for (auto& e : rich->elements) if (e->type == "a") open(e->urlPath);
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientLib/OnLine/OnLineMessage/OnlineRect.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/RepliedMessageModel.h"
#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class RichTextMessage : public KoxContentCoding<RichTextMessage> {
 public:
  static constexpr std::string_view kClassName = "RichTextMessage";

  std::string content;  // the message: the text it was built from; an element: its text
  std::string type;     // an element: "text", "a", "img", "video" or "tr"
  std::shared_ptr<RepliedMessageModel> repliedMessage;  // the quoted message, if any
  std::string urlPath;  // an element: href of "a", src of "img" and "video"
  std::vector<std::shared_ptr<RichTextMessage>> elements;  // the message's elements
  OnlineRect contentF;                                     // written by the row layout
  // The message: its HTML passed a bound of the reader, so elements hold only its beginning.
  bool cut = false;

  // initMessageWithContent: from an online payload's JSON text (HTML in its "content") or
  // from bare HTML. Hostile or malformed HTML gives fewer elements, never a failure; HTML
  // too big or too deep for the reader gives the elements of its beginning, and cut.
  static std::shared_ptr<RichTextMessage> initMessageWithContent(std::string_view content);
  // The same from the payload already parsed from content (an object, {} when it is none).
  static std::shared_ptr<RichTextMessage> initMessageWithPayload(std::string_view content,
                                                                 const platform::Json& payload);

  static const platform::FieldTable<RichTextMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
