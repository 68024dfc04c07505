// A scroll view holding one image view that it zooms; it keeps a small picture centred (or
// clear of a bottom band) while zooming and tells its delegate when a move starts and when
// everything has come to rest.
// The photo editor and the clip screen each show their picture in one.
#pragma once

#include <memory>

#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"

namespace ovra {

namespace platform {
class ImageView;
}

class QivImageZoomViewDelegate;

class QivImageZoomView : public platform::ScrollView, public platform::ScrollViewDelegate {
 public:
  explicit QivImageZoomView(const QRectF& frame = QRectF());

  const platform::Image& image() const { return image_; }
  void setImage(const platform::Image& image);
  platform::ImageView* imageView();

  std::weak_ptr<QivImageZoomViewDelegate> zoomViewDelegate;

  // A band along the bottom (the editor's menu) that a picture fitting above it keeps clear
  // of: the picture is centred, but lifted until it clears the band as far as the view's top
  // allows. 0 (the default) centres it.
  double contentBottomClearance() const { return contentBottomClearance_; }
  void setContentBottomClearance(double clearance) { contentBottomClearance_ = clearance; }
  // Where the top of a picture of this height goes while it is no taller than the view: the
  // same rule at every zoom, so the picture never jumps as a zoom ends.
  double topForContentHeight(double height) const;

  // True when nothing moves: no deceleration, zoom, zoom bounce or drag.
  bool isMoving() const;
  void setIsMoving(bool moving) { isMoving_ = moving; }

  bool pointInside(const QPointF& point, const platform::TouchEvent* event) const override;

  void scrollViewDidScroll(platform::ScrollView&) override {}
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
  platform::View* viewForZoomingInScrollView(platform::ScrollView& scrollView) override;
  void scrollViewWillBeginZooming(platform::ScrollView& scrollView, platform::View* view) override;
  void scrollViewDidEndZooming(platform::ScrollView& scrollView, platform::View* view,
                               double scale) override;
  void scrollViewDidZoom(platform::ScrollView& scrollView) override;

 private:
  void sendBegin();
  void sendEnd();

  platform::Image image_;
  platform::ImageView* imageView_ = nullptr;
  bool isMoving_ = false;  // stored for callers; the getter reads the scroll state
  double contentBottomClearance_ = 0;
};

}  // namespace ovra
