/*
 * Shows a placeholder text in a wrapping label on top of the base row. The base cell takes the
 * frame first, then the read label and the text label are placed from the rectangles the layout
 * computed, and the frame's prepared text draws itself into the label.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageUnsupportCell.h"

#include <memory>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"

namespace ovra {

NoxChatMessageUnsupportCell::NoxChatMessageUnsupportCell(platform::TableViewCellStyle style,
                                                         const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  chatLabel_ = contentView().addSubview(std::make_unique<platform::RichLabel>());
  chatLabel_->setNumberOfLines(0);
  chatLabel_->setFont(KoxRowTexts::regular(16));
  chatLabel_->setTextColor(QColor(40, 39, 36));
}

void NoxChatMessageUnsupportCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  // The base cell has taken the frame already; without a message there is nothing to place, so the
  // labels stay as they were.
  if (!frame || !frame->model() || !frame->model()->message) return;
  readLabel()->setFrame(frame->unReadLabelF);
  chatLabel_->setFrame(frame->chatLabelF);
  if (const auto text = frame->messageText()) text->showIn(*chatLabel_, this);
}

}  // namespace ovra
