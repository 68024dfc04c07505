// The only translation unit that includes dlib (its headers are heavy).
#include "platform/media/capture/FaceDetector.h"

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace ovra::platform::media {
namespace {

// Pictures wider than this are shrunk before the scan, which bounds its cost.
constexpr int kScanWidth = 640;
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

dlib::array2d<unsigned char> toGrey(const QImage& picture) {
  const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  dlib::array2d<unsigned char> out(grey.height(), grey.width());
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    // Copied row by row and only up to the width, because QImage pads its rows to four-byte
    // boundaries.
    std::copy(row, row + grey.width(), &out[y][0]);
  }
  return out;
}

// Both ends are included: 36 to 41 is six points, hence the + 1 in the divisor.
dlib::dpoint mean(const dlib::full_object_detection& shape, unsigned from, unsigned to) {
  dlib::dpoint sum(0, 0);
  for (unsigned i = from; i <= to; ++i) sum += dlib::dpoint(shape.part(i));
  return sum / double(to - from + 1);
}

// Roll from the two eye centres (36-41 the picture's left eye, 42-47 its right one); yaw
// from the nose tip (30) between the jaw's outer points (0 and 16): halfway is frontal, and
// the offset read as the sine of the turn.
void measure(const dlib::full_object_detection& shape, DetectedFace& face) {
  const dlib::dpoint leftEye = mean(shape, 36, 41);
  const dlib::dpoint rightEye = mean(shape, 42, 47);
  // y grows downwards, so a right eye 100 pixels across and 10 lower gives about 5.7 degrees.
  face.roll =
      std::atan2(rightEye.y() - leftEye.y(), rightEye.x() - leftEye.x()) * kDegreesPerRadian;
  const dlib::dpoint jawLeft(shape.part(0)), jawRight(shape.part(16)), nose(shape.part(30));
  const double span = jawRight.x() - jawLeft.x();
  // Without a usable jaw width yaw stays 0; roll is already set.
  if (span <= 0) return;
  // With the jaw from 100 to 300 and the nose at 250 the offset is 0.5, a yaw of 30 degrees. The
  // clamp keeps a nose outside the jaw within the range asin accepts.
  const double offset = std::clamp(2 * (nose.x() - jawLeft.x()) / span - 1, -1.0, 1.0);
  face.yaw = std::asin(offset) * kDegreesPerRadian;
}

}  // namespace

struct FaceDetector::Impl {
  dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
  dlib::shape_predictor landmarks;
};

std::string FaceDetector::defaultModelPath() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("OVRA_FACE_LANDMARKS_MODEL"); env && *env) return env;
  return "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";
}

FaceDetector::FaceDetector(std::string modelPath) : modelPath_(std::move(modelPath)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
FaceDetector::~FaceDetector() = default;

Expected<std::vector<DetectedFace>> FaceDetector::detect(const QImage& picture) {
  if (!impl_) {
    std::ifstream file(modelPath_, std::ios::binary);
    if (!file) return makeError("cannot read the face landmark model " + modelPath_);
    auto impl = std::make_unique<Impl>();
    try {
      dlib::deserialize(impl->landmarks, file);
    } catch (const std::exception& e) {
      return makeError("the face landmark model " + modelPath_ + " is damaged: " + e.what());
    }
    // Stored only once the model has loaded fully, so after a failure the next call reads the file
    // again.
    impl_ = std::move(impl);
  }
  std::vector<DetectedFace> faces;
  if (picture.isNull()) return faces;
  // A picture 1920 wide gets a scale of 1/3, and a box found at x 100 is reported at 300. Smaller
  // pictures are never enlarged.
  const double scale = picture.width() > kScanWidth ? double(kScanWidth) / picture.width() : 1.0;
  const QImage scanned =
      scale < 1 ? picture.scaledToWidth(kScanWidth, Qt::SmoothTransformation) : picture;
  const auto grey = toGrey(scanned);
  std::vector<std::pair<double, dlib::rectangle>> found;
  impl_->detector(grey, found);
  for (const auto& [score, box] : found) {
    DetectedFace face;
    face.score = score;
    face.bounds =
        QRectF(box.left() / scale, box.top() / scale, box.width() / scale, box.height() / scale);
    // The landmarks are measured on the shrunk picture; angles need no scaling back, as both axes
    // shrink alike.
    measure(impl_->landmarks(grey, box), face);
    faces.push_back(face);
  }
  // Ordered by box area, not by score.
  std::sort(faces.begin(), faces.end(), [](const DetectedFace& a, const DetectedFace& b) {
    return a.bounds.width() * a.bounds.height() > b.bounds.width() * b.bounds.height();
  });
  return faces;
}

}  // namespace ovra::platform::media
