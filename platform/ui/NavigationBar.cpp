/*
 * Turns a NavigationItem into subviews and a drawn title. showItem() throws the old items away,
 * fills left_ and right_ with custom views or fresh buttons, and lays them out before it returns.
 * layoutSubviews() then works from those two lists and titleView_ alone, while draw() paints
 * title_ when there is no title view. Everything is placed below topInset_, which keeps the status
 * bar area free.
 */
#include "platform/ui/NavigationBar.h"

#include <QPainter>
#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra::platform {
namespace {
constexpr double kItemMargin = 8;
constexpr double kMinItemWidth = 44;

// The back chevron beside the back title, in the bar's tint.
Image backChevron(const QColor& color) {
  const double scale = std::max(1.0, ScreenProfile::main().scale());
  const QSizeF size(13, 21);
  // The image is made in device pixels and drawn in points: at scale 2 it is 26 by 42 pixels. The
  // 3 point pen reaches 1.5 beyond the line, so x runs from 0.5 to 11.5 and stays inside the 13
  // points.
  QImage pixels((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  pixels.fill(Qt::transparent);
  QPainter painter(&pixels);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  QPen pen(color, 3);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  const QPointF points[] = {{10, 2}, {2, 10.5}, {10, 19}};
  painter.drawPolyline(points, 3);
  return Image(std::move(pixels), scale);
}

}  // namespace

NavigationBar::NavigationBar(const QRectF& frame)
    : View(frame),
      titleFont_(FontAliases::shared().systemFont(17, QFont::DemiBold)),
      topInset_(ScreenProfile::main().safeAreaInsets().top) {
  setBackgroundColor(QColor(248, 248, 248));
}

NavigationBar::~NavigationBar() = default;

void NavigationBar::setTopInset(double inset) {
  topInset_ = inset;
  setNeedsLayout();
}

void NavigationBar::setTitleColor(const QColor& color) {
  titleColor_ = color;
  setNeedsDisplay();
}

void NavigationBar::setTitleFont(const QFont& font) {
  titleFont_ = font;
  setNeedsDisplay();
}

Button* NavigationBar::makeButton(const BarButtonItem& item) {
  auto button = std::make_unique<Button>();
  button->setTitle(item.title);
  button->setTitleColor(tintColor_);
  if (!item.image.isNull()) button->setImage(item.image);
  // The handler keeps its own copy of the action, so it doesn't depend on the item outliving the
  // button.
  auto action = item.action;
  button->addTarget(kControlEventTouchUpInside, [action](Control&) {
    if (action) action();
  });
  return addSubview(std::move(button));
}

void NavigationBar::clearItems() {
  auto drop = [](std::vector<View*>& views) {
    for (View* v : views) v->removeFromSuperview();
    views.clear();
  };
  drop(left_);
  drop(right_);
  if (titleView_) titleView_->removeFromSuperview();
  titleView_ = nullptr;
  // The back button is also in left_, so it has already been taken out with that list; just the
  // pointer is left to clear.
  backButton_ = nullptr;
}

void NavigationBar::showItem(const NavigationItem& item, const QString& backTitle,
                             std::function<void()> back) {
  clearItems();
  title_ = item.title;
  auto place = [this](const std::vector<BarButtonItem>& items, std::vector<View*>& out) {
    for (const auto& i : items) {
      if (i.customView) {
        addSubview(i.customView.get());
        out.push_back(i.customView.get());
      } else {
        out.push_back(makeButton(i));
      }
    }
  };
  place(item.leftBarButtonItems, left_);
  // Checked after the left items are placed: a single left item is enough to suppress the back
  // button.
  if (left_.empty() && !backTitle.isEmpty() && !item.hidesBackButton) {
    backButton_ =
        makeButton(BarButtonItem{backTitle, backChevron(tintColor_), std::move(back), nullptr});
    // A gap between chevron and title, paid for on the right so the title is never clipped.
    backButton_->setTitleEdgeInsets(EdgeInsets{0, 4, 0, -4});
    backButton_->setContentEdgeInsets(EdgeInsets{0, 0, 0, 4});
    left_.push_back(backButton_);
  }
  place(item.rightBarButtonItems, right_);
  if (item.titleView) {
    titleView_ = item.titleView.get();
    addSubview(titleView_);
  }
  // Placed at once: a new button is never painted at the bar's corner before its layout.
  setNeedsLayout();
  layoutIfNeeded();
  setNeedsDisplay();
}

// Left items run rightwards from the margin, right items leftwards from the other edge, so the
// first right item is the outermost. In a bar 320 wide, right buttons that need 50 and 30 points
// get x 262 to 312 and, widened to 44, x 218 to 262.
void NavigationBar::layoutSubviews() {
  double top = topInset_;
  double h = std::max(0.0, bounds().height() - top);
  double x = kItemMargin;
  for (View* v : left_) {
    double w = std::max(kMinItemWidth, v->sizeThatFits(QSizeF(bounds().width(), h)).width());
    // A view that isn't a Button keeps the width it came with, even below the minimum.
    if (dynamic_cast<Button*>(v) == nullptr) w = v->bounds().width();
    v->setFrame(QRectF(x, top, w, h));
    x += w;
  }
  double right = bounds().width() - kItemMargin;
  for (View* v : right_) {
    double w = std::max(kMinItemWidth, v->sizeThatFits(QSizeF(bounds().width(), h)).width());
    if (dynamic_cast<Button*>(v) == nullptr) w = v->bounds().width();
    right -= w;
    v->setFrame(QRectF(right, top, w, h));
  }
  if (titleView_) {
    QSizeF size = titleView_->bounds().size();
    titleView_->setCenter(QPointF(bounds().width() / 2, top + h / 2));
    // The title view keeps its own size; it is centred in the bar, not between the items.
    titleView_->setBounds(QRectF(QPointF(0, 0), size));
  }
}

void NavigationBar::draw(QPainter& painter) {
  if (titleView_ || title_.isEmpty()) return;
  QRectF area(0, topInset_, bounds().width(), bounds().height() - topInset_);
  painter.setFont(titleFont_);
  painter.setPen(titleColor_);
  painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, title_);
}

std::string NavigationBar::debugDescription() const {
  return title_.isEmpty() ? std::string() : "title=\"" + title_.toStdString() + "\"";
}

}  // namespace ovra::platform
