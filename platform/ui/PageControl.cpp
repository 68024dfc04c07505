/*
 * Keeps a page count and a current index, paints them as a centred row of dots, and turns a
 * finished tap into a step of one page. Each write of the index is clamped, so it stays between 0
 * and the count minus 1, or at 0 when there are no pages. Only a tap that really changes the page
 * sends the value-changed event.
 */
#include "platform/ui/PageControl.h"

#include <QPainter>
#include <algorithm>

#include "platform/ui/Touch.h"

namespace ovra::platform {
namespace {

constexpr double kDot = 7;
constexpr double kSpacing = 9;

}  // namespace

PageControl::PageControl(const QRectF& frame) : Control(frame) {}

void PageControl::setNumberOfPages(int pages) {
  numberOfPages_ = std::max(0, pages);
  // The inner max keeps the upper bound at 0 when there are no pages, since clamp needs low <=
  // high. Going from 5 pages to 3 while on page 4 lands on page 2.
  currentPage_ = std::clamp(currentPage_, 0, std::max(0, numberOfPages_ - 1));
  updateVisibility();
  setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
  currentPage_ = std::clamp(page, 0, std::max(0, numberOfPages_ - 1));
  setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides) {
  hidesForSinglePage_ = hides;
  updateVisibility();
}

void PageControl::updateVisibility() {
  if (hidesForSinglePage_) setHidden(numberOfPages_ <= 1);
}

void PageControl::setPageIndicatorTintColor(const QColor& color) {
  dot_ = color;
  setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorTintColor(const QColor& color) {
  current_ = color;
  setNeedsDisplay();
}

QSizeF PageControl::sizeForNumberOfPages(int pages) const {
  // Counts a gap for each dot, so 3 pages give 48 points, 9 more than draw() fills.
  return QSizeF(std::max(0, pages) * (kDot + kSpacing), 37);
}

void PageControl::touchesEnded(const Touches& touches, const TouchEvent& event) {
  const bool inside =
      !touches.empty() && pointInside(touches.front()->locationInView(this), &event);
  const double x = touches.empty() ? 0 : touches.front()->locationInView(this).x();
  Control::touchesEnded(touches, event);
  if (!inside || numberOfPages_ <= 1 || !isEnabled()) return;
  const int next =
      std::clamp(currentPage_ + (x < bounds().center().x() ? -1 : 1), 0, numberOfPages_ - 1);
  if (next == currentPage_) return;
  currentPage_ = next;
  setNeedsDisplay();
  sendActionsForControlEvents(kControlEventValueChanged);
}

void PageControl::draw(QPainter& painter) {
  const QRectF b = bounds();
  // Gaps lie only between dots: three dots take 3 * 7 + 2 * 9 = 39 points, so a row centred at x =
  // 50 starts at 30.5.
  const double width = numberOfPages_ * kDot + std::max(0, numberOfPages_ - 1) * kSpacing;
  double x = b.center().x() - width / 2;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < numberOfPages_; ++i, x += kDot + kSpacing) {
    painter.setBrush(i == currentPage_ ? current_ : dot_);
    painter.drawEllipse(QRectF(x, b.center().y() - kDot / 2, kDot, kDot));
  }
}

std::string PageControl::debugDescription() const {
  return "page=" + std::to_string(currentPage_) + "/" + std::to_string(numberOfPages_);
}

}  // namespace ovra::platform
