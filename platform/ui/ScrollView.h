// A view whose bounds origin (the content offset) moves over a larger content: dragging with
// rubber-band bounce, deceleration, paging and pinch zooming, all timed on
// MainQueue::current()'s clock so tests run them in virtual time; the mouse wheel and trackpad
// scroll it within the content (no bounce); scroll indicators show while it moves and fade
// after; an optional pull-to-refresh header sits above the content. Owned like any view.
//
//   auto* scroll = parent->addSubview(std::make_unique<ScrollView>(QRectF(0, 0, 375, 600)));
//   scroll->setContentSize({375, 2000});
//   scroll->setDelegate(this);
//   scroll->setContentOffset({0, 400}, /*animated=*/true);
#pragma once

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <memory>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/DelegatePointer.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

namespace ovra::platform {

class PanGestureRecognizer;
class PinchGestureRecognizer;
class GestureRecognizer;
class RefreshControl;
struct WheelInput;

class ScrollView : public View {
  Q_OBJECT

 public:
  // Per-millisecond velocity retention while decelerating.
  static constexpr double kDecelerationRateNormal = 0.998;
  static constexpr double kDecelerationRateFast = 0.99;

  explicit ScrollView(const QRectF& frame = QRectF());
  ~ScrollView() override;

  void setDelegate(const std::shared_ptr<ScrollViewDelegate>& delegate);
  void setDelegate(ScrollViewDelegate* delegate);
  ScrollViewDelegate* delegate() const { return delegate_.get(); }

  // --- Content ----------------------------------------------------------------------------
  QSizeF contentSize() const { return contentSize_; }
  // Emits contentSizeChanged when it changes.
  void setContentSize(const QSizeF& size);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& insets);
  // The insets the offsets are bounded by: contentInset plus the refresh header's height at the
  // top while it is refreshing.
  EdgeInsets adjustedContentInset() const;
  QPointF contentOffset() const { return bounds().topLeft(); }
  // Stops any deceleration; animated runs 0.3 s on the clock and then reports
  // scrollViewDidEndScrollingAnimation.
  void setContentOffset(const QPointF& offset, bool animated = false);
  // Scrolls the least amount that shows rect (content coordinates).
  void scrollRectToVisible(const QRectF& rect, bool animated);
  // Offset range for the current size, content size and adjusted insets.
  QPointF minimumContentOffset() const;
  QPointF maximumContentOffset() const;

  // --- Wheel and trackpad -----------------------------------------------------------------
  // Scrolls by the wheel's delta (trackpad pixels as they come, a wheel notch by
  // wheelScrollLines × kWheelLineHeight), bounded by the content; false when it cannot move
  // that way (the window then offers it to the scroll view outside). Pushing on past the top
  // edge pulls the refresh header, if there is one.
  bool scrollByWheel(const WheelInput& input);
  static constexpr double kWheelLineHeight = 16;

