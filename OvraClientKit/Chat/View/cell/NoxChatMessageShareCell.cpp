/*
 * Places a NoxShareButton where the row's layout puts the picture and forwards its tap as a router
 * event. The button receives the message model, while the event carries the whole row frame, read
 * from modelFrame() at the moment of the tap, so a reused cell reports its current row.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageShareCell.h"

#include <QPointer>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxShareButton.h"
#include "platform/ui/Label.h"

namespace ovra {

NoxChatMessageShareCell::NoxChatMessageShareCell(platform::TableViewCellStyle style,
                                                 const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  shareButton_ = contentView().addSubview(std::make_unique<NoxShareButton>());
  // The button's handler holds a QPointer, so it does nothing once the cell is gone.
  QPointer<NoxChatMessageShareCell> self(this);
  shareButton_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->shareBtnClicked();
  });
}

void NoxChatMessageShareCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame) return;
  readLabel()->setFrame(frame->unReadLabelF);
  shareButton_->setFrame(frame->picViewF);
  shareButton_->setMessageModel(frame->model());
}

void NoxChatMessageShareCell::shareBtnClicked() {
  routerEvent(std::string(HuvRouterEventShareTapEvent), {{std::string(MessageKey), modelFrame()}});
}

}  // namespace ovra
