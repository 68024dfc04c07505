/*
 * Scrolls content by moving the origin of the view's own bounds: drags, wheel steps, animations,
 * deceleration and zoom pass their result to applyContentOffset(), which informs the delegate,
 * refresh control and indicators. Timed motion is one state machine, where motion_ names the mode,
 * a repeating timer calls tick(), and finishMotion() reports the end while stopScrolling() drops
 * the motion silently. A pan runs through beginDrag(), rubber-banded moves and endDrag(), which
 * hands over to an animation or to deceleration. Delegate callbacks may start another motion or
 * destroy the view, so the order of state changes around them matters.
 */
#include "platform/ui/ScrollView.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// Period of the motion and fade timers. Positions are computed from elapsed time, so a late tick
// skips ahead instead of slowing the motion.
constexpr Duration kFrame = 16ms;
constexpr Duration kAnimationDuration = 300ms;
constexpr double kSpringOmega = 12.0;       // 1/s, critically damped spring back
constexpr double kStopVelocity = 8.0;       // points per second
constexpr double kMinFlingVelocity = 50.0;  // below this a release does not decelerate
constexpr double kSnapDistance = 0.5;
constexpr double kPageFlingVelocity = 400.0;  // a slower release settles on the nearest page
constexpr Duration kRefreshInsetAnimation = 250ms;

// Scroll indicators: thin rounded bars inside the edges.
constexpr double kIndicatorThickness = 2.5;
constexpr double kIndicatorMargin = 3;
constexpr double kIndicatorMinLength = 36;
const QColor kIndicatorColor(0, 0, 0, 90);

double seconds(Duration d) { return std::chrono::duration<double>(d).count(); }

// Cubic ease-out. Clamping t lets a late last tick land on exactly 1; halfway through the time the
// motion has covered 0.875 of the way.
double easeOut(double t) { return 1.0 - std::pow(1.0 - std::clamp(t, 0.0, 1.0), 3.0); }

// The rubber band: the further past the edge, the less the content follows.
double rubber(double overshoot, double dimension) {
  // An axis without length would divide by zero below.
  if (dimension <= 0) return 0;
  const double sign = overshoot < 0 ? -1.0 : 1.0;
  const double x = std::abs(overshoot);
  // The result grows more slowly than the pull and stays below dimension: 100 points past the edge
  // of an 800 point view show as about 51.
  return sign * (1.0 - 1.0 / (x * 0.55 / dimension + 1.0)) * dimension;
}

// The scroll view's pan also tells it when a finger lands, so a touch stops deceleration.
class ScrollPanGestureRecognizer : public PanGestureRecognizer {
 public:
  ScrollPanGestureRecognizer(Action action, std::function<void(bool)> tracking)
      : PanGestureRecognizer(std::move(action)), tracking_(std::move(tracking)) {}

 protected:
  // Reports at touch down, without waiting for the pan to be recognized, so a resting finger can
  // already stop the content.
  void touchesBegan(const Touches& touches, const TouchEvent& event) override {
    PanGestureRecognizer::touchesBegan(touches, event);
    if (tracking_) tracking_(true);
  }
  void touchesEnded(const Touches& touches, const TouchEvent& event) override {
    PanGestureRecognizer::touchesEnded(touches, event);
    if (tracking_) tracking_(false);
  }
  void touchesCancelled(const Touches& touches, const TouchEvent& event) override {
    PanGestureRecognizer::touchesCancelled(touches, event);
    if (tracking_) tracking_(false);
  }

 private:
  std::function<void(bool)> tracking_;
};

}  // namespace

ScrollView::ScrollView(const QRectF& frame) : View(frame) {
  setClipsToBounds(true);
  auto pan =
      std::make_unique<ScrollPanGestureRecognizer>([this](GestureRecognizer& g) { handlePan(g); },
                                                   [this](bool down) {
                                                     // An offset animation, page settling included, runs
                                                     // on under a resting finger until beginDrag() stops
                                                     // it.
                                                     tracking_ = down;
                                                     if (down && motion_ == Motion::Decelerate)
                                                       stopScrolling();
                                                   });
  pan->setCancelsTouchesInView(true);
  pan_ = addGestureRecognizer(std::move(pan));
  pinch_ = addGestureRecognizer(
      std::make_unique<PinchGestureRecognizer>([this](GestureRecognizer& g) { handlePinch(g); }));
  pinch_->shouldBegin = [this](GestureRecognizer&) {
    // Without a zoom view, or with a scale range of a single value, a pinch has nothing to change.
    return zoomView() != nullptr && maximumZoomScale_ > minimumZoomScale_;
  };
  pan_->shouldBegin = [this](GestureRecognizer&) { return scrollEnabled_; };
}

ScrollView::~ScrollView() = default;

void ScrollView::setDelegate(const std::shared_ptr<ScrollViewDelegate>& delegate) {
  delegate_.set(delegate);
}
void ScrollView::setDelegate(ScrollViewDelegate* delegate) { delegate_.set(delegate); }

void ScrollView::setContentSize(const QSizeF& size) {
  if (size == contentSize_) return;
  const QSizeF old = contentSize_;
  // The offset is not clamped here, even when smaller content leaves it past the new maximum.
  contentSize_ = size;
  if (indicatorV_ || indicatorH_) layoutIndicators();
  emit contentSizeChanged(old);
}

