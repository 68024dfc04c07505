// Finds faces in a session's camera pictures (a metadata output for faces only).
// Detection runs on a worker of its own and a picture that comes while one is in work is
// dropped, so the preview never waits; each report reaches the delegate on the main queue.
// A report lists the faces of one picture; when the last face is lost an empty report comes
// once, and then nothing until a face is found again.
//
//   auto faces = std::make_shared<CaptureMetadataOutput>();
//   session.addOutput(faces);
//   faces->setMetadataObjectTypes({MetadataObjectType::Face});
//   faces->setMetadataObjectsDelegate([](const std::vector<MetadataFaceObject>& f) { ... });
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/WorkerPool.h"
#include "platform/media/capture/CaptureOutput.h"
#include "platform/media/capture/MetadataFaceObject.h"

namespace ovra::platform::media {

class FaceDetector;

enum class MetadataObjectType { Face };

class CaptureMetadataOutput : public CaptureOutput {
 public:
  using Delegate = std::function<void(const std::vector<MetadataFaceObject>&)>;

  CaptureMetadataOutput();
  ~CaptureMetadataOutput() override;

  bool acceptsMediaType(MediaType type) const override { return type == MediaType::Video; }
  std::vector<MetadataObjectType> availableMetadataObjectTypes() const {
    return {MetadataObjectType::Face};
  }
  // Nothing is detected until faces are asked for.
  void setMetadataObjectTypes(std::vector<MetadataObjectType> types);
  const std::vector<MetadataObjectType>& metadataObjectTypes() const { return types_; }
  // Called on the main queue.
  void setMetadataObjectsDelegate(Delegate delegate);

  // Pictures dropped because a detection was in work; pictures detected.
  std::int64_t droppedFrames() const { return dropped_; }
  std::int64_t detectedFrames() const { return detected_; }

 protected:
  void handleVideo(const VideoFrame& frame) override;
  void sessionStopped() override;

 private:
  struct Shared;
  void report(std::vector<MetadataFaceObject> faces);

  std::vector<MetadataObjectType> types_;
  Delegate delegate_;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<DispatchQueue> queue_;
  std::vector<MetadataFaceObject> last_;
  std::int64_t nextFaceID_ = 1;
  std::int64_t dropped_ = 0;
  std::int64_t detected_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ovra::platform::media
