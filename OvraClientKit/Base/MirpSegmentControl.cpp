/*
 * Draws a row of text tabs in a scrolling strip, with one marker view that is moved to the
 * selected tab. New names and size changes lead to reloadLayoutWithData, which discards the tabs
 * and the marker, builds them again from itemNames_ and selects the last tab. Taps and
 * setSelectedSegmentIndex meet in selectedBtn, which switches the selected button, scrolls the
 * strip and moves the marker.
 */
#include "OvraClientKit/Base/MirpSegmentControl.h"

#include <algorithm>

#include "OvraClientKit/Base/MirpSegmentControlDelegate.h"
#include "OvraClientKit/Category/StringExtension.h"
#include "OvraClientKit/Category/ViewFactory.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ScrollView.h"

namespace ovra {

namespace {

// Callers may pass fewer than three colours; each one left out becomes black.
QColor colorAt(const std::vector<QColor>& colors, std::size_t index) {
  return index < colors.size() ? colors[index] : QColor(Qt::black);
}

}  // namespace

MirpSegmentControl::MirpSegmentControl(const QRectF& frame, std::vector<QString> items,
                                       unsigned styleType, std::vector<QColor> colors)
    : OvraBaseView(frame),
      itemNames_(std::move(items)),
      styleType_(styleType),
      btnTitleColor_(colorAt(colors, 0)),
      btnSelectedColor_(colorAt(colors, 1)),
      underColor_(colorAt(colors, 2)) {}

// A control made with the constructor alone has no strip, and its reloads then store the names
// without building tabs.
std::unique_ptr<MirpSegmentControl> MirpSegmentControl::mirpSegmentControlWithFrame(
    const QRectF& frame, std::vector<QString> items, unsigned styleType,
    std::vector<QColor> colors) {
  return create<MirpSegmentControl>(frame, std::move(items), styleType, std::move(colors));
}

void MirpSegmentControl::setupSubviews() {
  OvraBaseView::setupSubviews();
  platform::ScrollView* strip = kit::viewfactory::scrollView(*this);
  // The strip fills the control: at the control's own origin it would push the tabs aside.
  strip->setFrame(bounds());
  bottomView_ = strip;
  reloadLayoutWithData();
}

void MirpSegmentControl::boundsSizeDidChange(const QSizeF& oldSize) {
  OvraBaseView::boundsSizeDidChange(oldSize);
  if (!bottomView_) return;
  bottomView_->setFrame(QRectF(QPointF(0, 0), bounds().size()));
  reloadLayoutWithData();
}

void MirpSegmentControl::reloadDataWithDatas(std::vector<QString> items) {
  itemNames_ = std::move(items);
  reloadLayoutWithData();
}

// Since a reload selects the last tab, the "请选择" tab is the selected one after this call.
void MirpSegmentControl::reloadDataWithData(const QString& title) {
  itemNames_.push_back(title);
  itemNames_.push_back(QStringLiteral("请选择"));
  reloadLayoutWithData();
}

void MirpSegmentControl::reloadLayoutWithData() {
  platform::ScrollView* strip = bottomView_.data();
  if (!strip) return;
  // The loop runs over a copy of the list, so removing views cannot disturb the iteration.
  const std::vector<platform::View*> old = strip->subviews();
  for (platform::View* view : old) view->removeFromSuperview();
  widthBtnArray_.clear();
  // These are raw pointers to buttons inside the views just removed, so they must go before new
  // tabs are added.
  storageAllBtn_.clear();
  tempBtn_ = nullptr;
  underline_ = nullptr;

  const double h = bounds().height();
  const QFont measureFont = platform::FontAliases::shared().font("PingFangSC-Medium", 14);
  const QFont titleFont = platform::FontAliases::shared().font("PingFangSC-Regular", 14);
  double contentWidth = 0;
  for (std::size_t i = 0; i < itemNames_.size(); ++i) {
    // Each tab starts after the widths and gaps of those before it: after widths 50 and 60 the
    // third starts at 50 + 12 + 60 + 12 = 124.
    double x = 0;
    for (double w : widthBtnArray_) x += w + kGap;
    const QString& title = itemNames_[i];
    // The width is measured in the Medium font although the button draws in Regular. An empty
    // title gives a tab of width 0 that still takes a gap.
    const double w = title.isEmpty() ? 0
                                     : kit::stringext::contentWidthWithFont(title.toStdString(),
                                                                            measureFont, 20);
    platform::View* holder = kit::viewfactory::viewWithBgColor(*strip, Qt::transparent);
    holder->setFrame(QRectF(x, 0, w, h));
    widthBtnArray_.push_back(w);
    // Taken from the last tab's right edge, so no gap trails the content; without tabs it stays 0.
    if (i + 1 == itemNames_.size()) contentWidth = holder->frame().right();
    platform::Button* button = kit::viewfactory::buttonWithType(
        *holder, kit::viewfactory::ButtonType::Custom, title, btnTitleColor_, Qt::transparent);
    button->setTag(kTagBase + int(i));
    button->setTitleFont(titleFont);
    button->setTitleColor(btnSelectedColor_, platform::kControlStateSelected);
    button->addTarget(platform::kControlEventTouchUpInside,
                      [this](platform::Button& b) { btnAction(b); });
    button->setFrame(QRectF(0, 0, w, h));
    storageAllBtn_.push_back(button);
  }
  strip->setContentSize(QSizeF(contentWidth, h));
  if (storageAllBtn_.empty()) return;  // no tabs: no marker

  platform::View* marker = kit::viewfactory::viewWithBgColor(*strip, underColor_);
  underline_ = marker;
  platform::Button* last = storageAllBtn_.back();
  const QRectF lastHolder = last->superview()->frame();
  if (styleType_ == 0) {
    // Style 0 puts a 32 by 2 bar on the bottom edge; only its x follows the tab, so setCenter is
    // given the bar's own y.
    marker->setFrame(QRectF(0, h - 2, 32, 2));
    marker->setCenter(QPointF(lastHolder.center().x(), marker->center().y()));
  } else {
    marker->setFrame(QRectF(0, h / 3, last->frame().width(), 0.75 * h));
    marker->setCornerRadius(5);
    // Behind the tabs, so the titles stay readable on the highlight.
    strip->sendSubviewToBack(marker);
    // Centring replaces the y set above: with h 44 the highlight is 33 high and spans 5.5 to 38.5.
    marker->setCenter(lastHolder.center());
  }
  strip->setContentOffset(QPointF(contentWidth - bounds().width(), 0), true);
  // Selecting comes last because it needs the new buttons, marker and content size. It also sets
  // the scroll offset again, this time from the tab's centre.
  setSelectedSegmentIndex(int(storageAllBtn_.size()) - 1);
}

void MirpSegmentControl::setSelectedSegmentIndex(int index) {
  if (index < 0 || std::size_t(index) >= storageAllBtn_.size()) return;
  selectedSegmentIndex_ = index;
  selectedBtn(storageAllBtn_[std::size_t(index)]);
}

void MirpSegmentControl::btnAction(platform::Button& button) {
  // Tags are the tab index plus kTagBase, so tag 1002 is the tab at index 2.
  const int index = button.tag() - kTagBase;
  if (auto d = delegate_.lock()) d->didClickSegmentedControl(index);
  selectedBtn(&button);
}

void MirpSegmentControl::selectedBtn(platform::Button* button) {
  // A call that arrives while another selection is still running is dropped.
  if (isPerformAnimation_ || !button) return;
  isPerformAnimation_ = true;
  if (tempBtn_ != button) {
    if (tempBtn_) tempBtn_->setSelected(false);
    tempBtn_ = button;
  }
  button->setSelected(true);

  platform::ScrollView* strip = bottomView_.data();
  const QRectF holder = button->superview()->frame();
  if (strip) {
    const double a = holder.x();
    const double b = holder.width();
    const double c = bounds().width();
    const double s = strip->contentSize().width();
    // Aims to centre the tab. With content 600 and control 320 wide, a 60-wide tab at 300 gives
    // 300 + 30 - 160 = 170. One at 200 gives 70, which is below 320 / 4, so the strip goes to its
    // start; one at 540 gives 410 and is cut to the largest offset, 280. Content narrower than the
    // control stays at 0.
    double offset = 0;
    if (s >= c) {
      offset = a + b / 2 - c / 2;
      if (offset < c / 4) offset = 0;
      if (offset > s - c) offset = s - c;
    }
    strip->setContentOffset(QPointF(offset, 0), true);
  }
  // Only x moves; the marker keeps the y that reloadLayoutWithData chose for the style.
  if (underline_) underline_->setCenter(QPointF(holder.center().x(), underline_->center().y()));
  isPerformAnimation_ = false;
}

}  // namespace ovra