void ScrollView::setContentInset(const EdgeInsets& insets) {
  contentInset_ = insets;
  if (refreshControl_) refreshControl_->placeInScrollView();
}

EdgeInsets ScrollView::adjustedContentInset() const {
  EdgeInsets insets = contentInset_;
  // Kept apart from the caller's inset so that either can change alone; the offset limits are
  // computed from the sum.
  insets.top += refreshInsetTop_;
  return insets;
}

QPointF ScrollView::minimumContentOffset() const {
  const EdgeInsets in = adjustedContentInset();
  // Insets make the minimum negative: a top inset of 44 lets the content rest at y = -44.
  return {-in.left, -in.top};
}

QPointF ScrollView::maximumContentOffset() const {
  const QSizeF s = bounds().size();
  const EdgeInsets in = adjustedContentInset();
  // Content smaller than the view would give a maximum below the minimum, which std::clamp does
  // not allow. The lower bound prevents that: 300 points of content in an 800 point view without
  // insets give 0, not -500.
  return {std::max(contentSize_.width() + in.right - s.width(), -in.left),
          std::max(contentSize_.height() + in.bottom - s.height(), -in.top)};
}

QPointF ScrollView::clampOffset(QPointF o) const {
  const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
  return {std::clamp(o.x(), lo.x(), hi.x()), std::clamp(o.y(), lo.y(), hi.y())};
}

QPointF ScrollView::rubberBand(QPointF o) const {
  const QPointF c = clampOffset(o);
  if (!bounces_) return c;
  const QSizeF s = bounds().size();
  // Only the part beyond the limits is damped. Inside them o equals c and passes through
  // unchanged.
  return {c.x() + rubber(o.x() - c.x(), s.width()), c.y() + rubber(o.y() - c.y(), s.height())};
}

bool ScrollView::canScrollHorizontally() const {
  const EdgeInsets in = adjustedContentInset();
  // Content that fits exactly does not scroll, unless alwaysBounceHorizontal_ lets it be pulled
  // against the rubber band.
  return alwaysBounceHorizontal_ || contentSize_.width() + in.left + in.right > bounds().width();
}

bool ScrollView::canScrollVertically() const {
  const EdgeInsets in = adjustedContentInset();
  return alwaysBounceVertical_ || contentSize_.height() + in.top + in.bottom > bounds().height();
}

// Takes the offset as given; callers clamp or rubber-band it first where they need to. The
// subclass hook runs before the delegate, and the signal comes last.
void ScrollView::applyContentOffset(const QPointF& offset) {
  if (offset == contentOffset()) return;
  // The hook or the delegate may destroy this view. guard then turns null and the remaining steps,
  // which use members, are skipped.
  QPointer<ScrollView> guard(this);
  QRectF b = bounds();
  b.moveTopLeft(offset);
  setBounds(b);
  contentOffsetDidChange();
  if (!guard) return;
  if (auto d = delegate_.lock()) d->scrollViewDidScroll(*this);
  if (!guard) return;
  if (refreshControl_) refreshControl_->scrollViewDidScroll();
  // Indicators follow the visitor's scrolling, not offsets set from code.
  if (dragging_ || decelerating_ || wheelScrolling_) {
    showIndicators();
  } else if (indicatorV_ || indicatorH_) {
    layoutIndicators();
  }
  emit contentOffsetChanged();
}

// Moves the shown offset together with the state of a running motion or drag, so that it carries
// on from the new place instead of jumping back on the next tick or finger move.
void ScrollView::shiftContentOffset(QPointF delta) {
  if (delta.isNull()) return;
  const QPointF target = contentOffset() + delta;
  // Shifted before the offset is applied, because callbacks from applyContentOffset() may start a
  // new motion that must not be shifted as well.
  motionFrom_ += delta;
  motionTo_ += delta;
  for (AxisMotion* a : {&axisX_, &axisY_}) {
    const double d = a == &axisX_ ? delta.x() : delta.y();
    a->start += d;
    a->position += d;
    a->edge += d;
  }
  if (dragging_) {
    // The next move must continue from what is shown, rubber band included.
    const QPointF t = pan_->translationInView(this);
    // Inverts the formula in handlePan(), where the proposed offset is start minus translation.
    // With a target of 130 and a translation of -40 the start becomes 90, and the next move
    // proposes 90 + 40 = 130 again.
    dragStartOffset_ = QPointF(target.x() + (canScrollHorizontally() ? t.x() : 0),
                               target.y() + (canScrollVertically() ? t.y() : 0));
  }
  applyContentOffset(target);
}

// An offset animation answers with its destination. Deceleration and zoom animation answer with
// the offset shown now.
QPointF ScrollView::restingContentOffset() const {
  return motion_ == Motion::Animate ? motionTo_ : contentOffset();
}

// Returns false and changes nothing unless an offset animation is running, so the caller must then
// move the offset itself.
bool ScrollView::retargetOffsetAnimation(QPointF to) {
  if (motion_ != Motion::Animate) return false;
  // Start time and duration stay, so the animation ends when it would have ended before. With t =
  // 0.5, an offset of 50 and a new target of 200, from becomes -100, and -100 + 300 * 0.5 is 50
  // again. At t = 1 there is nothing left to interpolate and the division would be by zero.
  const double t =
      easeOut(seconds(MainQueue::current().now() - motionStart_) / seconds(motionDuration_));
  // The next step goes on from the offset shown: from is chosen so that now maps to it.
  if (t < 1) motionFrom_ = (contentOffset() - to * t) / (1 - t);
  motionTo_ = to;
  return true;
}

