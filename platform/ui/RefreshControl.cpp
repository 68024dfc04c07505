/*
 * Turns a scroll view's overscroll into a cycle of idle, armed and refreshing. The scroll view,
 * found through superview(), reports scrolling, the end of a drag and wheel pushes; a long enough
 * pull by either route ends in startRefreshing(true), and beginRefreshing() takes the same path
 * without the event. Once refreshing, the hooks leave the state alone until endRefreshing(). The
 * inset that keeps the header in sight is set on start and taken back on end or removal.
 */
#include "platform/ui/RefreshControl.h"

#include <algorithm>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// Wheel pushes further apart than this start a new pull.
constexpr Duration kWheelPullWindow = 400ms;
constexpr double kTitleHeight = 16;

// Enum values index titles_, so a new state needs a larger array.
std::size_t slot(RefreshState state) { return static_cast<std::size_t>(state); }

}  // namespace

RefreshControl::RefreshControl() : Control(QRectF(0, 0, 0, kHeight)) {
  // Touches on the header belong to the scroll view's pan.
  setUserInteractionEnabled(false);
  spinner_ = addSubview(std::make_unique<ActivityIndicator>(ActivityIndicatorStyle::Gray));
  // The spinner has to show during the pull, before it starts turning.
  spinner_->setHidesWhenStopped(false);
  titleLabel_ = addSubview(std::make_unique<Label>());
  titleLabel_->setFont(FontAliases::shared().systemFont(12));
  titleLabel_->setTextColor(QColor(128, 128, 128));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setNumberOfLines(1);
  updateAppearance();
}

RefreshControl::~RefreshControl() = default;

ScrollView* RefreshControl::scrollView() const { return dynamic_cast<ScrollView*>(superview()); }

void RefreshControl::willMoveToSuperview(View* newSuperview) {
  // Taken out by hand: the scroll view forgets it.
  ScrollView* scroll = scrollView();
  // The pointer check leaves the inset alone when another header already holds the place.
  if (scroll && newSuperview != scroll && scroll->refreshControl_ == this) {
    scroll->refreshControl_ = nullptr;
    scroll->setRefreshInset(0);
  }
}

double RefreshControl::pullDistance() const {
  ScrollView* scroll = scrollView();
  if (!scroll) return 0;
  // With a top inset of 20 the content rests at y = -20; an offset of -90 gives a pull of 70, and
  // scrolling down clamps to 0.
  return std::max(0.0, -scroll->contentInset().top - scroll->contentOffset().y());
}

void RefreshControl::placeInScrollView() {
  ScrollView* scroll = scrollView();
  if (!scroll) return;
  const QRectF frame(0, -scroll->contentInset().top - kHeight, scroll->bounds().width(), kHeight);
  if (frame != this->frame()) setFrame(frame);
}

void RefreshControl::scrollViewDidScroll() {
  ScrollView* scroll = scrollView();
  if (!scroll || isRefreshing()) return;
  // Arming needs a finger down, so content springing back after release shows as idle.
  const bool armed = scroll->isDragging() && pullDistance() >= kTriggerDistance;
  setState(armed ? RefreshState::Armed : RefreshState::Idle);
  updateAppearance();
}

void RefreshControl::scrollViewWillEndDragging() {
  // Measures the pull afresh instead of relying on Armed; exactly 64 is enough.
  if (isRefreshing() || pullDistance() < kTriggerDistance) return;
  startRefreshing(true);
}

bool RefreshControl::wheelPulled(double amount) {
  if (isRefreshing()) return true;
  wheelPull_ += amount;
  wheelPullReset_.cancel();
  // Each push restarts the window: 30, 20 and 20 in quick succession reach 70 and start, while a
  // pause drops the sum to 0.
  wheelPullReset_ = MainQueue::current().after(kWheelPullWindow, [this] { wheelPull_ = 0; });
  if (wheelPull_ >= kTriggerDistance) {
    wheelPull_ = 0;
    wheelPullReset_.cancel();
    startRefreshing(true);
  }
  return true;
}

void RefreshControl::beginRefreshing() {
  if (!isRefreshing()) startRefreshing(false);
}

void RefreshControl::startRefreshing(bool byUser) {
  // The state changes first so that scrolling caused by the new inset finds isRefreshing() true.
  // The event goes last, so a handler may call endRefreshing() at once.
  setState(RefreshState::Refreshing);
  spinner_->startAnimating();
  updateAppearance();
  if (ScrollView* scroll = scrollView()) scroll->setRefreshInset(kHeight);
  if (byUser) sendActionsForControlEvents(kControlEventValueChanged);
}

void RefreshControl::endRefreshing() {
  if (!isRefreshing()) return;
  setState(RefreshState::Idle);
  spinner_->stopAnimating();
  updateAppearance();
  if (ScrollView* scroll = scrollView()) scroll->setRefreshInset(0);
}

void RefreshControl::setState(RefreshState state) {
  if (state == state_) return;
  state_ = state;
  titleLabel_->setText(titles_[slot(state)]);
  setNeedsLayout();
}

void RefreshControl::setTitle(const QString& title, RefreshState state) {
  titles_[slot(state)] = title;
  // Titles of other states wait in titles_ until setState() shows them.
  if (state == state_) titleLabel_->setText(title);
  setNeedsLayout();
}

QString RefreshControl::title(RefreshState state) const { return titles_[slot(state)]; }

void RefreshControl::setTintColor(const QColor& color) {
  spinner_->setColor(color);
  titleLabel_->setTextColor(color);
}

void RefreshControl::updateAppearance() {
  // Pulling fades the spinner in; armed and refreshing show it whole.
  double shown = 1;
  // A pull of 32 gives an alpha of 0.5.
  if (state_ == RefreshState::Idle) shown = std::min(1.0, pullDistance() / kTriggerDistance);
  spinner_->setAlpha(shown);
  titleLabel_->setAlpha(shown);
}

void RefreshControl::layoutSubviews() {
  Control::layoutSubviews();
  const QRectF b = bounds();
  const bool titled = !titleLabel_->text().isEmpty();
  titleLabel_->setHidden(!titled);
  const QSizeF s = spinner_->bounds().size();
  // A spinner 20 high with a title makes a block of 40, so top is 7; without one top is 17.
  const double block = s.height() + (titled ? 4 + kTitleHeight : 0);
  const double top = (b.height() - block) / 2;
  spinner_->setFrame(QRectF((b.width() - s.width()) / 2, top, s.width(), s.height()));
  titleLabel_->setFrame(QRectF(0, top + s.height() + 4, b.width(), kTitleHeight));
}

std::string RefreshControl::debugDescription() const {
  switch (state_) {
    case RefreshState::Idle:
      return "state=idle";
    case RefreshState::Armed:
      return "state=armed";
    case RefreshState::Refreshing:
      return "state=refreshing";
  }
  return {};
}

}  // namespace ovra::platform
