/*
 * Builds the model of an agent joining, joining the payload's welcome lines into one piece of
 * HTML, and offers a separate helper that strips tags from a text. The helper keeps no state and
 * is not applied while the model is built, so welcomStr still contains its tags.
 */
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatBridgeMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"
#include "platform/foundation/Loose.h"

namespace ovra {

namespace {

// "<div><p>a</p><p>b</p></div>" from a non-empty "welcome" array, else "".
std::string welcomeHtml(const platform::Json& payload) {
  const platform::Json* welcome = platform::jsonArray(payload, "welcome");
  // An empty array gives an empty string, not an empty div, so a caller can tell by emptiness that
  // there is no welcome.
  if (!welcome || welcome->empty()) return "";
  std::string lines;
  for (const platform::Json& line : *welcome) {
    lines += "<p>" + platform::loose::textOf(line) + "</p>";
  }
  return "<div>" + lines + "</div>";
}

}  // namespace

std::shared_ptr<ChatBridgeMessage> ChatBridgeMessage::initMessageWithContent(
    std::string_view content) {
  return initMessageWithPayload(content, OnlinePayloadField::parseObject(content));
}

std::shared_ptr<ChatBridgeMessage> ChatBridgeMessage::initMessageWithPayload(
    std::string_view content, const platform::Json& payload) {
  auto model = std::make_shared<ChatBridgeMessage>();
  model->content = std::string(content);
  OnlinePayloadField::takeAsIs(payload, "sender", model->sender);
  OnlinePayloadField::takeAsIs(payload, "clientIntroduce", model->clientIntroduce);
  model->welcomStr = welcomeHtml(payload);
  return model;
}

std::string ChatBridgeMessage::getZZwithString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      // A "<" with no ">" after it is ordinary text and is kept, so "a < b" comes out unchanged.
      // With a later ">" everything between goes: "1 < 2 > 0" becomes "1  0", with both outer
      // spaces left.
      std::size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos) {
        // Stops on the ">" itself, because the loop's own increment then steps past it.
        i = close;
        continue;
      }
    }
    if (text[i] != '\n') out.push_back(text[i]);
  }
  return out;
}

const platform::FieldTable<ChatBridgeMessage>& ChatBridgeMessage::fields() {
  static const auto table = platform::FieldTable<ChatBridgeMessage>()
                                .field("content", &ChatBridgeMessage::content)
                                .field("sender", &ChatBridgeMessage::sender)
                                .field("clientIntroduce", &ChatBridgeMessage::clientIntroduce)
                                .field("welcomStr", &ChatBridgeMessage::welcomStr);
  return table;
}

}  // namespace ovra
