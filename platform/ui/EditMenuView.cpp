/*
 * Turns titles into a row of buttons and paints the bar, arrow and separators around them. The
 * constructor measures each title once; barWidth sums these natural widths so that the owner can
 * choose a frame, and layoutSubviews scales them to the frame really given. barRect is the shared
 * geometry: layout and drawing both take the bar's place from it, and it depends on the arrow's
 * direction. Separators are read from the button frames, so they follow the last layout.
 */
#include "platform/ui/EditMenuView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"

namespace ovra::platform {
namespace {

constexpr double kItemPadding = 12;
constexpr double kMinItemWidth = 48;
constexpr double kCornerRadius = 8;
const QColor kBarColor(34, 34, 34, 240);
const QColor kHighlight(255, 255, 255, 40);
const QColor kSeparator(255, 255, 255, 70);

}  // namespace

EditMenuView::EditMenuView(const std::vector<QString>& titles,
                           std::function<void(std::size_t)> onChoose) {
  const QFont font = FontAliases::shared().systemFont(14);
  const QFontMetricsF metrics(font);
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto* button = addSubview(std::make_unique<Button>());
    button->setTitle(titles[i]);
    button->setTitleColor(Qt::white);
    button->setTitleFont(font);
    button->addTarget(kControlEventTouchUpInside, [onChoose, i](Control&) {
      if (onChoose) onChoose(i);
    });
    button->addTarget(kControlEventTouchDown | kControlEventTouchDragEnter,
                      [](Control& c) { c.setBackgroundColor(kHighlight); });
    // Dragging off the button drops the highlight, and dragging back on sets it again through the
    // handler above.
    button->addTarget(kControlEventTouchUpInside | kControlEventTouchUpOutside |
                          kControlEventTouchCancel | kControlEventTouchDragExit,
                      [](Control& c) { c.setBackgroundColor(QColor()); });
    buttons_.push_back(button);
    // Rounded up so a fractional advance is not cut: 30.2 gives 31 + 24 = 55, while 20.3 gives 45
    // and is raised to 48.
    widths_.push_back(std::max(kMinItemWidth,
                               std::ceil(metrics.horizontalAdvance(titles[i])) + 2 * kItemPadding));
  }
  setFrame(QRectF(0, 0, barWidth(), kItemHeight + kArrowHeight));
}

EditMenuView::~EditMenuView() = default;

double EditMenuView::barWidth() const {
  double sum = 0;
  for (double w : widths_) sum += w;
  return sum;
}

void EditMenuView::setArrow(double tipX, bool pointsUp) {
  arrowX_ = tipX;
  arrowUp_ = pointsUp;
  // Turning the arrow moves the bar within the view, so the buttons need a new layout besides the
  // redraw.
  setNeedsLayout();
  setNeedsDisplay();
}

// Of the 44 units of height the bar takes 36: from 8 to 44 with the arrow up, from 0 to 36 with it
// down.
QRectF EditMenuView::barRect() const {
  const QRectF b = bounds();
  return QRectF(b.left(), b.top() + (arrowUp_ ? kArrowHeight : 0), b.width(), kItemHeight);
}

void EditMenuView::layoutSubviews() {
  View::layoutSubviews();
  const QRectF bar = barRect();
  // Items share any width the bar lost to the screen's edges.
  const double scale = barWidth() > 0 ? bar.width() / barWidth() : 1;
  double x = bar.left();
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    // Widths of 60 and 100 in a 120 wide bar scale by 0.75 to 45 and 75.
    const double w = widths_[i] * scale;
    buttons_[i]->setFrame(QRectF(x, bar.top(), w, bar.height()));
    x += w;
  }
}

void EditMenuView::draw(QPainter& painter) {
  const QRectF bar = barRect();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath path;
  path.addRoundedRect(bar, kCornerRadius, kCornerRadius);
  // Keeps the arrow's base off the rounded corners: in a 120 wide bar a tip asked for at 108 is
  // drawn at 104. The bar must be at least 32 wide for these bounds to be in order.
  const double tip = std::clamp(arrowX_, bar.left() + kCornerRadius + kArrowWidth / 2,
                                bar.right() - kCornerRadius - kArrowWidth / 2);
  QPainterPath arrow;
  if (arrowUp_) {
    // The base reaches half a unit into the bar, so the two shapes overlap and unite into one
    // outline.
    arrow.moveTo(tip - kArrowWidth / 2, bar.top() + 0.5);
    arrow.lineTo(tip, bar.top() - kArrowHeight);
    arrow.lineTo(tip + kArrowWidth / 2, bar.top() + 0.5);
  } else {
    arrow.moveTo(tip - kArrowWidth / 2, bar.bottom() - 0.5);
    arrow.lineTo(tip, bar.bottom() + kArrowHeight);
    arrow.lineTo(tip + kArrowWidth / 2, bar.bottom() - 0.5);
  }
  arrow.closeSubpath();
  // One fill of the united path, because the colour is translucent and two fills would show a
  // darker overlap.
  painter.fillPath(path.united(arrow), kBarColor);
  painter.setPen(QPen(kSeparator, 0.5));
  for (std::size_t i = 1; i < buttons_.size(); ++i) {
    const double x = buttons_[i]->frame().left();
    painter.drawLine(QPointF(x, bar.top() + 8), QPointF(x, bar.bottom() - 8));
  }
  painter.restore();
}

std::string EditMenuView::debugDescription() const {
  std::string out = "items=";
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (i) out += ",";
    out += "\"" + buttons_[i]->currentTitle().toStdString() + "\"";
  }
  // Names the menu's side of the target, the opposite of where the arrow points.
  out += arrowUp_ ? " below" : " above";
  return out;
}

}  // namespace ovra::platform
