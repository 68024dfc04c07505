/*
 * Keeps a fixed set of tappable labels and, beside them, the full question behind each one.
 * setupItem fills both from a page of items, reloadView stacks the labels, and tapLabel finds the
 * tapped label's position to pick the question that routerEvent sends.
 */
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotHotSubIssueView.h"

#include <QPointer>
#include <algorithm>
#include <memory>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ovra {

void OSRobotHotSubIssueView::setupSubviews() {
  OvraBaseView::setupSubviews();
  setBackgroundColor(Qt::transparent);
  QPointer<OSRobotHotSubIssueView> self(this);
  for (std::size_t i = 0; i < kLabelCount; ++i) {
    auto* label = addSubview(std::make_unique<platform::Label>());
    label->setNumberOfLines(2);
    label->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 14));
    label->setTextColor(QColor(38, 38, 38));
    label->setUserInteractionEnabled(true);
    label->addGestureRecognizer(
        std::make_unique<platform::TapGestureRecognizer>([self](platform::TapGestureRecognizer& t) {
          if (self) self->tapLabel(t);
        }));
    dataSource_.push_back(label);
  }
}

void OSRobotHotSubIssueView::setupItem(const platform::Json& items) {
  if (!items.is_array()) return;
  // Sized to the labels, not to items, so the two lists share one index. A shorter page leaves the
  // entries past its end as they were, in step with the labels that keep their text.
  questions_.resize(dataSource_.size());
  for (std::size_t i = 0; i < items.size() && i < dataSource_.size(); ++i) {
    dataSource_[i]->setText(QString::fromStdString(KoxMessageFrame::hotIssueShownText(items[i])));
    questions_[i] = KoxMessageFrame::hotIssueEntryText(items[i]);
  }
}

void OSRobotHotSubIssueView::reloadView(const std::vector<double>& heights) {
  double y = 0;
  for (std::size_t i = 0; i < dataSource_.size(); ++i) {
    // Heights of 20 and 40 put the first two labels at y 0 and 20, and the rest at y 60 with no
    // height, which hides their text area.
    const double h = i < heights.size() ? heights[i] : 0;
    dataSource_[i]->setFrame(QRectF(0, y, bounds().width(), h));
    y += h;
  }
}

void OSRobotHotSubIssueView::tapLabel(platform::TapGestureRecognizer& tap) {
  const auto* label = dynamic_cast<platform::Label*>(tap.view());
  if (!label) return;
  // The question as the robot gave it, though a very long one shows only its beginning.
  const auto at = std::find(dataSource_.begin(), dataSource_.end(), label);
  // A label that is not in the list gives an index equal to the list's size. That is past
  // questions_, so the label's own text is sent, as it also is before setupItem has filled
  // anything.
  const auto i = static_cast<std::size_t>(at - dataSource_.begin());
  const std::string text = i < questions_.size() ? questions_[i] : label->text().toStdString();
  routerEvent(std::string(HuvHotIssueSendMessageEventName),
              {{std::string(RouterEventGetSendTextMessage), text}});
}

}  // namespace ovra
