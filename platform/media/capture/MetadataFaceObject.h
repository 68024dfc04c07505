// One face a capture session's metadata output found in a picture (a face
// metadata object): its box, an id kept while the face stays in sight, and its roll and yaw.
#pragma once

#include <QRectF>
#include <cstdint>
#include <optional>

namespace ovra::platform::media {

struct MetadataFaceObject {
  // From the metadata output: 0..1 of the picture its connection handed on ((0, 0) top
  // left). After CapturePreviewView::transformedMetadataObject: the preview's points.
  QRectF bounds;
  // The same number while the face stays from one report to the next; a face that comes
  // back after it was lost gets a new one.
  std::int64_t faceID = 0;
  // Degrees; positive roll turns clockwise on screen, positive yaw turns towards the
  // screen's right. Absent when the face could not be measured.
  std::optional<double> rollAngle;
  std::optional<double> yawAngle;
  double time = 0;  // the picture's presentation time, seconds
};

}  // namespace ovra::platform::media
