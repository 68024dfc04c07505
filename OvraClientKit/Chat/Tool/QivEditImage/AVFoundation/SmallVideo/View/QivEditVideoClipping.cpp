/*
 * Shows a video as a strip of thumbnails under a box with two handles and turns the handles'
 * positions into a begin and an end time. Joining a superview builds the parts and starts the
 * decoding; each frame then adds its own cell to the strip. Handle movements come back through the
 * box's callback, update the stored times and go on to the host. Leaving the superview cancels the
 * decoding and drops the parts, so a later return builds them anew. Setting an asset only stores
 * it, so it has to come before the view is added, or be followed by generateImage().
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivEditVideoClipping.h"

#include <QPointer>
#include <cmath>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivVideoClippingBox.h"
#include "platform/media/video/VideoFrameReader.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {
namespace {

using platform::media::MediaExpected;
using platform::media::VideoFrame;

double clippingScreenScale() { return platform::ScreenProfile::main().scale(); }

}  // namespace

QivEditVideoClipping::QivEditVideoClipping(const QRectF& frame) : View(frame) {}

QivEditVideoClipping::~QivEditVideoClipping() {
  // Stops the strip's decoding; no frame arrives after it.
  if (imageGenerator_) imageGenerator_->cancel();
}

// The old video's decoding is cancelled, but cells already in the strip stay until generateImage()
// clears them.
void QivEditVideoClipping::setAsset(const platform::media::MediaAsset& asset) {
  if (imageGenerator_) imageGenerator_->cancel();
  imageGenerator_.reset();
  asset_ = asset;
}

// The strip is owned by contentOwned_ until didMoveToSuperview() adds it; contentView_ points to
// it before and after. Its border has a colour but no width, because changeClippingRange() shows
// it only during a drag.
platform::View* QivEditVideoClipping::contentView() {
  if (!contentView_) {
    const QRectF b = bounds();
    contentOwned_ = std::make_unique<platform::View>(QRectF(40, 10, b.width() - 80, 50));
    contentOwned_->setBackgroundColor(Qt::black);
    contentOwned_->setBorderColor(QColor(211, 211, 211));
    contentOwned_->setBorderWidth(0);
    contentOwned_->setClipsToBounds(true);
    contentView_ = contentOwned_.get();
  }
  return contentView_;
}

QivVideoClippingBox* QivEditVideoClipping::clippingBox() {
  if (!clippingBox_) {
    // The box takes the strip's frame so that its handles lie over the thumbnails; generateImage()
    // has to keep the two equal when it narrows the strip.
    boxOwned_ = std::make_unique<QivVideoClippingBox>(contentView()->frame());
    // The box is this view's own: its changes end with it.
    boxOwned_->setChangeClippingRange(
        [this](QivVideoClippingState state) { changeClippingRange(state); });
    clippingBox_ = boxOwned_.get();
  }
  return clippingBox_;
}

platform::Button* QivEditVideoClipping::cancleBtn() {
  if (!cancleBtn_) {
    cancelOwned_ = std::make_unique<platform::Button>(QRectF(10, bounds().height() - 40, 30, 30));
    cancelOwned_->setTitle("取消");
    cancelOwned_->setTitleColor(Qt::white);
    cancelOwned_->setTitleFont(platform::FontAliases::shared().systemFont(14));
    cancelOwned_->addTarget(platform::kControlEventTouchUpInside,
                            [this](platform::Button& b) { cancleBtnClicked(b); });
    cancleBtn_ = cancelOwned_.get();
  }
  return cancleBtn_;
}

platform::Button* QivEditVideoClipping::doneBtn() {
  if (!doneBtn_) {
    const QRectF b = bounds();
    doneOwned_ =
        std::make_unique<platform::Button>(QRectF(b.width() - 40, b.height() - 40, 30, 30));
    doneOwned_->setTitle("完成");
    doneOwned_->setTitleColor(QColor(45, 175, 45));
    doneOwned_->setTitleFont(platform::FontAliases::shared().systemFont(14));
    doneOwned_->addTarget(platform::kControlEventTouchUpInside,
                          [this](platform::Button& b) { doneBtnClicked(b); });
    doneBtn_ = doneOwned_.get();
  }
  return doneBtn_;
}

// Works in both directions: with a superview it builds and fills, without one it takes apart. If
// the view only changes superviews, the owning pointers are already empty, so nothing is added
// twice and just the strip is refilled.
void QivEditVideoClipping::didMoveToSuperview() {
  if (superview()) {
    // Made on first use, then added in this order.
    contentView();
    clippingBox();
    cancleBtn();
    doneBtn();
    if (contentOwned_) addSubview(std::move(contentOwned_));
    if (boxOwned_) addSubview(std::move(boxOwned_));
    if (cancelOwned_) addSubview(std::move(cancelOwned_));
    if (doneOwned_) addSubview(std::move(doneOwned_));
    generateImage();
    return;
  }
  if (imageGenerator_) imageGenerator_->cancel();
  // The parts go now, and are destroyed once the current touch (a button's) has finished.
  std::vector<std::shared_ptr<platform::View>> parts;
  while (!subviews().empty()) parts.emplace_back(subviews().back()->takeFromSuperview());
  // The empty task exists for its capture, which holds the last references to the parts until the
  // main queue reaches it.
  platform::MainQueue::current().post([parts] {});
  // Cleared so that late frames are turned away and the next use makes new parts.
  contentView_ = nullptr;
  clippingBox_ = nullptr;
  cancleBtn_ = nullptr;
  doneBtn_ = nullptr;
}

void QivEditVideoClipping::generateImage() {
  platform::View* strip = contentView();
  while (!strip->subviews().empty()) strip->subviews().back()->removeFromSuperview();
  if (!asset_) return;
  const double scale = clippingScreenScale();
  const double stripH = strip->bounds().height();
  // Without a video track or a usable display size, the thumbnails are taken as square.
  double pixelH = stripH * scale, pixelW = pixelH;
  if (const auto* track = asset_->firstVideoTrack(); track && !track->displaySize().isEmpty()) {
    const QSize shown = track->displaySize();
    pixelW = std::abs(double(shown.width()) / shown.height()) * pixelH;
  }
  const double stripW = strip->bounds().width();
  // Ten thumbnails are the least. At scale 2, a strip 295 x 50 and a 1080 x 1920 video give pixelW
  // 56.25, so ten need 281.25 and fit: count_ is int(590 / 56.25) = 10, and the strip shrinks to
  // 281.25 and is centred, leaving no partial cell. A 1920 x 1080 video would need about 889, so
  // the strip keeps its width and is split into ten cells of 29.5.
  if (stripW > 10 * pixelW / scale) {
    count_ = int(scale * stripW / pixelW);
    QRectF f = strip->frame();
    f.setWidth(count_ * pixelW / scale);
    f.moveLeft((bounds().width() - f.width()) * 0.5);
    strip->setFrame(f);
    clippingBox()->setFrame(f);
    thumbWidth_ = stripH * pixelW / pixelH;
  } else {
    count_ = 10;
    thumbWidth_ = stripW / 10;
  }
  totalDuration_ = asset_->duration();
  clippingBox()->setTotalDuration(totalDuration_);
  const std::int64_t durationValue = std::llround(totalDuration_ * kTimescale);
  // The range starts as the whole video, and each end keeps this value until its handle is moved.
  beginTime_ = QivMediaTime{0, kTimescale};
  endTime_ = QivMediaTime{durationValue, kTimescale};
  std::vector<double> times;
  // The division rounds down, so no requested time passes the end. Each cell shows the start of
  // its share: the last of ten is asked for at nine steps, not at the end.
  const std::int64_t step = durationValue / count_;
  for (int i = 0; i < count_; ++i) times.push_back(double(i * step) / kTimescale);

  platform::media::FrameOptions options;
  options.applyTransform = true;
  options.maximumSize = QSize(int(std::lround(pixelW)), int(std::lround(pixelH)));
  if (imageGenerator_) imageGenerator_->cancel();
  // Becomes null when this view is destroyed, so the callback can tell before it touches any
  // member.
  QPointer<QivEditVideoClipping> self(this);
  const double thumbW = thumbWidth_;
  imageGenerator_ = platform::media::VideoFrameReader::generateFrames(
      asset_->source(), times, options,
      [this, self, times, thumbW, stripH, scale](double time, MediaExpected<VideoFrame> frame) {
        if (!self || !contentView_) return;
        // The index comes from the frame's time, not from the order of arrival, so a late frame
        // still lands in its place. This needs the reader to hand back the requested value
        // unchanged, as the doubles are compared exactly.
        const auto at = std::find(times.begin(), times.end(), time);
        const int index = int(at - times.begin());
        auto cell =
            std::make_unique<platform::ImageView>(QRectF(index * thumbW, 0, thumbW, stripH));
        cell->setBorderColor(Qt::black);
        cell->setBorderWidth(0.5);
        cell->setContentMode(platform::ContentMode::ScaleAspectFill);
        cell->setClipsToBounds(true);
        if (frame && !frame->image.isNull()) {
          // The middle share t of the picture's width, as wide as the cell shows.
          const QImage& picture = frame->image;
          const float t = float(thumbW / picture.width() / scale);
          QImage shown = picture;
          if (t < 1) {
            // At least one column is kept, since a very small share would round down to an empty
            // picture.
            const int w = std::max(1, int(picture.width() * t));
            shown = picture.copy((picture.width() - w) / 2, 0, w, picture.height());
          }
          cell->setImage(platform::Image(shown, scale));
        }
        // A failed or empty frame adds its bordered cell too, without a picture, so the other
        // thumbnails keep their places.
        contentView_->addSubview(std::move(cell));
      },
      {});
}

void QivEditVideoClipping::leave() {
  // Copied first, so that the call at the end no longer depends on this view's member once the
  // view is out of the tree.
  std::function<void()> exit = exitClipping_;
  if (superview()) {
    // Out of the tree now; destroyed once the tapped button has finished its action.
    std::shared_ptr<View> gone(takeFromSuperview());
    platform::MainQueue::current().post([gone] {});
  }
  if (exit) exit();
}

// Both buttons end the same way, and the exit callback receives no range; the host gets the times
// from the range callbacks during the drag.
void QivEditVideoClipping::cancleBtnClicked(platform::Button&) { leave(); }
void QivEditVideoClipping::doneBtnClicked(platform::Button&) { leave(); }

QivMediaTime QivEditVideoClipping::timeOfSeconds(std::int64_t seconds) const {
  return QivMediaTime{seconds * kTimescale, kTimescale};
}

void QivEditVideoClipping::changeClippingRange(const QivVideoClippingState& state) {
  const RangeCallback& callback = state.isRightHandle ? selectedEnd_ : selectedBegin_;
  switch (state.phase) {
    case 1:
      contentView()->setBorderWidth(2);
      return;
    case 2: {
      const auto seconds = std::int64_t(std::floor(totalDuration_ * state.progress));
      (state.isRightHandle ? endTime_ : beginTime_) = timeOfSeconds(seconds);
      if (callback) callback(2, beginTime_, endTime_);
      return;
    }
    case 3:
      contentView()->setBorderWidth(0);
      if (callback) callback(3, beginTime_, endTime_);
      return;
    default:
      return;
  }
}

}  // namespace ovra
