// The live camera picture of a capture session in a view (a preview layer), under
// a video gravity, and the mapping between view points and the camera's points of interest
// ((0, 0) top left to (1, 1) bottom right of the camera's own picture) for tap to focus.
//
//   auto* preview =
//   container->addSubview(std::make_unique<CapturePreviewView>(container->bounds()));
//   preview->setVideoGravity(VideoGravity::ResizeAspectFill);
//   preview->setSession(&session);
//   QPointF poi = preview->captureDevicePointOfInterestForPoint(tap);
#pragma once

#include "platform/foundation/ObserverToken.h"
#include "platform/media/capture/CaptureConnection.h"
#include "platform/media/capture/MetadataFaceObject.h"
#include "platform/media/video/VideoOutputView.h"

namespace ovra::platform::media {

class CaptureSession;

class CapturePreviewView : public VideoOutputView {
  Q_OBJECT

 public:
  explicit CapturePreviewView(const QRectF& frame = QRectF());
  ~CapturePreviewView() override;

  // Not owned; must outlive the attachment (setSession(nullptr) detaches).
  void setSession(CaptureSession* session);
  CaptureSession* session() const { return session_; }
  // Shows the picture mirrored, as a front camera's preview does.
  void setMirrored(bool mirrored);
  bool isMirrored() const { return mirrored_; }

  // The preview's own connection: its orientation is how the screen is held (portrait unless
  // told otherwise), which a recording copies onto the movie output's connection.
  CaptureConnection& connection() { return connection_; }

  // point (bounds coordinates) on the camera's picture; points outside the picture map
  // outside 0..1. (0.5, 0.5) before the first picture.
  QPointF captureDevicePointOfInterestForPoint(QPointF point) const;
  QPointF pointForCaptureDevicePointOfInterest(QPointF interest) const;
  // face (from a metadata output, 0..1 of the camera's picture) in this view's points, under
  // the video gravity; mirroring also turns roll and yaw the other way.
  MetadataFaceObject transformedMetadataObject(const MetadataFaceObject& face) const;

 private:
  CaptureSession* session_ = nullptr;
  ObserverToken frames_;
  bool mirrored_ = false;
  CaptureConnection connection_{MediaType::Video};
};

}  // namespace ovra::platform::media
