#include "OvraClientKit/Chat/FilePicker/WynCacheScaleImage.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ovra {

WynCacheScaleImage::WynCacheScaleImage(const QRectF& frame) : platform::View(frame) {}

WynCacheScaleImage::~WynCacheScaleImage() {
  if (loading_) platform::media::Thumbnailer::shared().cancel(ticket_);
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
  imageView_->setImage(platform::Image());
  auto& thumbnailer = platform::media::Thumbnailer::shared();
  if (loading_) thumbnailer.cancel(ticket_);
  loading_ = true;
  QPointer<WynCacheScaleImage> self(this);
  ticket_ = thumbnailer.thumbnailOfFile(
      path, kMaxPixelSize, platform::ScreenProfile::main().scale(),
      [self, path](platform::media::MediaExpected<platform::Image> image) {
        if (!self || self->path_ != path) return;
        self->loading_ = false;
        // A file that cannot be read shows no picture.
        if (image && self->imageView_) self->imageView_->setImage(*image);
      });
}

void WynCacheScaleImage::hideClick(platform::TapGestureRecognizer&) {
  if (!imageTap) return;
  if (scroll_) scroll_->setZoomScale(kMinimumZoom, false);
  imageTap();
}

platform::View* WynCacheScaleImage::viewForZoomingInScrollView(platform::ScrollView&) {
  return imageView_.data();
}

void WynCacheScaleImage::scrollViewDidZoom(platform::ScrollView& scrollView) {
  const QSizeF content = scrollView.contentSize();
  const QSizeF box = scrollView.bounds().size();
  const double dx = content.width() < box.width() ? (box.width() - content.width()) * 0.5 : 0;
  const double dy = content.height() < box.height() ? (box.height() - content.height()) * 0.5 : 0;
  for (platform::View* child : scrollView.subviews()) {
    if (dynamic_cast<platform::ImageView*>(child) == nullptr) continue;
    child->setCenter(QPointF(content.width() * 0.5 + dx, content.height() * 0.5 + dy));
  }
}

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
