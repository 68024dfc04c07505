/*
 * Fills the queue notice from its frame and turns a tap on its button into a notification. The
 * constructor builds the pill and the button once, and setModelFrame places and fills them again
 * for each row. The tap handler changes views only and leaves the frame alone, so the next
 * configuration brings the button back. The two static helpers also style the system-event row, so
 * a change in them shows in both.
 */
#include "OvraClientKit/Chat/View/cell/OSEventQueueCell.h"

#include <QPointer>
#include <cmath>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxHeadImageView.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ovra {

void OSEventQueueCell::stylePill(platform::Label& label) {
  label.setNumberOfLines(1);
  label.setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 12));
  label.setTextColor(Qt::white);
  label.setBackgroundColor(QColor(200, 203, 206));
  label.setTextAlignment(platform::TextAlignment::Center);
  label.setCornerRadius(2);
  label.setClipsToBounds(true);
}

void OSEventQueueCell::hideMessageParts(NoxChatMessageBaseCell& cell) {
  cell.bubbleView()->setHidden(true);
  cell.nameLabel()->setHidden(true);
  cell.headImageView()->setHidden(true);
  cell.activityView()->stopAnimating();
  cell.activityView()->setHidden(true);
  cell.retryButton()->setHidden(true);
}

OSEventQueueCell::OSEventQueueCell(platform::TableViewCellStyle style,
                                   const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  titleLbl_ = contentView().addSubview(std::make_unique<platform::Label>());
  stylePill(*titleLbl_);
  leaveQueueBtn_ = contentView().addSubview(std::make_unique<platform::Button>());
  leaveQueueBtn_->setTitle(QStringLiteral("放弃排队"));
  leaveQueueBtn_->setTitleColor(QColor(24, 144, 255));
  leaveQueueBtn_->setTitleFont(platform::FontAliases::shared().font("PingFangSC-Regular", 12));
  // The weak pointer turns null when the cell is destroyed, so a late tap does nothing.
  QPointer<OSEventQueueCell> self(this);
  leaveQueueBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->leavaAction();
  });
  hideMessageParts(*this);
}

void OSEventQueueCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  // Has to follow the base configuration, which works on these same parts.
  hideMessageParts(*this);
  if (!frame || !frame->model() || !frame->model()->message) return;
  // The base layout may queue a spinner for a visitor-side row; a notice never shows one.
  QPointer<OSEventQueueCell> self(this);
  platform::MainQueue::current().post([self, frame] {
    // The cell may have been reused for another row before the post runs; comparing the frames
    // leaves that row alone.
    if (self && self->modelFrame() == frame) hideMessageParts(*self);
  });
  titleLbl_->setFrame(frame->chatLabelF);
  titleLbl_->setText(QString::fromStdString(frame->model()->message->contentText()));
  leaveQueueBtn_->setFrame(frame->custTitleF);
  // Undoes the hiding done by leavaAction when the cell is reused.
  leaveQueueBtn_->setHidden(false);
}

void OSEventQueueCell::leavaAction() {
  leaveQueueBtn_->setHidden(true);
  const auto& frame = modelFrame();
  if (frame) {
    // The layout width loses its fraction before centring: 375.6 becomes 375, so a pill 200 wide
    // starts at 87.5. Its height and vertical place stay.
    const double width = std::trunc(frame->layoutWidth());
    const QRectF label = frame->chatLabelF;
    titleLbl_->setFrame(
        QRectF((width - label.width()) / 2, label.y(), label.width(), label.height()));
  }
  auto& center = platform::NotificationCenter::defaultCenter();
  if (frame && frame->model()) {
    center.post(OSLeaveQueueNotification, frame->model());
  } else {
    // Without a model the notification still goes out, with an empty string, so an observer must
    // tell the two payload types apart.
    center.post(OSLeaveQueueNotification, std::string());
  }
}

}  // namespace ovra