  // --- Pull to refresh --------------------------------------------------------------------
  // Installs the header above the content, replacing (and destroying) any previous one;
  // nullptr removes it. Returns the installed header.
  RefreshControl* setRefreshControl(std::unique_ptr<RefreshControl> control);
  RefreshControl* refreshControl() const { return refreshControl_; }
  // --- Behaviour --------------------------------------------------------------------------
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double rate) { decelerationRate_ = rate; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool on) { scrollsToTop_ = on; }
  // Indicators: thin bars on the right and bottom edges while the content moves, fading out
  // kIndicatorHold after it stopped; only along an axis whose content is larger than the view.
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool on);
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool on);
  // Shows the indicators for a moment without scrolling.
  void flashScrollIndicators();
  static constexpr Duration kIndicatorHold = std::chrono::milliseconds(500);
  static constexpr Duration kIndicatorFade = std::chrono::milliseconds(300);
  // The indicator views while shown (tests), else nullptr.
  View* verticalScrollIndicator() const { return indicatorV_.data(); }
  View* horizontalScrollIndicator() const { return indicatorH_.data(); }
  bool keyboardDismissOnDrag() const { return keyboardDismissOnDrag_; }
  void setKeyboardDismissOnDrag(bool on) { keyboardDismissOnDrag_ = on; }

  // --- State ------------------------------------------------------------------------------
  // Finger down on the content (may not have moved yet).
  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  bool isZooming() const { return zooming_; }
  bool isZoomBouncing() const { return zoomBouncing_; }
  // Ends deceleration and offset animation where they are (no end callbacks).
  void stopScrolling();

  // --- Zoom -------------------------------------------------------------------------------
  double zoomScale() const { return zoomScale_; }
  void setZoomScale(double scale, bool animated = false);
  double minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(double scale) { minimumZoomScale_ = scale; }
  double maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(double scale) { maximumZoomScale_ = scale; }
  bool bouncesZoom() const { return bouncesZoom_; }
  void setBouncesZoom(bool on) { bouncesZoom_ = on; }
  // Zooms so that rect (in the zoomed view's own coordinates) fills the bounds.
  void zoomToRect(const QRectF& rect, bool animated);

  PanGestureRecognizer* panGestureRecognizer() const { return pan_; }
  PinchGestureRecognizer* pinchGestureRecognizer() const { return pinch_; }

  void layoutSubviews() override;
  std::string debugDescription() const override;

 signals:
  // After the content size changed; oldSize is what it was.
  void contentSizeChanged(const QSizeF& oldSize);
  // After every change of the content offset (after scrollViewDidScroll).
  void contentOffsetChanged();

 protected:
  // Called after every change of the content offset, before scrollViewDidScroll.
  virtual void contentOffsetDidChange() {}
  void boundsSizeDidChange(const QSizeF& oldSize) override;
  void didAddSubview(View* subview) override;
  // Sets the offset without stopping animations (subclasses and physics).
  void applyContentOffset(const QPointF& offset);
  // Moves the offset by delta as if the content had moved under a still finger: a drag,
  // deceleration or offset animation carries on from the moved place (rows inserted above).
  void shiftContentOffset(QPointF delta);
  // Where the offset comes to rest: the end of an offset animation under way, else the offset.
  QPointF restingContentOffset() const;
  // An offset animation under way ends at to instead, carrying on from where it is now; false
  // when none runs.
  bool retargetOffsetAnimation(QPointF to);

 private:
  friend class RefreshControl;

  enum class Motion { None, Decelerate, Animate, ZoomAnimate };
  struct Axis;

  void handlePan(GestureRecognizer& g);
  void handlePinch(GestureRecognizer& g);
  void beginDrag();
  void endDrag(QPointF velocity);
  void startDeceleration(QPointF velocity);
  void startAnimation(QPointF target, Duration duration, bool reportsEnd);
  void tick();
  void finishMotion();
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;
  QPointF clampOffset(QPointF offset) const;
  QPointF rubberBand(QPointF offset) const;
  QPointF pagedTarget(QPointF velocity) const;
  View* zoomView();
  void applyZoom(double scale, QPointF anchorInView, QPointF anchorInBounds);
  void ensureTimer();
  // RefreshControl: the extra top inset while refreshing, and how the offset follows it.
  void setRefreshInset(double top);
  void showIndicators();
  void layoutIndicators();
  void scheduleIndicatorFade();
  void fadeIndicators();
  void removeIndicators();
  bool showsIndicatorV() const;
  bool showsIndicatorH() const;

  DelegatePointer<ScrollViewDelegate> delegate_;
  QSizeF contentSize_{0, 0};
  EdgeInsets contentInset_;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  double decelerationRate_ = kDecelerationRateNormal;
  bool scrollsToTop_ = true;
  bool showsVertical_ = true;
  bool showsHorizontal_ = true;
  bool keyboardDismissOnDrag_ = false;
  bool wheelScrolling_ = false;

  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool zooming_ = false;
  bool zoomBouncing_ = false;

  double zoomScale_ = 1.0;
  double minimumZoomScale_ = 1.0;
  double maximumZoomScale_ = 1.0;
  bool bouncesZoom_ = true;
  double pinchStartScale_ = 1.0;

  PanGestureRecognizer* pan_ = nullptr;
  PinchGestureRecognizer* pinch_ = nullptr;
  QPointF dragStartOffset_;

  Motion motion_ = Motion::None;
  Timer timer_;
  TimePoint motionStart_{};
  QPointF motionFrom_;
  QPointF motionTo_;
  QPointF velocity_;  // points per second, in offset direction
  Duration motionDuration_{};
  bool motionReportsEnd_ = false;
  double zoomFrom_ = 1.0;
  double zoomTo_ = 1.0;
  // Deceleration, per axis: spring-back once past an edge.
  struct AxisMotion {
    bool active = false;
    bool springing = false;
    double start = 0;
    double velocity = 0;
    double edge = 0;
    double springStart = 0;
    TimePoint springTime{};
    double position = 0;
  };
  AxisMotion axisX_;
  AxisMotion axisY_;

  RefreshControl* refreshControl_ = nullptr;
  double refreshInsetTop_ = 0;

  QPointer<View> indicatorV_;
  QPointer<View> indicatorH_;
  Timer indicatorTimer_;
  TimePoint indicatorActivity_{};
  TimePoint indicatorFadeStart_{};
  bool indicatorsFading_ = false;
};

}  // namespace ovra::platform
