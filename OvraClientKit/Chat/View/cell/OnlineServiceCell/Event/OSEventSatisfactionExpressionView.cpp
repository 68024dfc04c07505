/*
 * Draws one level of a satisfaction survey as a face image above a one-line caption. setupContent
 * loads both faces of a level, one for each control state, so didClickIconBtnAction only has to
 * flip the button's selected flag. Positions come from layoutSubviews, which uses the view's
 * current width.
 */
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionExpressionView.h"

#include <QString>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"

namespace ovra {
namespace {

constexpr double kIconSide = 32;

}  // namespace

OSEventSatisfactionExpressionView::OSEventSatisfactionExpressionView(const QRectF& frame)
    : View(frame) {
  setBackgroundColor(Qt::transparent);
  icon_ = addSubview(std::make_unique<platform::Button>());
  // The row's tap recogniser on this view takes the touch, not the icon.
  icon_->setUserInteractionEnabled(false);
  content_ = addSubview(std::make_unique<platform::Label>());
  content_->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 12));
  content_->setTextColor(QColor(140, 140, 140));
  content_->setTextAlignment(platform::TextAlignment::Center);
  content_->setNumberOfLines(1);
}

// The level number ends both image names: level 3 gives OvraSatisfaction_expression_gray_3 for the
// normal state and OvraSatisfaction_expression_3 for the selected one. Passing true for gray
// selects the button and so shows the second image.
void OSEventSatisfactionExpressionView::setupContent(std::int64_t level, const std::string& title,
                                                     bool gray) {
  content_->setText(QString::fromStdString(title));
  const std::string n = std::to_string(level);
  icon_->setImage(NoxChatMessageBaseCell::bundleImage("OvraSatisfaction_expression_gray_" + n),
                  platform::kControlStateNormal);
  icon_->setImage(NoxChatMessageBaseCell::bundleImage("OvraSatisfaction_expression_" + n),
                  platform::kControlStateSelected);
  icon_->setSelected(gray);
}

void OSEventSatisfactionExpressionView::didClickIconBtnAction(bool selected) {
  icon_->setSelected(selected);
}

void OSEventSatisfactionExpressionView::layoutSubviews() {
  View::layoutSubviews();
  const QRectF b = bounds();
  // A width of 60 puts the icon at x = 14 and the caption at y = 38, so the content needs a height
  // of 56.
  icon_->setFrame(QRectF((b.width() - kIconSide) / 2, 0, kIconSide, kIconSide));
  content_->setFrame(QRectF(0, kIconSide + 6, b.width(), 18));
}

}  // namespace ovra