// Replaces a motion under way. The offset is not clamped, so code can place content past an edge,
// and the animated form reports its end to the delegate if nothing interrupts it.
void ScrollView::setContentOffset(const QPointF& offset, bool animated) {
  stopScrolling();
  if (!animated) {
    applyContentOffset(offset);
    return;
  }
  startAnimation(offset, kAnimationDuration, true);
}

void ScrollView::scrollRectToVisible(const QRectF& rect, bool animated) {
  const QRectF visible = bounds();
  QPointF target = visible.topLeft();
  // Moves the least distance that brings the rectangle in. Right and bottom go first so that left
  // and top win when it is larger than the view: with 0 to 400 visible, a rectangle from 300 to
  // 900 first asks for 500 and is then pulled back to 300.
  if (rect.right() > visible.right()) target.setX(rect.right() - visible.width());
  if (rect.left() < target.x()) target.setX(rect.left());
  if (rect.bottom() > visible.bottom()) target.setY(rect.bottom() - visible.height());
  if (rect.top() < target.y()) target.setY(rect.top());
  setContentOffset(clampOffset(target), animated);
}

void ScrollView::setScrollEnabled(bool enabled) {
  // Stops finger and wheel scrolling; offsets set from code still apply.
  scrollEnabled_ = enabled;
  pan_->setEnabled(enabled);
}

// Leaves the content where it is and sends no end callback for the interrupted motion. The drag
// flags are not touched.
void ScrollView::stopScrolling() {
  timer_.cancel();
  motion_ = Motion::None;
  decelerating_ = false;
  zoomBouncing_ = false;
  axisX_ = {};
  axisY_ = {};
}

void ScrollView::boundsSizeDidChange(const QSizeF& oldSize) {
  View::boundsSizeDidChange(oldSize);
  if (refreshControl_) refreshControl_->placeInScrollView();
  if (indicatorV_ || indicatorH_) layoutIndicators();
}

void ScrollView::layoutSubviews() {
  View::layoutSubviews();
  if (refreshControl_) refreshControl_->placeInScrollView();
}

void ScrollView::didAddSubview(View* subview) {
  View::didAddSubview(subview);
  // Indicators stay above the content.
  if (indicatorV_ && subview != indicatorV_) bringSubviewToFront(indicatorV_);
  if (indicatorH_ && subview != indicatorH_) bringSubviewToFront(indicatorH_);
}

// --- Wheel and trackpad ---------------------------------------------------------------------

bool ScrollView::scrollByWheel(const WheelInput& input) {
  if (!scrollEnabled_ || dragging_) return false;
  QPointF delta = input.pixelDelta;
  // Devices without pixel deltas report wheel angle, 120 units to a notch. With 3 scroll lines one
  // notch moves 3 * kWheelLineHeight, and half a notch moves half of that.
  if (delta.isNull()) {
    const double notch = QGuiApplication::styleHints()->wheelScrollLines() * kWheelLineHeight;
    delta = QPointF(input.angleDelta) / 120.0 * notch;
  }
  // The content follows the wheel; the offset moves the other way.
  const QPointF move(canScrollHorizontally() ? -delta.x() : 0,
                     canScrollVertically() ? -delta.y() : 0);
  // A wheel movement along an axis that cannot scroll is reported as unused.
  if (move.isNull()) return false;
  if (motion_ != Motion::None) stopScrolling();
  const QPointF from = contentOffset();
  // Clamped, not rubber-banded: there is no release after a wheel step that would spring the
  // content back.
  const QPointF target = clampOffset(from + move);
  if (target == from) {
    // Pushing on past the top pulls the refresh header.
    const double pastTop = minimumContentOffset().y() - (from.y() + move.y());
    // pastTop is how far the step would overshoot the top edge. Resting at 0, a step of -30 pulls
    // the header by 30; a push against the bottom makes pastTop negative and is reported as
    // unused.
    return refreshControl_ && move.y() < 0 && pastTop > 0 &&
           refreshControl_->wheelPulled(std::min(pastTop, -move.y()));
  }
  // Set just for this call, so that applyContentOffset() shows the indicators as it does for a
  // drag.
  wheelScrolling_ = true;
  QPointer<ScrollView> guard(this);
  applyContentOffset(target);
  if (guard) wheelScrolling_ = false;
  return true;
}

// --- Pull to refresh ------------------------------------------------------------------------

RefreshControl* ScrollView::setRefreshControl(std::unique_ptr<RefreshControl> control) {
  if (refreshControl_) {
    RefreshControl* old = refreshControl_;
    // Cleared before the calls below, so that nothing they reach can call the outgoing control
    // through this member.
    refreshControl_ = nullptr;
    setRefreshInset(0);
    (void)old->takeFromSuperview();
  }
  if (!control) return nullptr;
  refreshControl_ = insertSubview(std::move(control), 0);
  refreshControl_->placeInScrollView();
  return refreshControl_;
}

