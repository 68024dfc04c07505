/*
 * Shows a survey tag as an outlined title with two looks, chosen and plain. didClickTagBtnAction
 * switches between them: it stores the flag that isChosen reports and recolours border, background
 * and title together. The constructor runs it with false so that a new tag starts plain, while
 * setupContent changes the title and leaves the look as it is.
 */
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionTagView.h"

#include <QString>

#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"

namespace ovra {
namespace {

const QColor kChosen(250, 173, 20);
const QColor kPlainBorder(217, 217, 217);
const QColor kPlainTitle(140, 140, 140);

}  // namespace

OSEventSatisfactionTagView::OSEventSatisfactionTagView(const QRectF& frame) : View(frame) {
  setBackgroundColor(Qt::transparent);
  content_ = addSubview(std::make_unique<platform::Button>(bounds()));
  // The row's tap recogniser on this view takes the touch, not the button.
  content_->setUserInteractionEnabled(false);
  content_->setCornerRadius(4);
  content_->setClipsToBounds(true);
  content_->setBorderWidth(1);
  content_->setBorderColor(kPlainBorder);
  content_->setTitleFont(platform::FontAliases::shared().font("PingFangSC-Regular", 13));
  didClickTagBtnAction(false);
}

void OSEventSatisfactionTagView::setupContent(const std::string& text) {
  content_->setTitle(QString::fromStdString(text), platform::kControlStateNormal);
}

void OSEventSatisfactionTagView::didClickTagBtnAction(bool selected) {
  chosen_ = selected;
  if (selected) {
    content_->setBorderColor(kChosen);
    // The fill is a copy of the chosen colour at 6% opacity, so the constant stays opaque for the
    // border and title.
    QColor wash = kChosen;
    wash.setAlphaF(0.06);
    content_->setBackgroundColor(wash);
    content_->setTitleColor(kChosen, platform::kControlStateNormal);
  } else {
    content_->setBorderColor(kPlainBorder);
    content_->setBackgroundColor(Qt::transparent);
    content_->setTitleColor(kPlainTitle, platform::kControlStateNormal);
  }
}

void OSEventSatisfactionTagView::layoutSubviews() {
  View::layoutSubviews();
  content_->setFrame(bounds());
}

}  // namespace ovra
