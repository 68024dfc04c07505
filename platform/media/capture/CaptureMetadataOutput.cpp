/*
 * Runs face detection on camera pictures and gives faces stable ids from one report to the next.
 * handleVideo() marks the output busy and sends an upright picture to the serial queue; the
 * main-queue step then clears the mark and calls report(), which matches ids and calls the
 * delegate. The worker uses only Shared, kept alive by its own reference, so the output can be
 * destroyed while a detection runs.
 */
#include "platform/media/capture/CaptureMetadataOutput.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/media/capture/FaceDetector.h"

namespace ovra::platform::media {
namespace {

constexpr std::string_view kLog = "CaptureMetadataOutput";
// A face in the next picture is the same face when their boxes overlap this much.
constexpr double kSameFaceOverlap = 0.3;

double overlapOf(const QRectF& a, const QRectF& b) {
  const QRectF both = a.intersected(b);
  if (both.isEmpty()) return 0;
  const double shared = both.width() * both.height();
  // Shared area over joined area. Two 0.2 × 0.2 boxes set 0.1 apart sideways share 0.02 of 0.06,
  // about 0.33, and so pass as the same face.
  return shared / (a.width() * a.height() + b.width() * b.height() - shared);
}

}  // namespace

// What the worker needs: the detector (made there on first use) and the in-work mark.
struct CaptureMetadataOutput::Shared {
  std::mutex mutex;
  std::unique_ptr<FaceDetector> detector;
  std::atomic<bool> busy{false};
  bool reportedFailure = false;
};

CaptureMetadataOutput::CaptureMetadataOutput()
    : shared_(std::make_shared<Shared>()),
      queue_(makeSerialQueue("com.ovra.media.capture.metadata")) {}

// Tells a main-queue step still to come that this is gone; the step holds its own reference to the
// flag.
CaptureMetadataOutput::~CaptureMetadataOutput() { *alive_ = false; }

void CaptureMetadataOutput::setMetadataObjectTypes(std::vector<MetadataObjectType> types) {
  types_ = std::move(types);
}

void CaptureMetadataOutput::setMetadataObjectsDelegate(Delegate delegate) {
  delegate_ = std::move(delegate);
}

void CaptureMetadataOutput::handleVideo(const VideoFrame& frame) {
  if (types_.empty() || frame.image.isNull()) return;
  // exchange tests and sets the mark in one go, so at most one picture is in work.
  if (shared_->busy.exchange(true)) {
    ++dropped_;
    return;
  }
  const QImage picture = frame.uprightImage();
  const double time = frame.time;
  asyncThenMain(
      *queue_,
      [shared = shared_, picture]() -> std::vector<MetadataFaceObject> {
        std::lock_guard lock(shared->mutex);
        if (!shared->detector) shared->detector = std::make_unique<FaceDetector>();
        auto found = shared->detector->detect(picture);
        std::vector<MetadataFaceObject> faces;
        if (!found) {
          // Logged once per output, as a failing detector would otherwise fill the log with each
          // picture. The empty result is handled like a picture without faces.
          if (!shared->reportedFailure) Log::error(kLog, found.error().message);
          shared->reportedFailure = true;
          return faces;
        }
        const double w = picture.width(), h = picture.height();
        for (const auto& f : *found) {
          MetadataFaceObject face;
          // Pixels become fractions of the upright picture: x 160 in a width of 640 gives 0.25.
          face.bounds = QRectF(f.bounds.x() / w, f.bounds.y() / h, f.bounds.width() / w,
                               f.bounds.height() / h);
          face.rollAngle = f.roll;
          face.yawAngle = f.yaw;
          faces.push_back(face);
        }
        return faces;
      },
      [this, alive = alive_, shared = shared_, time](std::vector<MetadataFaceObject> faces) {
        // Cleared before the alive check and on every result, since a mark left set would drop all
        // later pictures.
        shared->busy = false;
        if (!*alive) return;
        ++detected_;
        for (auto& f : faces) f.time = time;
        report(std::move(faces));
      },
      std::vector<MetadataFaceObject>());
}

void CaptureMetadataOutput::report(std::vector<MetadataFaceObject> faces) {
  // Each face takes the id of the last report's face it overlaps most, once.
  std::vector<bool> taken(last_.size(), false);
  // Faces choose in the order found, and a taken id is not given twice, so two faces in one report
  // cannot share an id.
  for (auto& face : faces) {
    int best = -1;
    double bestOverlap = kSameFaceOverlap;
    for (size_t i = 0; i < last_.size(); ++i) {
      const double o = overlapOf(face.bounds, last_[i].bounds);
      if (!taken[i] && o >= bestOverlap) {
        best = int(i);
        bestOverlap = o;
      }
    }
    if (best >= 0) {
      taken[size_t(best)] = true;
      face.faceID = last_[size_t(best)].faceID;
    } else {
      face.faceID = nextFaceID_++;
    }
  }
  const bool wasEmpty = last_.empty();
  last_ = faces;
  // Compared with the state before last_ was replaced, so the first empty report passes and the
  // following ones stop here.
  if (faces.empty() && wasEmpty) return;
  if (delegate_) delegate_(faces);
}

// Faces then match nothing from before the stop; nextFaceID_ keeps counting, so old ids are not
// reused.
void CaptureMetadataOutput::sessionStopped() { last_.clear(); }

}  // namespace ovra::platform::media