void ScrollView::setRefreshInset(double top) {
  if (top == refreshInsetTop_) return;
  // Read before the inset changes, because the test below asks whether the content rested at the
  // old top.
  const double restingTop = minimumContentOffset().y();
  refreshInsetTop_ = top;
  if (dragging_) return;  // the rubber band follows the new edge
  // Keep the header in sight while refreshing (scrolled in when the content rested at its
  // top); put it away when done.
  // An offset animation under way counts by where it is headed, so a refresh that ends
  // while its header is still scrolling in still puts the header away.
  const QPointF offset = motion_ == Motion::Animate ? motionTo_ : contentOffset();
  // Clamping covers the end of a refresh: when the inset drops from 60 to 0, an offset of -60
  // becomes 0 and the header scrolls away.
  QPointF target = clampOffset(offset);
  // Clamping alone does not cover the start: when the inset grows from 0 to 60, an offset of 0 is
  // still within the limits. Content that was resting at the top is therefore sent to -60
  // explicitly.
  if (top > 0 && motion_ == Motion::None && std::abs(offset.y() - restingTop) < 0.5) {
    target.setY(minimumContentOffset().y());
  }
  // Content scrolled further down stays where it is, and a motion under way goes on.
  if (target.y() == offset.y()) return;
  stopScrolling();
  startAnimation(QPointF(contentOffset().x(), target.y()), kRefreshInsetAnimation, false);
}

// --- Indicators -----------------------------------------------------------------------------

void ScrollView::setShowsVerticalScrollIndicator(bool on) {
  // Turning it on shows nothing yet; the bar is made by the next showIndicators().
  showsVertical_ = on;
  if (!on && indicatorV_) (void)indicatorV_->takeFromSuperview();
}

void ScrollView::setShowsHorizontalScrollIndicator(bool on) {
  showsHorizontal_ = on;
  if (!on && indicatorH_) (void)indicatorH_->takeFromSuperview();
}

bool ScrollView::showsIndicatorV() const {
  const EdgeInsets in = adjustedContentInset();
  // Always-bounce does not count here, unlike in canScrollVertically(). The half point keeps
  // rounding from calling up a bar for content that just fits.
  return showsVertical_ && contentSize_.height() + in.top + in.bottom > bounds().height() + 0.5;
}

bool ScrollView::showsIndicatorH() const {
  const EdgeInsets in = adjustedContentInset();
  return showsHorizontal_ && contentSize_.width() + in.left + in.right > bounds().width() + 0.5;
}

void ScrollView::flashScrollIndicators() { showIndicators(); }

// Makes the missing bars, restores full opacity and restarts the hold period. The bars exist just
// while shown, so their pointers double as the test for whether there is something to lay out.
void ScrollView::showIndicators() {
  auto make = [this] {
    auto bar = std::make_unique<View>();
    bar->setBackgroundColor(kIndicatorColor);
    bar->setCornerRadius(kIndicatorThickness / 2);
    bar->setUserInteractionEnabled(false);
    return addSubview(std::move(bar));
  };
  const bool v = showsIndicatorV(), h = showsIndicatorH();
  if (v && !indicatorV_) indicatorV_ = make();
  if (h && !indicatorH_) indicatorH_ = make();
  if (!indicatorV_ && !indicatorH_) return;
  for (View* bar : {indicatorV_.data(), indicatorH_.data()}) {
    if (bar) bar->setAlpha(1);
  }
  layoutIndicators();
  indicatorActivity_ = MainQueue::current().now();
  // A timer still in its hold period is left alone: when it fires it reads indicatorActivity_
  // again and waits for the rest. This avoids a new timer for each scroll step, while a fade must
  // be cancelled at once.
  if (indicatorsFading_ || !indicatorTimer_.isActive()) scheduleIndicatorFade();
}

// The bars are subviews and so sit in content coordinates. They must be placed again whenever the
// offset changes, or they would scroll away with the content.
void ScrollView::layoutIndicators() {
  const QRectF b = bounds();
  const EdgeInsets in = adjustedContentInset();
  const QPointF o = contentOffset(), lo = minimumContentOffset(), hi = maximumContentOffset();
  const bool both = indicatorV_ && indicatorH_;
  // With two bars, both tracks end early so that they do not meet in the corner.
  const double corner = both ? kIndicatorThickness + kIndicatorMargin : 0;
  // Length along one axis: the visible share of the content, squeezed while past an edge.
  auto bar = [](double track, double visible, double extent, double offset, double min,
                double max) {
    // A track of 794 with 800 of 3200 points visible gives 198.5. Very long content stops at the
    // minimum length, and a track shorter than that minimum limits the bar to the track.
    double length = std::min(track, std::max(kIndicatorMinLength, track * visible / extent));
    const double over = offset < min ? min - offset : (offset > max ? offset - max : 0);
    // Past an edge the bar shrinks by the overshoot, so 198.5 becomes 148.5 at 50 points over, but
    // not below twice its thickness.
    length = std::max(kIndicatorThickness * 2, length - over);
    // Content that fits has equal limits; the test avoids dividing by zero and leaves the bar at
    // the start.
    const double progress = max > min ? std::clamp((offset - min) / (max - min), 0.0, 1.0) : 0;
    return std::pair{(track - length) * progress, length};
  };
  if (indicatorV_) {
    const double track = b.height() - in.top - in.bottom - 2 * kIndicatorMargin - corner;
    const double extent = contentSize_.height() + in.top + in.bottom;
    const auto [pos, length] = bar(track, b.height(), extent, o.y(), lo.y(), hi.y());
    indicatorV_->setFrame(QRectF(b.right() - kIndicatorMargin - kIndicatorThickness,
                                 b.top() + in.top + kIndicatorMargin + pos, kIndicatorThickness,
                                 length));
    bringSubviewToFront(indicatorV_);
  }
  if (indicatorH_) {
    const double track = b.width() - in.left - in.right - 2 * kIndicatorMargin - corner;
    const double extent = contentSize_.width() + in.left + in.right;
    const auto [pos, length] = bar(track, b.width(), extent, o.x(), lo.x(), hi.x());
    indicatorH_->setFrame(QRectF(b.left() + in.left + kIndicatorMargin + pos,
                                 b.bottom() - kIndicatorMargin - kIndicatorThickness, length,
                                 kIndicatorThickness));
    bringSubviewToFront(indicatorH_);
  }
}

