/*
 * Shows a row's time caption in a single label. One setter formats a date and the other takes a
 * ready text; both refit the label and request a layout, and layoutSubviews then centres it. No
 * time line means an empty text, not a hidden label.
 */
#include "OvraClientKit/Chat/View/cell/NoxMessageTopTimeView.h"

#include <memory>

#include "OvraClientKit/Category/DateCommon.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"

namespace ovra {
namespace {

// As wide as its whole line: a label reused from a shorter time would keep that width, and
// lay the longer one out cut to it.
void fitTimeLabel(platform::Label& label) {
  // Only the size changes here; the top-left corner stays until layoutSubviews centres the label.
  label.setFrame(QRectF(label.frame().topLeft(), label.sizeThatFits(QSizeF())));
}

}  // namespace

NoxMessageTopTimeView::NoxMessageTopTimeView(const QRectF& frame) : View(frame) {
  showTimeLabel_ = addSubview(std::make_unique<platform::Label>(frame));
  showTimeLabel_->setFont(platform::FontAliases::shared().systemFont(12));
  showTimeLabel_->setTextColor(QColor(146, 146, 146));
}

void NoxMessageTopTimeView::messageShowTimeLine(kit::Date date, bool show) {
  if (show) {
    // When no colour is configured the label keeps its present one, at first the grey set in the
    // constructor.
    const auto color = OvraKitCustomInfo::shareCustomInfo()->Chat_time_textColor;
    if (color) showTimeLabel_->setTextColor(*color);
    showTimeLabel_->setText(QString::fromStdString(kit::dateext::chatTimeInfo(date)));
  } else {
    showTimeLabel_->setText(QString());
  }
  fitTimeLabel(*showTimeLabel_);
  setNeedsLayout();
}

void NoxMessageTopTimeView::showTimeText(const KoxRowText* text) {
  text ? text->showIn(*showTimeLabel_) : showTimeLabel_->setText(QString());
  fitTimeLabel(*showTimeLabel_);
  setNeedsLayout();
}

void NoxMessageTopTimeView::layoutSubviews() {
  View::layoutSubviews();
  // Fitted before centring, because the centre is worked out from the label's size.
  fitTimeLabel(*showTimeLabel_);
  showTimeLabel_->setCenter(bounds().center());
}

}  // namespace ovra
