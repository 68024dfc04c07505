/*
 * Shows a text that the row's layout has already prepared, using the same sizing and tap handling
 * as the plain text row through NoxChatMessageTextCell::showRowText. The label is made in
 * setupSubviews and refilled by setWithModel.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichTextCell.h"

#include <utility>

#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextCell.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "platform/ui/RichLabel.h"

namespace ovra {
namespace {

QFont elementFont() { return KoxRowTexts::regular(16); }

}  // namespace

void NoxChatMessageRichTextCell::setupSubviews() {
  OvraBaseView::setupSubviews();
  setBackgroundColor(Qt::transparent);
  chatLabel_ = addSubview(std::make_unique<platform::RichLabel>());
  chatLabel_->setNumberOfLines(0);
  chatLabel_->setFont(elementFont());
  chatLabel_->setTextColor(QColor(40, 39, 36));
  chatLabel_->setUserInteractionEnabled(true);
}

// Keeps shared ownership of both the element and its text for as long as they are shown. Passing
// *this as the tap source makes highlight taps start from this element view.
void NoxChatMessageRichTextCell::setWithModel(std::shared_ptr<RichTextMessage> model,
                                              std::shared_ptr<const KoxRowText> text) {
  model_ = std::move(model);
  text_ = std::move(text);
  if (!model_ || !chatLabel_) return;
  const QRectF area(0, 0, model_->contentF.width, model_->contentF.height);
  // Without a text the label is emptied explicitly, so nothing from an earlier call stays visible.
  if (!text_) {
    chatLabel_->setFrame(area);
    chatLabel_->setText(QString());
    return;
  }
  // Sized as the row's layout laid the element out, never taller than its place.
  NoxChatMessageTextCell::showRowText(*chatLabel_, text_.get(), area, *this);
}

}  // namespace ovra
