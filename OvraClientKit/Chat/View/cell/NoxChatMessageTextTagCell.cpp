/*
 * Draws a chat row made of a text label with a cloud of coloured, tappable tags, on top of what
 * the base cell draws. Text drawing is handed to the plain text cell's helpers, and all rectangles
 * come from the row's layout frame, so a frame must be laid out before it is set here. Setting a
 * frame fills the label, gives each tag its colour, and then queues the bubble's final placement
 * on the main queue. Taps travel the other way: the cloud's callback passes the tag's attachment
 * on as a router event.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextTagCell.h"

#include <QPointer>
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextCell.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OvraMessageTextTagModel.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/TagCloudView.h"

namespace ovra {
namespace {

// Leading hex digits of a pair, as a scanner reads them: "A7" 167, "7Z" 7, "Z7" 0.
int hexPair(std::string_view pair) {
  int value = 0;
  for (char ch : pair) {
    if (!std::isxdigit(static_cast<unsigned char>(ch))) break;
    // The letter branch holds for upper case only, so the caller must convert first: 'F' gives 15,
    // whereas 'f' would give 47.
    value = value * 16 + (std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : ch - 'A' + 10);
  }
  return value;
}

}  // namespace

NoxChatMessageTextTagCell::NoxChatMessageTextTagCell(platform::TableViewCellStyle style,
                                                     const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  chatLabel_ = NoxChatMessageTextCell::addChatLabel(contentView());
  // The layout measures the tag area with the very same set-up.
  textTagView_ = contentView().addSubview(
      std::make_unique<platform::TagCloudView>(KoxMessageFrame::textTagCloudConfig()));
  textTagView_->setBackgroundColor(Qt::transparent);
  // The callback holds a guarded pointer, so a tap delivered after the cell is destroyed does
  // nothing.
  QPointer<NoxChatMessageTextTagCell> self(this);
  textTagView_->onTagTapped = [self](int, const platform::TagCloudView::Tag& tag) {
    if (self) self->didSelectTag(tag.attachment);
  };
}

QColor NoxChatMessageTextTagCell::setTextLabelColor(bool isSender) const {
  return NoxChatMessageTextCell::setTextLabelColor(isSender);
}

platform::AttributedString NoxChatMessageTextTagCell::transferMessageString(std::string_view text,
                                                                            const QFont& font,
                                                                            const QColor& foreColor,
                                                                            double lineHeight) {
  return NoxChatMessageTextCell::transferMessageString(*this, text, font, foreColor, lineHeight);
}

void NoxChatMessageTextTagCell::urlSkip(const std::string& text) {
  routerEvent(std::string(HuvRouterEventURLSkip), {{"url", text}});
}

void NoxChatMessageTextTagCell::didSelectTag(const std::string& fullText) {
  routerEvent(std::string(HuvHotIssueSendMessageEventName),
              {{std::string(RouterEventGetSendTextMessage), fullText}});
}

std::optional<QColor> NoxChatMessageTextTagCell::colorWithHexString(std::string_view text,
                                                                    double alpha) {
  std::string s;
  for (char ch : text) {
    // Every '#' goes before the trimming, so blanks that stood behind one, as in "# 1A2B3C",
    // become leading blanks and are trimmed too.
    if (ch != '#') s.push_back(ch);
  }
  const auto blank = [](unsigned char ch) { return std::isspace(ch) != 0; };
  while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.pop_back();
  std::size_t start = 0;
  while (start < s.size() && blank(static_cast<unsigned char>(s[start]))) ++start;
  s.erase(0, start);
  if (s.size() < 6) return std::nullopt;
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  // " #1a2B3c " has become "1A2B3C" by now and gives red 26, green 43, blue 60. Characters after
  // the sixth are ignored, and a pair that starts with a non-digit counts as 0 instead of failing
  // the whole colour.
  const std::string_view v(s);
  QColor colour(hexPair(v.substr(0, 2)), hexPair(v.substr(2, 2)), hexPair(v.substr(4, 2)));
  colour.setAlphaF(alpha);
  return colour;
}

void NoxChatMessageTextTagCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  const auto& model = *frame->model();
  const auto tagModel = model.message->contentAs<OvraMessageTextTagModel>();
  readLabel()->setFrame(frame->unReadLabelF);
  NoxChatMessageTextCell::showRowText(*chatLabel_, frame->messageText().get(), frame->chatLabelF,
                                      *this);

  textTagView_->setFrame(frame->textTagViewF);
  std::vector<platform::TagCloudView::Tag> tags;
  // Without tag content the list stays empty, and setting it below clears the tags a reused cell
  // showed for its former row.
  if (tagModel) {
    tags = KoxMessageFrame::textTags(*tagModel);
    // The shown texts and sizes are the layout's; only the colour is read here.
    std::size_t shown = 0;
    for (const auto& sub : tagModel->tags) {
      // The layout's list may be shorter than the model's, so the loop ends once each shown tag
      // has its colour.
      if (shown == tags.size()) break;
      if (!sub) continue;
      // The index moves only past non-null entries, which pairs the two lists as long as textTags
      // keeps the model's order and leaves out the same nulls: for {A, null, B}, B colours
      // tags[1].
      auto& style = tags[shown++].style;
      // The default goes in first, so a blank or too short colour needs no branch of its own.
      style.backgroundColor = QColor(16, 162, 243);
      if (KoxLibUtils::isBlankString(sub->bgColor)) continue;
      if (const auto parsed = colorWithHexString(sub->bgColor, 1.0))
        style.backgroundColor = *parsed;
    }
  }
  textTagView_->setTags(std::move(tags));

  // The bubble encloses text and tags; queued after the base cell's bubble placement.
  QPointer<NoxChatMessageTextTagCell> self(this);
  platform::MainQueue::current().post([self, frame] {
    // By the time this runs the cell may be gone or bound to another row, whose bubble must not
    // get this row's rectangle.
    if (self && self->modelFrame() == frame)
      self->bubbleView()->setFrame(frame->textTagBubbleViewF);
  });
}

}  // namespace ovra
