/*
 * Shows one picture at a time in a zoomable page and swaps in a larger decode on demand.
 * showImageWithFilePath builds the views on its first call, cancels requests still running and
 * starts the reduced decode; zooming past the minimum may then start the full one. path_ and the
 * flags loading_, fullLoading_ and full_ carry this state, and a decode result counts only if its
 * path is still path_.
 */
#include "OvraClientKit/Chat/FilePicker/WynCacheScaleImage.h"

#include <algorithm>

#include "platform/media/MediaLimits.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ovra {

WynCacheScaleImage::WynCacheScaleImage(const QRectF& frame) : platform::View(frame) {}

WynCacheScaleImage::~WynCacheScaleImage() { cancelLoads(); }

void WynCacheScaleImage::cancelLoads() {
  auto& thumbnailer = platform::media::Thumbnailer::shared();
  if (loading_) thumbnailer.cancel(ticket_);
  if (fullLoading_) thumbnailer.cancel(fullTicket_);
  // Cleared here so that nothing depends on a cancelled request still calling back; a flag left
  // set would block the full picture.
  loading_ = fullLoading_ = false;
}

void WynCacheScaleImage::buildIfNeeded() {
  if (scroll_) return;
  scroll_ = addSubview(std::make_unique<platform::ScrollView>(bounds()));
  scroll_->setBackgroundColor(QColor(0, 0, 0));
  scroll_->setDelegate(this);
  scroll_->setMinimumZoomScale(kMinimumZoom);
  scroll_->setMaximumZoomScale(kMaximumZoom);
  scroll_->setAccessibilityIdentifier("file_image_zoom");
  imageView_ = scroll_->addSubview(std::make_unique<platform::ImageView>(scroll_->bounds()));
  imageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
  imageView_->setUserInteractionEnabled(true);
  imageView_->addGestureRecognizer(std::make_unique<platform::TapGestureRecognizer>(
      [this](platform::TapGestureRecognizer& tap) { hideClick(tap); }));
}

void WynCacheScaleImage::showImageWithFilePath(const std::string& path) {
  buildIfNeeded();
  path_ = path;
  // Blanks the page so that the previous picture does not stand under the new path while it
  // decodes.
  imageView_->setImage(platform::Image());
  cancelLoads();
  full_ = false;
  auto& thumbnailer = platform::media::Thumbnailer::shared();
  loading_ = true;
  QPointer<WynCacheScaleImage> self(this);
  ticket_ = thumbnailer.thumbnailOfFile(
      path, kMaxPixelSize, platform::ScreenProfile::main().scale(),
      [self, path](platform::media::MediaExpected<platform::Image> image) {
        // A result for an earlier path must not touch loading_, which by now belongs to the newer
        // request.
        if (!self || self->path_ != path) return;
        self->loading_ = false;
        // A file that cannot be read shows no picture.
        if (image && self->imageView_) self->imageView_->setImage(*image);
      });
}

void WynCacheScaleImage::hideClick(platform::TapGestureRecognizer&) {
  if (!imageTap) return;
  // Reset before the callback and without animation, so the page is already back at 1x when
  // imageTap runs.
  if (scroll_) scroll_->setZoomScale(kMinimumZoom, false);
  imageTap();
}

platform::View* WynCacheScaleImage::viewForZoomingInScrollView(platform::ScrollView&) {
  return imageView_.data();
}

// Only the decoded size is known here: 4000x3000 arrives as 2048x1536 and is loaded again in full,
// while 1600x1200 is left alone. A picture of exactly 2048 is loaded again too, since it looks the
// same as a reduced one.
void WynCacheScaleImage::loadFullPictureIfReduced() {
  if (full_ || fullLoading_ || loading_ || !imageView_) return;
  const QImage& shown = imageView_->image().pixels();
  // A picture below the page's cap already is the whole picture.
  if (shown.isNull() || std::max(shown.width(), shown.height()) < kMaxPixelSize) return;
  fullLoading_ = true;
  QPointer<WynCacheScaleImage> self(this);
  const std::string path = path_;
  fullTicket_ = platform::media::Thumbnailer::shared().thumbnailOfFile(
      path, platform::media::MediaLimits::kMaxImageSide, platform::ScreenProfile::main().scale(),
      [self, path](platform::media::MediaExpected<platform::Image> image) {
        if (!self || self->path_ != path) return;
        self->fullLoading_ = false;
        // full_ stays false on a failure, so the next zoom step past 1x asks again.
        if (!image || !self->imageView_) return;  // the reduced picture stays
        self->full_ = true;
        self->imageView_->setImage(*image);
      });
}

void WynCacheScaleImage::scrollViewDidZoom(platform::ScrollView& scrollView) {
  if (scrollView.zoomScale() > kMinimumZoom) loadFullPictureIfReduced();
  // Centres the picture on each axis where it is smaller than the box. Content of 300x200 in a box
  // of 400x600 gives dx 50 and dy 200, so the centre lands at (200, 300), the middle of the box.
  // An axis with larger content gets 0 and keeps the content's own middle.
  const QSizeF content = scrollView.contentSize();
  const QSizeF box = scrollView.bounds().size();
  const double dx = content.width() < box.width() ? (box.width() - content.width()) * 0.5 : 0;
  const double dy = content.height() < box.height() ? (box.height() - content.height()) * 0.5 : 0;
  for (platform::View* child : scrollView.subviews()) {
    if (dynamic_cast<platform::ImageView*>(child) == nullptr) continue;
    child->setCenter(QPointF(content.width() * 0.5 + dx, content.height() * 0.5 + dy));
  }
}

// A pinch let go at 0.8 is animated back to 1 and one at 3.4 back to 3, while 2.2 stays.
void WynCacheScaleImage::scrollViewDidEndZooming(platform::ScrollView& scrollView, platform::View*,
                                                 double scale) {
  // At the bounds exactly there is nothing to settle (and no second end-of-zoom to cause).
  if (scale < kMinimumZoom) {
    scrollView.setZoomScale(kMinimumZoom, true);
  } else if (scale > kMaximumZoom) {
    scrollView.setZoomScale(kMaximumZoom, true);
  }
}

}  // namespace ovra
