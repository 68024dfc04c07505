// Finds frontal faces in a picture with dlib's HOG face detector and measures each with the
// 68-point landmark model: its box, its roll (from the eye line) and its yaw (from where the
// nose sits between the jaw's edges). Heavy: make one per worker and call it off the main
// queue; the model file is read on first use (default the Debian libdlib-data file,
// OVRA_FACE_LANDMARKS_MODEL overrides it).
//
//   FaceDetector detector;
//   auto faces = detector.detect(picture);   // on a worker
//   if (!faces) log(faces.error().message);
#pragma once

#include <QImage>
#include <QRectF>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Expected.h"

namespace ovra::platform::media {

struct DetectedFace {
  QRectF bounds;     // pixels of the picture
  double roll = 0;   // degrees, positive when the eye line turns clockwise in the picture
  double yaw = 0;    // degrees, positive when the face turns towards the picture's right
  double score = 0;  // the detector's confidence
};

class FaceDetector {
 public:
  // The landmark model's default place.
  static std::string defaultModelPath();

  explicit FaceDetector(std::string modelPath = defaultModelPath());
  ~FaceDetector();
  FaceDetector(const FaceDetector&) = delete;
  FaceDetector& operator=(const FaceDetector&) = delete;

  // Faces of picture, largest first; an error when the model cannot be read. Pictures are
  // scanned at most 640 pixels wide (boxes come back in the picture's own pixels), so faces
  // smaller than about a tenth of the width are missed.
  Expected<std::vector<DetectedFace>> detect(const QImage& picture);

 private:
  struct Impl;
  std::string modelPath_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ovra::platform::media
