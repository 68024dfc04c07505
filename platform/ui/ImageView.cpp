/*
 * Picks one image, places it in the view's bounds and paints it. Drawing, sizing and the debug
 * text go through shownImage, which yields the current animation frame while animating and the
 * still image otherwise. startAnimating sets up a repeating timer that drives advanceFrame, and
 * stopping brings the still image back. The setters and each tick only request a redraw.
 */
#include "platform/ui/ImageView.h"

#include <QPainter>
#include <algorithm>

namespace ovra::platform {

ImageView::ImageView(const QRectF& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(const Image& image) : View(QRectF(QPointF(), image.size())), image_(image) {
  setUserInteractionEnabled(false);
}

ImageView::~ImageView() = default;

void ImageView::setImage(const Image& image) {
  image_ = image;
  ++contentGeneration_;
  setNeedsDisplay();
}

void ImageView::setContentMode(ContentMode mode) {
  contentMode_ = mode;
  setNeedsDisplay();
}

void ImageView::setAnimationImages(std::vector<Image> images) {
  frames_ = std::move(images);
  ++contentGeneration_;
  if (frames_.empty()) stopAnimating();
  // Back to the first frame, since the old index could lie past the end of a shorter list.
  frameIndex_ = 0;
  setNeedsDisplay();
}

void ImageView::startAnimating() {
  if (frames_.empty()) return;
  // Starting again while running drops the old timer, so frames never advance twice per step.
  timer_.cancel();
  animating_ = true;
  frameIndex_ = 0;
  passes_ = 0;
  Duration total = animationDuration_;
  if (total <= Duration::zero()) total = std::chrono::milliseconds(33) * frames_.size();
  // The step is worked out once per start, so a new duration counts from the next start. Four
  // frames without a duration give 132 ms in total and 33 ms each; the 1 ms floor keeps the step
  // from reaching zero.
  const Duration step =
      std::max<Duration>(total / static_cast<int>(frames_.size()), std::chrono::milliseconds(1));
  timer_ = MainQueue::current().every(step, [this] { advanceFrame(); });
  setNeedsDisplay();
}

void ImageView::stopAnimating() {
  timer_.cancel();
  animating_ = false;
  setNeedsDisplay();
}

void ImageView::advanceFrame() {
  if (++frameIndex_ < static_cast<int>(frames_.size())) {
    setNeedsDisplay();
    return;
  }
  frameIndex_ = 0;
  // Passes are counted only with a positive repeat count. Three frames repeated twice stop on the
  // sixth tick.
  if (repeatCount_ > 0 && ++passes_ >= repeatCount_) {
    stopAnimating();
    return;
  }
  setNeedsDisplay();
}

const Image& ImageView::shownImage() const {
  if (animating_ && !frames_.empty()) return frames_[static_cast<std::size_t>(frameIndex_)];
  return image_;
}

QRectF ImageView::imageRect() const {
  const QRectF b = bounds();
  const QSizeF s = shownImage().size();
  // An empty size has no aspect ratio to scale by.
  if (s.isEmpty()) return b;
  QSizeF size = s;
  switch (contentMode_) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return b;
    case ContentMode::ScaleAspectFit:
      // A 100x50 image in 200x200 bounds fits as 200x100 at y 50; filling gives 400x200 at x -100,
      // beyond the bounds on both sides.
      size = s.scaled(b.size(), Qt::KeepAspectRatio);
      break;
    case ContentMode::ScaleAspectFill:
      size = s.scaled(b.size(), Qt::KeepAspectRatioByExpanding);
      break;
    default:
      break;
  }
  // Centred on both axes first; the modes below move only the axis they name, so Top stays centred
  // horizontally.
  double x = b.left() + (b.width() - size.width()) / 2;
  double y = b.top() + (b.height() - size.height()) / 2;
  switch (contentMode_) {
    case ContentMode::Top:
      y = b.top();
      break;
    case ContentMode::Bottom:
      y = b.bottom() - size.height();
      break;
    case ContentMode::Left:
      x = b.left();
      break;
    case ContentMode::Right:
      x = b.right() - size.width();
      break;
    case ContentMode::TopLeft:
      x = b.left();
      y = b.top();
      break;
    case ContentMode::TopRight:
      x = b.right() - size.width();
      y = b.top();
      break;
    case ContentMode::BottomLeft:
      x = b.left();
      y = b.bottom() - size.height();
      break;
    case ContentMode::BottomRight:
      x = b.right() - size.width();
      y = b.bottom() - size.height();
      break;
    default:
      break;
  }
  return QRectF(QPointF(x, y), size);
}

QSizeF ImageView::sizeThatFits(const QSizeF&) const { return shownImage().size(); }

void ImageView::draw(QPainter& painter) {
  const Image& image = shownImage();
  if (image.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  image.draw(painter, imageRect());
}

std::string ImageView::debugDescription() const {
  const Image& image = shownImage();
  if (image.isNull()) return {};
  return "image=\"" + image.name().toStdString() + "\"";
}

}  // namespace ovra::platform
