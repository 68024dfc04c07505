/*
 * Lays out pills from left to right in a horizontal scroll view and reports taps by index.
 * addBarItemView does the work in one pass: it removes the old pills, sizes each new one from its
 * title, and gives it a tap recognizer that leads through tapTouch to the delegate. Pills need
 * their model beforehand, because the title is measured only there.
 */
#include "OvraClientKit/Chat/View/chatBox/NoxChatBarFunctionView.h"

#include <QFontMetricsF>
#include <cmath>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBarItemView.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ovra {

NoxChatBarFunctionView::NoxChatBarFunctionView(const QRectF& frame) : View(frame) {
  setBackgroundColor(
      OvraKitCustomInfo::shareCustomInfo()->quickEntryBottom_backgroundColor.value_or(QColor()));
}

NoxChatBarFunctionView::~NoxChatBarFunctionView() = default;

void NoxChatBarFunctionView::setDelegate(NoxChatBarFunctionViewDelegate* delegate) {
  delegate_.set(delegate);
}

void NoxChatBarFunctionView::setDelegate(
    const std::shared_ptr<NoxChatBarFunctionViewDelegate>& delegate) {
  delegate_.set(delegate);
}

platform::ScrollView* NoxChatBarFunctionView::scrollView() {
  if (scrollView_) return scrollView_;
  auto scroll = std::make_unique<platform::ScrollView>();
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setShowsVerticalScrollIndicator(false);
  scrollView_ = addSubview(std::move(scroll));
  return scrollView_;
}

double NoxChatBarFunctionView::textContentWidth(const QString& text) {
  const QFontMetricsF metrics(platform::FontAliases::shared().font("PingFangSC-Regular", 12));
  // Narrowing to float first drops tiny excess from the metrics: 36.0000000001 becomes 36, not 37.
  // The font must match the pill label's, or titles are cut or padded.
  return std::ceil(static_cast<float>(metrics.horizontalAdvance(text)));
}

void NoxChatBarFunctionView::addBarItemView(
    std::vector<std::unique_ptr<NoxChatBarItemView>> items) {
  platform::ScrollView* scroll = scrollView();
  // Walks a copy, since removing a view changes the scroll view's own list.
  for (platform::View* old : std::vector<platform::View*>(scroll->subviews())) {
    // The scroll view's own indicators stay.
    if (old == scroll->verticalScrollIndicator() || old == scroll->horizontalScrollIndicator()) {
      continue;
    }
    old->removeFromSuperview();
  }
  scroll->setFrame(bounds());
  double x = kPillGap;
  int index = 0;
  for (auto& item : items) {
    NoxChatBarItemView* pill = scroll->addSubview(std::move(item));
    pill->setTag(index);
    pill->setUserInteractionEnabled(true);
    pill->setBorderColor(QColor(0, 0, 0, qRound(0.1 * 255)));
    pill->setBorderWidth(1);
    pill->setCornerRadius(OvraKitCustomInfo::shareCustomInfo()->quickEntryItem_cornerRadius);
    pill->setClipsToBounds(true);
    const QString title = QString::fromStdString(pill->model().titleStr);
    const double w = textContentWidth(title) + kPillPadding;
    kitUtils::customLogWithFunction(__func__, __LINE__,
                                    QStringLiteral("文本内容：%1   文本的宽：%2, 左边的偏移量：%3")
                                        .arg(title)
                                        .arg(w, 0, 'f', 6)
                                        .arg(x, 0, 'f', 6)
                                        .toStdString());
    // After each pill x is its right edge. A 30-point title gives w 54: the first pill spans 16 to
    // 70, and the next starts at 78.
    pill->setFrame(QRectF(x + kPillGap, kPillTop, w, kPillHeight));
    const int tag = index;
    pill->addGestureRecognizer(std::make_unique<platform::TapGestureRecognizer>(
        [this, tag](platform::TapGestureRecognizer&) { tapTouch(tag); }));
    x += w + kPillGap;
    ++index;
  }
  // The items were moved from, but the vector keeps its size, so empty() still tells whether there
  // were pills. Without pills the width equals the start gap plus the trailing space, 8 + 20. Zero
  // height leaves nothing to scroll vertically.
  scroll->setContentSize(QSizeF(items.empty() ? kEmptyContentWidth : x + kTrailingSpace, 0));
}

void NoxChatBarFunctionView::tapTouch(int tag) {
  // Without a delegate the tap is dropped.
  if (auto d = delegate_.lock()) d->NoxChatBarFunctionViewDidSelect(tag);
}

void NoxChatBarFunctionView::layoutSubviews() {
  View::layoutSubviews();
  // Tests the pointer instead of calling scrollView(), so a layout pass does not create the scroll
  // view. Pills keep their frames.
  if (scrollView_) scrollView_->setFrame(bounds());
}

}  // namespace ovra
