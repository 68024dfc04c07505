/*
 * Builds the flat element list in one loop: the reader delivers nodes in document order,
 * candidateFor maps each to an element or drops it, and appendCandidate decides whether the result
 * is added, merged or discarded. A link or row arrives first and the text nodes inside it follow
 * separately, so the same words come twice; appendCandidate catches such repeats by looking only
 * at the last element kept. The order of the nodes therefore matters.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"

#include <algorithm>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextHtmlReader.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"

namespace ovra {

namespace {

using Element = std::shared_ptr<RichTextMessage>;

std::string withoutLineFeeds(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
  return text;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  // The size test must come first: for a suffix longer than text the subtraction would wrap and
  // substr would throw.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

Element makeElement(const std::string& type) {
  auto element = std::make_shared<RichTextMessage>();
  element->type = type;
  return element;
}

// First pass: one candidate per matched node, or null for nodes that show nothing.
Element candidateFor(const RichTextHtmlNode& node) {
  if (node.name == "text") {
    // Dropped text never becomes the last element, so blank text between two tags does not end a
    // link or a row in appendCandidate.
    if (KoxLibUtils::isBlankString(std::string_view(node.content)) || node.content == "\n")
      return nullptr;
    Element e = makeElement(node.name);
    e->content = node.content;
    return e;
  }
  if (node.name == "a") {
    Element e = makeElement(node.name);
    e->content = node.content;
    e->urlPath = node.href;
    // A link around nothing but an image has no text, so its address becomes the label; without an
    // href the label is empty, yet the element stays.
    if (KoxLibUtils::isBlankString(std::string_view(e->content)))
      e->content = node.hasHref ? node.href : "";
    return e;
  }
  if (node.name == "img" || node.name == "video") {
    Element e = makeElement(node.name);
    e->urlPath = node.src;
    return e;
  }
  if (node.name == "tr") {
    Element e = makeElement(node.name);
    e->content = node.content;
    // Feeds become spaces instead of vanishing, which keeps cells on separate lines apart:
    // "a\nb\n" turns into "a b ", and appendCandidate looks for that trailing space.
    std::replace(e->content.begin(), e->content.end(), '\n', ' ');
    return e;
  }
  return nullptr;
}

// Second pass: a link or a table row already shows the texts inside it, and neighbouring
// texts merge into one run.
void appendCandidate(std::vector<Element>& elements, Element candidate) {
  const RichTextMessage* last = elements.empty() ? nullptr : elements.back().get();
  if (candidate->type == "text" && last) {
    if (last->type == "a") {
      // The first text after a link counts as the link's own. It is emptied but still pushed: with
      // link x followed by y, x leaves an empty text element and y merges into it. Without this
      // placeholder the link would stay last and y would be emptied too.
      candidate->content.clear();
      elements.push_back(std::move(candidate));
      return;
    }
    if (last->type == "tr") {
      // For a row "a b ", text a is dropped, while b matches the row's end and pushes an empty
      // text element. That closes the row, and later text collects in the new element.
      if (endsWith(last->content, candidate->content + " ")) {
        candidate->content.clear();
        elements.push_back(std::move(candidate));
      }
      return;
    }
    if (last->type == "text") {
      elements.back()->content += withoutLineFeeds(candidate->content);
      return;
    }
  }
  if (candidate->type == "text") candidate->content = withoutLineFeeds(candidate->content);
  elements.push_back(std::move(candidate));
}

// The HTML of a payload's "content", or the whole text when it is no such payload.
std::string htmlOf(std::string_view text, const platform::Json& payload) {
  // Once the member exists, the raw JSON text is never read as HTML, whatever the member holds.
  if (!platform::jsonMember(payload, "content")) return std::string(text);
  std::string html;
  OnlinePayloadField::takeAsIs(payload, "content", html);
  return html;
}

}  // namespace

std::shared_ptr<RichTextMessage> RichTextMessage::initMessageWithContent(std::string_view content) {
  return initMessageWithPayload(content, OnlinePayloadField::parseObject(content));
}

std::shared_ptr<RichTextMessage> RichTextMessage::initMessageWithPayload(
    std::string_view content, const platform::Json& payload) {
  auto message = std::make_shared<RichTextMessage>();
  message->content = std::string(content);
  if (auto record = OnlineChatRecordModel::fields().make(payload)) {
    message->repliedMessage = record->repliedMessage;
  }
  // The temporary string from htmlOf lives only until this statement ends; the nodes own their
  // strings, so they stay valid in the loop below.
  const RichTextHtmlReader::Result read = RichTextHtmlReader::read(htmlOf(content, payload));
  message->cut = read.cut;
  for (const RichTextHtmlNode& node : read.nodes) {
    if (Element candidate = candidateFor(node)) {
      appendCandidate(message->elements, std::move(candidate));
    }
  }
  return message;
}

// One table describes both the message and its nested elements; contentF is not listed in it.
const platform::FieldTable<RichTextMessage>& RichTextMessage::fields() {
  static const auto table = platform::FieldTable<RichTextMessage>()
                                .field("content", &RichTextMessage::content)
                                .field("type", &RichTextMessage::type)
                                .field("repliedMessage", &RichTextMessage::repliedMessage)
                                .field("urlPath", &RichTextMessage::urlPath)
                                .field("elements", &RichTextMessage::elements)
                                .field("cut", &RichTextMessage::cut);
  return table;
}

}  // namespace ovra