// Cancels whatever the indicator timer was doing, a fade included, and waits for what remains of
// the hold period. The same timer then serves the fade, so holding and fading cannot overlap.
void ScrollView::scheduleIndicatorFade() {
  indicatorTimer_.cancel();
  indicatorsFading_ = false;
  MainQueue& queue = MainQueue::current();
  const Duration waited = queue.now() - indicatorActivity_;
  const Duration wait = waited < kIndicatorHold ? kIndicatorHold - waited : Duration::zero();
  indicatorTimer_ = queue.after(wait, [this] {
    MainQueue& q = MainQueue::current();
    if (tracking_ || dragging_ || decelerating_ || motion_ != Motion::None) {
      indicatorActivity_ = q.now();  // still moving, or a finger is down: hold on
    }
    // Scrolling since the timer was set has moved indicatorActivity_ forward, so wait again for
    // the remainder.
    if (q.now() - indicatorActivity_ < kIndicatorHold) {
      scheduleIndicatorFade();
      return;
    }
    indicatorsFading_ = true;
    indicatorFadeStart_ = q.now();
    indicatorTimer_ = q.every(kFrame, [this] { fadeIndicators(); });
  });
}

void ScrollView::fadeIndicators() {
  const double t =
      seconds(MainQueue::current().now() - indicatorFadeStart_) / seconds(kIndicatorFade);
  if (t >= 1) {
    removeIndicators();
    return;
  }
  for (View* bar : {indicatorV_.data(), indicatorH_.data()}) {
    if (bar) bar->setAlpha(1 - t);
  }
}

void ScrollView::removeIndicators() {
  indicatorTimer_.cancel();
  indicatorsFading_ = false;
  for (View* bar : {indicatorV_.data(), indicatorH_.data()}) {
    if (bar) (void)bar->takeFromSuperview();
  }
}

// --- Dragging -------------------------------------------------------------------------------

void ScrollView::handlePan(GestureRecognizer& g) {
  // The cast holds because the constructor connects this handler to the pan recognizer.
  auto& pan = static_cast<PanGestureRecognizer&>(g);
  switch (pan.state()) {
    case GestureState::Began:
      beginDrag();
      [[fallthrough]];
    case GestureState::Changed: {
      const QPointF t = pan.translationInView(this);
      // Computed from the offset at the start of the drag, not from the current one, which is
      // already damped. In an 800 point view pulled down 100 from the top, the content shows -51
      // while the proposal is -100; starting from -51 would damp the pull twice.
      QPointF proposed = dragStartOffset_;
      if (canScrollHorizontally()) proposed.rx() -= t.x();
      if (canScrollVertically()) proposed.ry() -= t.y();
      applyContentOffset(rubberBand(proposed));
      break;
    }
    case GestureState::Ended:
      // Negated because the offset grows as the finger moves up or left.
      endDrag(-pan.velocityInView(this));
      break;
    case GestureState::Cancelled:
    case GestureState::Failed:
      // No velocity means no fling, but content left past an edge still springs back.
      endDrag(QPointF());
      break;
    case GestureState::Possible:
      break;
  }
}

void ScrollView::beginDrag() {
  stopScrolling();
  dragging_ = true;
  tracking_ = true;
  // Read after the motion has stopped, so the drag picks the content up where it was caught.
  dragStartOffset_ = contentOffset();
  if (keyboardDismissOnDrag_) {
    if (Window* w = window()) w->endEditing();
  }
  if (auto d = delegate_.lock()) d->scrollViewWillBeginDragging(*this);
}

QPointF ScrollView::pagedTarget(QPointF velocity) const {
  const QSizeF page = bounds().size();
  const QPointF o = contentOffset();
  auto axis = [](double offset, double size, double v, double lo, double hi) {
    // A view without size has no pages, and the division below would fail.
    if (size <= 0) return offset;
    // With pages of 400 and an offset of 500, a slow release rounds to page 1 at 400, a fast one
    // forward goes to page 2 at 800, and a fast one back goes to 400. A flick thus turns at most
    // one page, counted from the release point.
    double index = std::round(offset / size);
    const double base = std::floor(offset / size);
    if (v > kPageFlingVelocity) index = base + 1;
    if (v < -kPageFlingVelocity) index = base;
    return std::clamp(index * size, lo, hi);
  };
  const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
  return {axis(o.x(), page.width(), velocity.x(), lo.x(), hi.x()),
          axis(o.y(), page.height(), velocity.y(), lo.y(), hi.y())};
}

