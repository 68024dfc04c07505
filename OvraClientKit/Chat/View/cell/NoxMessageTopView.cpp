/*
 * Shows the sender's name at the left of the strip, centred in height. messageSendName stores the
 * flag at once but posts the label's change to the main queue, so a layout in between sees the new
 * flag with the old text. The posted task requests another layout once the name is set.
 */
#include "OvraClientKit/Chat/View/cell/NoxMessageTopView.h"

#include <QPointer>
#include <memory>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"

namespace ovra {

NoxMessageTopView::NoxMessageTopView(const QRectF& frame) : View(frame) {
  nameLabel_ = addSubview(std::make_unique<platform::Label>());
  nameLabel_->setTextAlignment(platform::TextAlignment::Left);
  nameLabel_->setFont(platform::FontAliases::shared().systemFont(12));
  nameLabel_->setTextColor(QColor(146, 146, 146));
}

void NoxMessageTopView::messageSendName(const std::string& name, bool isSender, std::int64_t) {
  isSender_ = isSender;
  QPointer<NoxMessageTopView> self(this);
  // The task owns a copy of the name, since the caller's string may be gone by the time it runs.
  platform::MainQueue::current().post([self, name, isSender] {
    if (!self) return;
    if (isSender) {
      self->nameLabel_->setHidden(true);
      return;
    }
    // Undoes the hiding left by an earlier row of the visitor's own when the view is reused.
    self->nameLabel_->setHidden(false);
    self->nameLabel_->setText(QString::fromStdString(name));
    self->nameLabel_->sizeToFit();
    self->setNeedsLayout();
  });
}

void NoxMessageTopView::layoutSubviews() {
  View::layoutSubviews();
  if (!isSender_) nameLabel_->setNumberOfLines(1);
  nameLabel_->sizeToFit();
  QRectF f = nameLabel_->frame();
  f.moveTo(3, bounds().height() / 2 - f.height() / 2);
  nameLabel_->setFrame(f);
}

}  // namespace ovra
