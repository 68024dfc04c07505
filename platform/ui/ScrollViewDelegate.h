// Callbacks of a ScrollView (all optional: empty defaults). Held through DelegatePointer.
#pragma once

#include <QPointF>

namespace ovra::platform {

class ScrollView;
class View;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;

  virtual void scrollViewDidScroll(ScrollView& scrollView) {}
  virtual void scrollViewWillBeginDragging(ScrollView& scrollView) {}
  // velocity in points per second; targetOffset may be changed.
  virtual void scrollViewWillEndDragging(ScrollView& scrollView, QPointF velocity,
                                         QPointF& targetOffset) {}
  virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView& scrollView) {}
  virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) {}
  // After an animated setContentOffset / scrollRectToVisible / zoom.
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) {}
  virtual bool scrollViewShouldScrollToTop(ScrollView& scrollView) { return true; }
  virtual void scrollViewDidScrollToTop(ScrollView& scrollView) {}

  // Zooming is on when this returns a subview and maximumZoomScale > minimumZoomScale.
  virtual View* viewForZoomingInScrollView(ScrollView& scrollView) { return nullptr; }
  virtual void scrollViewWillBeginZooming(ScrollView& scrollView, View* view) {}
  virtual void scrollViewDidZoom(ScrollView& scrollView) {}
  virtual void scrollViewDidEndZooming(ScrollView& scrollView, View* view, double scale) {}
};

}  // namespace ovra::platform
