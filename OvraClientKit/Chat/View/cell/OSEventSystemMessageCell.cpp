/*
 * Shows a service event's text in a pill styled by the queue row's static helpers, so it has no
 * look of its own to maintain. The base row is configured first, then the pill takes its place and
 * text from the frame.
 */
#include "OvraClientKit/Chat/View/cell/OSEventSystemMessageCell.h"

#include <memory>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/View/cell/OSEventQueueCell.h"
#include "platform/ui/Label.h"

namespace ovra {

OSEventSystemMessageCell::OSEventSystemMessageCell(platform::TableViewCellStyle style,
                                                   const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  OSEventQueueCell::hideMessageParts(*this);
  titleLbl_ = contentView().addSubview(std::make_unique<platform::Label>());
  OSEventQueueCell::stylePill(*titleLbl_);
}

void OSEventSystemMessageCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  // Frame, model and message may each be null; the pill then stays as it was.
  if (!frame || !frame->model() || !frame->model()->message) return;
  titleLbl_->setFrame(frame->chatLabelF);
  titleLbl_->setText(QString::fromStdString(frame->model()->message->contentText()));
}

}  // namespace ovra