void ScrollView::endDrag(QPointF velocity) {
  // A pan can fail or be cancelled without having begun a drag, and then there is nothing to end.
  if (!dragging_) return;
  // Released past the trigger: the header starts refreshing and the content settles below it.
  if (refreshControl_) refreshControl_->scrollViewWillEndDragging();
  if (!canScrollHorizontally()) velocity.setX(0);
  if (!canScrollVertically()) velocity.setY(0);
  // From here the limits include a refresh inset set by the call above. As dragging_ was still
  // true, setRefreshInset() started no animation of its own, and the settling below uses the new
  // edge.
  const QPointF offset = contentOffset();
  // Turns velocity into the total distance deceleration will cover, the limit of the formula in
  // tick(). At a rate of 0.998 the factor is about 0.5 s, so 1000 points per second carry the
  // content about 500 points.
  const double decay = -1.0 / (1000.0 * std::log(decelerationRate_));
  QPointF projected =
      pagingEnabled_ ? pagedTarget(velocity) : clampOffset(offset + velocity * decay);
  // Kept to detect whether the delegate picked another target.
  const QPointF natural = projected;
  if (auto d = delegate_.lock()) d->scrollViewWillEndDragging(*this, velocity, projected);
  dragging_ = false;
  tracking_ = false;

  const bool outside = clampOffset(offset) != offset;
  const bool fling = std::hypot(velocity.x(), velocity.y()) > kMinFlingVelocity;
  const bool retargeted = pagingEnabled_ || projected != natural;
  // A page or a target chosen by the delegate needs motion unless the content is already there.
  // Otherwise a fling decelerates, and a slow release moves just when it has to return from past
  // an edge.
  const bool willDecelerate = retargeted ? projected != offset : (fling || outside);
  if (auto d = delegate_.lock()) d->scrollViewDidEndDragging(*this, willDecelerate);
  // The callback may have started a motion or a drag of its own, which then takes precedence.
  if (!willDecelerate || motion_ != Motion::None || dragging_) return;
  decelerating_ = true;
  if (auto d = delegate_.lock()) d->scrollViewWillBeginDecelerating(*this);
  if (!decelerating_) return;  // stopped from the callback
  if (retargeted) {
    // decelerating_ stays true through this animation, so finishMotion() reports it as the end of
    // deceleration and reportsEnd can be false.
    startAnimation(projected, kAnimationDuration, false);
    motion_ = Motion::Animate;
  } else {
    startDeceleration(velocity);
  }
}

// --- Motion on the clock --------------------------------------------------------------------

void ScrollView::ensureTimer() {
  // One timer serves all the modes, as tick() looks at motion_ afresh each time.
  if (timer_.isActive()) return;
  timer_ = MainQueue::current().every(kFrame, [this] { tick(); });
}

void ScrollView::startDeceleration(QPointF velocity) {
  motion_ = Motion::Decelerate;
  motionStart_ = MainQueue::current().now();
  const QPointF o = contentOffset();
  const QPointF c = clampOffset(o);
  // The axes run independently: one can spring back from an edge while the other still coasts.
  auto setup = [&](AxisMotion& a, double pos, double clamped, double v) {
    a = {};
    a.active = true;
    a.start = pos;
    a.velocity = v;
    a.position = pos;
    if (pos != clamped) {  // released past an edge: spring straight back
      a.springing = true;
      a.edge = clamped;
      // Signed distance from the edge, negative before the minimum and positive after the maximum.
      a.springStart = pos - clamped;
      a.springTime = motionStart_;
    }
  };
  setup(axisX_, o.x(), c.x(), velocity.x());
  setup(axisY_, o.y(), c.y(), velocity.y());
  ensureTimer();
}

void ScrollView::startAnimation(QPointF target, Duration duration, bool reportsEnd) {
  motion_ = Motion::Animate;
  motionStart_ = MainQueue::current().now();
  // Starting from the offset shown avoids a jump when an animation replaces another motion.
  motionFrom_ = contentOffset();
  motionTo_ = target;
  motionDuration_ = duration;
  // False for movements the view makes by itself, such as page settling and the refresh inset, so
  // scrollViewDidEndScrollingAnimation() follows offsets set from code.
  motionReportsEnd_ = reportsEnd;
  ensureTimer();
}

