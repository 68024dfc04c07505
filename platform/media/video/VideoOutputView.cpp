/*
 * Shows one upright picture at a time, fitted to the view's bounds. Attaching a player shows its
 * current frame and then follows its frame observer; each frame replaces the stored picture and
 * asks for a redraw, and draw() works from that picture alone.
 */
#include "platform/media/video/VideoOutputView.h"

#include <QPainter>

#include "platform/media/video/MediaPlayer.h"

namespace ovra::platform::media {

VideoOutputView::VideoOutputView(const QRectF& frame) : View(frame) { setClipsToBounds(true); }

VideoOutputView::~VideoOutputView() = default;

void VideoOutputView::setPlayer(MediaPlayer* player) {
  // The old player's observer goes first, so none of its frames can land after clearFrame().
  frames_.reset();
  player_ = player;
  clearFrame();
  if (!player_) return;
  if (const VideoFrame* shown = player_->currentFrame()) displayFrame(*shown);
  frames_ = player_->addFrameObserver([this](const VideoFrame& f) { displayFrame(f); });
}

void VideoOutputView::setVideoGravity(VideoGravity gravity) {
  if (gravity_ == gravity) return;
  gravity_ = gravity;
  setNeedsDisplay();
}

void VideoOutputView::displayFrame(const VideoFrame& frame) {
  // Turned once per frame here, so that repeated paints don't pay for it.
  picture_ = frame.uprightImage();
  setNeedsDisplay();
}

void VideoOutputView::clearFrame() {
  picture_ = QImage();
  setNeedsDisplay();
}

QRectF VideoOutputView::videoRect() const {
  if (picture_.isNull()) return QRectF();
  return media::videoRect(gravity_, QSizeF(picture_.size()), bounds());
}

void VideoOutputView::draw(QPainter& painter) {
  if (picture_.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Under ResizeAspectFill the rectangle can be larger than the view: 400x300 in 200x200 gives
  // about 267x200.
  painter.setClipRect(bounds());
  painter.drawImage(videoRect(), picture_);
  painter.restore();
}

std::string VideoOutputView::debugDescription() const {
  const char* gravity = gravity_ == VideoGravity::ResizeAspect       ? "aspect"
                        : gravity_ == VideoGravity::ResizeAspectFill ? "aspectFill"
                                                                     : "resize";
  std::string text = std::string("gravity=") + gravity;
  if (!picture_.isNull()) {
    text += " video=" + std::to_string(picture_.width()) + "x" + std::to_string(picture_.height());
  }
  return text;
}

}  // namespace ovra::platform::media
