/*
 * Displays a message text that the row's layout has already built and measured, so configuring the
 * cell involves no parsing or measuring. The static helpers addChatLabel and showRowText hold the
 * label setup and sizing rules for use with other views as well. transferMessageString is a
 * separate path that builds an attributed string on demand. In both paths a view is named as the
 * tap source, and highlight events start from it.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextCell.h"

#include <algorithm>
#include <memory>
#include <string>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Category/KitTextTapTarget.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"

namespace ovra {

NoxChatMessageTextCell::NoxChatMessageTextCell(platform::TableViewCellStyle style,
                                               const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  chatLabel_ = addChatLabel(contentView());
}

// The parent owns the new label, and the returned pointer is valid only while the parent keeps it.
// Zero lines means no limit, so the height is bounded by the frame that showRowText sets.
platform::RichLabel* NoxChatMessageTextCell::addChatLabel(platform::View& parent) {
  auto* label = parent.addSubview(std::make_unique<platform::RichLabel>());
  label->setNumberOfLines(0);
  label->setFont(KoxRowTexts::regular(16));
  label->setTextColor(QColor(40, 39, 36));
  label->setUserInteractionEnabled(true);
  return label;
}

QColor NoxChatMessageTextCell::setTextLabelColor(bool isSender) {
  return KoxRowTexts::textColour(isSender);
}

QColor NoxChatMessageTextCell::highlightColor() { return KitTextEngine::highlightColor(); }

platform::AttributedString NoxChatMessageTextCell::transferMessageString(std::string_view text,
                                                                         const QFont& font,
                                                                         const QColor& foreColor,
                                                                         double lineHeight) {
  return transferMessageString(*this, text, font, foreColor, lineHeight);
}

// Each call makes its own tap target bound to source, so strings built for different views raise
// their events from their own view. The target must be given its view before the text is built
// around it.
platform::AttributedString NoxChatMessageTextCell::transferMessageString(platform::View& source,
                                                                         std::string_view text,
                                                                         const QFont& font,
                                                                         const QColor& foreColor,
                                                                         double lineHeight) {
  auto target = std::make_shared<KitTextTapTarget>();
  target->setView(&source);
  return KitTextEngine::messageText(text, font, foreColor, lineHeight, target);
}

void NoxChatMessageTextCell::showRowText(platform::Label& label, const KoxRowText* text,
                                         const QRectF& frame, platform::View& tapSource) {
  // A null text still takes the given frame and clears the label, so a reused row keeps neither
  // the old words nor the old position.
  if (!text) {
    label.setFrame(frame);
    label.setText(QString());
    return;
  }
  // The width is the text's own, while the height is capped by the frame. For a frame 80 high, a
  // text of 150 by 120 gives a label of 150 by 80, and one of 150 by 60 gives 150 by 60. The top
  // left corner stays at the frame's.
  const QSizeF used = text->size();
  label.setFrame(
      QRectF(frame.topLeft(), QSizeF(used.width(), std::min(used.height(), frame.height()))));
  text->showIn(label, &tapSource);
}

// The base class is configured first, and the read label and text are placed only when a message
// exists. The plain pointer passed to showRowText is needed only during that call.
void NoxChatMessageTextCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  readLabel()->setFrame(frame->unReadLabelF);
  showRowText(*chatLabel_, frame->messageText().get(), frame->chatLabelF, *this);
}

void NoxChatMessageTextCell::urlSkip(const std::string& text) {
  routerEvent(std::string(HuvRouterEventURLSkip), {{"url", text}});
}

// Asks kitUtils for the controller and does not consult this cell, so the result does not depend
// on where the cell sits in the view tree.
platform::ViewController* NoxChatMessageTextCell::getCurrentViewController() const {
  return kitUtils::Vog_GetController();
}

}  // namespace ovra