void ScrollView::tick() {
  const TimePoint now = MainQueue::current().now();
  const double elapsed = seconds(now - motionStart_);
  switch (motion_) {
    case Motion::None:
      timer_.cancel();
      return;
    case Motion::Animate: {
      // On the last tick t is clamped to 1, so the target itself is applied before the motion
      // finishes.
      const double t = easeOut(elapsed / seconds(motionDuration_));
      applyContentOffset(motionFrom_ + (motionTo_ - motionFrom_) * t);
      if (elapsed >= seconds(motionDuration_)) finishMotion();
      return;
    }
    case Motion::ZoomAnimate: {
      const double t = easeOut(elapsed / seconds(motionDuration_));
      const double scale = zoomFrom_ + (zoomTo_ - zoomFrom_) * t;
      // The anchor is the middle of the visible area, so the zoom grows or shrinks around what is
      // in the centre.
      const QPointF anchor = bounds().center();
      applyZoom(scale, anchor, anchor - contentOffset());
      // zoomToRect() gives the offset a path of its own, which overrides the centred one.
      // setZoomScale() makes both ends equal, and the centred offset stays.
      if (motionTo_ != motionFrom_) applyContentOffset(motionFrom_ + (motionTo_ - motionFrom_) * t);
      if (auto d = delegate_.lock()) d->scrollViewDidZoom(*this);
      if (elapsed >= seconds(motionDuration_)) finishMotion();
      return;
    }
    case Motion::Decelerate:
      break;
  }
  const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
  const double rate = decelerationRate_;
  auto step = [&](AxisMotion& a, double min, double max) {
    if (!a.active) return;
    if (!a.springing) {
      const double ms = elapsed * 1000.0;
      const double retained = std::pow(rate, ms);
      // Velocity decays by rate per millisecond, and this is its integral from the start. At a
      // rate of 0.998 and 1000 points per second, after one second 0.135 of the speed is left and
      // about 432 points are covered.
      a.position = a.start + (a.velocity / 1000.0) * (retained - 1.0) / std::log(rate);
      const double v = a.velocity * retained;
      const double edge = a.position < min ? min : (a.position > max ? max : a.position);
      if (edge != a.position) {
        if (!bounces_) {
          a.position = edge;
          a.active = false;
          return;
        }
        a.springing = true;  // passed the edge: keep the velocity, spring back
        a.edge = edge;
        // The spring starts at the edge itself with the remaining speed, so the content runs on
        // past the edge before it returns.
        a.springStart = 0;
        a.velocity = v;
        a.springTime = now;
        return;
      }
      if (std::abs(v) < kStopVelocity) a.active = false;
      return;
    }
    const double tau = seconds(now - a.springTime);
    const double d0 = a.springStart;
    // Critically damped motion: it starts at d0 with the axis velocity and returns without
    // swinging. From 0 at 1000 points per second it peaks about 31 points out after 1/12 s.
    const double displacement =
        (d0 + (a.velocity + kSpringOmega * d0) * tau) * std::exp(-kSpringOmega * tau);
    a.position = a.edge + displacement;
    // A spring that starts at the edge has almost no displacement at first. The time condition
    // keeps it from ending before the velocity has carried it out.
    if (tau > 0.05 && std::abs(displacement) < kSnapDistance) {
      a.position = a.edge;
      a.active = false;
    }
  };
  step(axisX_, lo.x(), hi.x());
  step(axisY_, lo.y(), hi.y());
  QPointF next = contentOffset();
  // springing stays true when the spring ends, so the final snap onto the edge is still applied.
  if (axisX_.active || axisX_.springing) next.setX(axisX_.position);
  if (axisY_.active || axisY_.springing) next.setY(axisY_.position);
  applyContentOffset(next);
  // The motion is over when both axes have come to rest, so a slow axis keeps the timer running
  // for the other.
  if (!axisX_.active && !axisY_.active) finishMotion();
}

void ScrollView::finishMotion() {
  // The outcome is saved and the state cleared before the delegate is called, so that a callback
  // can start the next motion without having it wiped here.
  const Motion motion = motion_;
  timer_.cancel();
  motion_ = Motion::None;
  axisX_ = {};
  axisY_ = {};
  const bool wasDecelerating = decelerating_;
  decelerating_ = false;
  if (motion == Motion::ZoomAnimate) {
    zoomBouncing_ = false;
    if (auto d = delegate_.lock()) d->scrollViewDidEndZooming(*this, zoomView(), zoomScale_);
    return;
  }
  // Tested before the mode, since page settling runs as an animation but counts as deceleration.
  if (wasDecelerating) {
    if (auto d = delegate_.lock()) d->scrollViewDidEndDecelerating(*this);
  } else if (motion == Motion::Animate && motionReportsEnd_) {
    if (auto d = delegate_.lock()) d->scrollViewDidEndScrollingAnimation(*this);
  }
}

// --- Zoom -----------------------------------------------------------------------------------

View* ScrollView::zoomView() {
  auto d = delegate_.lock();
  if (!d) return nullptr;
  View* v = d->viewForZoomingInScrollView(*this);
  // The delegate is asked again on each use. A view that is not a direct subview is refused,
  // because applyZoom() positions it in this view's content coordinates.
  return v && v->superview() == this ? v : nullptr;
}

// Scales the zoom view so that the content point anchorInContent stays at anchorInBounds, measured
// from the view's top left. The anchor is given at the old scale.
void ScrollView::applyZoom(double scale, QPointF anchorInContent, QPointF anchorInBounds) {
  View* v = zoomView();
  if (!v || scale <= 0) return;
  const double old = zoomScale_;
  zoomScale_ = scale;
  // The bounds keep the unscaled size, so the new sizes follow from scale alone and repeated
  // zooming does not accumulate.
  const QSizeF base = v->bounds().size();
  v->setTransform(QTransform::fromScale(scale, scale));
  v->setCenter(QPointF(base.width() * scale / 2, base.height() * scale / 2));
  // Must come before the clamp below, whose limits depend on the content size.
  setContentSize(QSizeF(base.width() * scale, base.height() * scale));
  // Dividing by the old scale gives the point in the unscaled view. Zooming from 1 to 2 around
  // 150, shown 50 into the view, gives an offset of 150 * 2 - 50 = 250, so the point stays at 50
  // unless an edge forces a clamp.
  const QPointF inView = anchorInContent / old;
  applyContentOffset(clampOffset(inView * scale - anchorInBounds));
}

