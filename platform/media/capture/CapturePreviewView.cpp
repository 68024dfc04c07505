/*
 * Shows a session's pictures as they arrive and converts points and face boxes between the view
 * and the camera's picture. Both directions go through videoRect(), and the mirror flag flips x in
 * the picture and the mapping alike, so a tap still lands on what is seen.
 */
#include "platform/media/capture/CapturePreviewView.h"

#include "platform/media/capture/CaptureSession.h"

namespace ovra::platform::media {

CapturePreviewView::CapturePreviewView(const QRectF& frame) : VideoOutputView(frame) {
  setBackgroundColor(Qt::black);
  connection_.setVideoOrientation(CaptureVideoOrientation::Portrait);
}

CapturePreviewView::~CapturePreviewView() = default;

void CapturePreviewView::setSession(CaptureSession* session) {
  // The old subscription goes first, so the previous session stops feeding this view before the
  // new one is attached.
  frames_.reset();
  session_ = session;
  clearFrame();
  if (!session_) return;
  frames_ = session_->addPreviewObserver([this](const VideoFrame& f) {
    VideoFrame shown = f;
    // Read for each picture, so a change shows from the next one.
    if (mirrored_) shown.image = f.image.mirrored(true, false);
    displayFrame(shown);
  });
}

void CapturePreviewView::setMirrored(bool mirrored) { mirrored_ = mirrored; }

QPointF CapturePreviewView::captureDevicePointOfInterestForPoint(QPointF point) const {
  const QRectF r = videoRect();
  if (r.isEmpty()) return QPointF(0.5, 0.5);
  double x = (point.x() - r.left()) / r.width();
  const double y = (point.y() - r.top()) / r.height();
  // In a picture 200 wide, a tap 50 from its left edge gives 0.25, or 0.75 when mirrored.
  if (mirrored_) x = 1 - x;
  return QPointF(x, y);
}

QPointF CapturePreviewView::pointForCaptureDevicePointOfInterest(QPointF interest) const {
  const QRectF r = videoRect();
  if (r.isEmpty()) return bounds().center();
  const double x = mirrored_ ? 1 - interest.x() : interest.x();
  return QPointF(r.left() + x * r.width(), r.top() + interest.y() * r.height());
}

MetadataFaceObject CapturePreviewView::transformedMetadataObject(
    const MetadataFaceObject& face) const {
  MetadataFaceObject out = face;
  const QPointF a = pointForCaptureDevicePointOfInterest(face.bounds.topLeft());
  const QPointF b = pointForCaptureDevicePointOfInterest(face.bounds.bottomRight());
  // Mirroring swaps the corners' x order, which normalized() puts right.
  out.bounds = QRectF(a, b).normalized();
  if (mirrored_) {
    if (out.rollAngle) out.rollAngle = -*out.rollAngle;
    if (out.yawAngle) out.yawAngle = -*out.yawAngle;
  }
  return out;
}

}  // namespace ovra::platform::media