void ScrollView::setZoomScale(double scale, bool animated) {
  scale = std::clamp(scale, minimumZoomScale_, maximumZoomScale_);
  // Without a zoom view the scale is just recorded, with no motion and no callback.
  if (!zoomView()) {
    zoomScale_ = scale;
    return;
  }
  stopScrolling();
  if (animated) {
    zoomFrom_ = zoomScale_;
    zoomTo_ = scale;
    // Equal ends tell tick() that the offset has no path of its own.
    motionFrom_ = motionTo_ = contentOffset();
    motion_ = Motion::ZoomAnimate;
    motionStart_ = MainQueue::current().now();
    motionDuration_ = kAnimationDuration;
    ensureTimer();
    return;
  }
  const QPointF anchor = bounds().center();
  applyZoom(scale, anchor, anchor - contentOffset());
  if (auto d = delegate_.lock()) d->scrollViewDidZoom(*this);
}

void ScrollView::zoomToRect(const QRectF& rect, bool animated) {
  View* v = zoomView();
  if (!v || rect.isEmpty()) return;
  // The smaller ratio makes the whole rectangle fit: 200 by 200 in a 400 by 800 view gives 2, not
  // 4. The rectangle is in unscaled coordinates, so its centre at (300, 300) moves to (600, 600)
  // and the offset becomes (400, 200).
  const double scale =
      std::clamp(std::min(bounds().width() / rect.width(), bounds().height() / rect.height()),
                 minimumZoomScale_, maximumZoomScale_);
  const QPointF centre = rect.center() * scale;
  const QPointF offset(centre.x() - bounds().width() / 2, centre.y() - bounds().height() / 2);
  if (!animated) {
    // Sets the scale and content size first, because the clamp on the next line needs the new
    // limits.
    applyZoom(scale, contentOffset(), QPointF());
    applyContentOffset(clampOffset(offset));
    if (auto d = delegate_.lock()) d->scrollViewDidZoom(*this);
    return;
  }
  stopScrolling();
  zoomFrom_ = zoomScale_;
  zoomTo_ = scale;
  motionFrom_ = contentOffset();
  motionTo_ = offset;
  motion_ = Motion::ZoomAnimate;
  motionStart_ = MainQueue::current().now();
  motionDuration_ = kAnimationDuration;
  ensureTimer();
}

void ScrollView::handlePinch(GestureRecognizer& g) {
  auto& pinch = static_cast<PinchGestureRecognizer&>(g);
  View* v = zoomView();
  if (!v) return;
  switch (pinch.state()) {
    case GestureState::Began:
      stopScrolling();
      zooming_ = true;
      // The pinch reports its scale relative to its start, so it is multiplied by this value and
      // not by the current scale, which would compound.
      pinchStartScale_ = zoomScale_;
      if (auto d = delegate_.lock()) d->scrollViewWillBeginZooming(*this, v);
      [[fallthrough]];
    case GestureState::Changed: {
      double scale = pinchStartScale_ * pinch.scale();
      const double edge = std::clamp(scale, minimumZoomScale_, maximumZoomScale_);
      // Past a limit the excess is damped as a ratio, so it works alike at both ends: with a
      // maximum of 4, a pinch to 8 shows 4 * 2^0.35, about 5.1.
      if (scale != edge) scale = bouncesZoom_ ? edge * std::pow(scale / edge, 0.35) : edge;
      // Taken afresh on each change, so the content under the fingers stays under them as they
      // move.
      const QPointF anchor = pinch.locationInView(this);
      applyZoom(scale, anchor, anchor - contentOffset());
      if (auto d = delegate_.lock()) d->scrollViewDidZoom(*this);
      break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled:
    case GestureState::Failed: {
      zooming_ = false;
      const double target = std::clamp(zoomScale_, minimumZoomScale_, maximumZoomScale_);
      if (target != zoomScale_) {
        zoomBouncing_ = true;
        setZoomScale(target, true);
        // Set again because setZoomScale() goes through stopScrolling(), which clears it.
        // Returning here leaves the end-of-zoom callback to finishMotion(), once the scale is back
        // within its limits.
        zoomBouncing_ = true;
        return;
      }
      if (auto d = delegate_.lock()) d->scrollViewDidEndZooming(*this, v, zoomScale_);
      break;
    }
    case GestureState::Possible:
      break;
  }
}

std::string ScrollView::debugDescription() const {
  std::ostringstream out;
  out << "offset=(" << contentOffset().x() << "," << contentOffset().y() << ") content=("
      << contentSize_.width() << "x" << contentSize_.height() << ")";
  if (zoomScale_ != 1.0) out << " zoom=" << zoomScale_;
  return out.str();
}

}  // namespace ovra::platform
