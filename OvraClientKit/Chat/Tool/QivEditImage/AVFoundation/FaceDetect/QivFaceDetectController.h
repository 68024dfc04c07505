// A full-screen camera preview that marks every face it finds with a picture that follows
// the face's place, roll and yaw; it flips between the back and the front camera and has a
// back button. Faces come from the capture session's metadata output, whose detector runs
// on a worker and drops pictures while it is busy, so the preview never waits for it.
// Nothing in the kit presents it; a host may.
//
//   auto faces = std::make_shared<QivFaceDetectController>();
//   host->presentViewController(faces, true);
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QTransform>

#include "platform/media/capture/CaptureConnection.h"
#include "platform/media/capture/MetadataFaceObject.h"
#include "platform/ui/ViewController.h"

namespace ovra {

namespace platform {
class Button;
class ImageView;
class View;
namespace media {
class CaptureDevice;
class CaptureDeviceInput;
class CaptureMetadataOutput;
class CapturePreviewView;
class CaptureSession;
enum class CaptureDevicePosition;
}  // namespace media
}  // namespace platform

class QivFaceDetectController : public platform::ViewController {
 public:
  QivFaceDetectController();
  ~QivFaceDetectController() override;

  platform::media::CaptureSession& session();
  const std::shared_ptr<platform::media::CaptureDeviceInput>& videoInput();
  const std::shared_ptr<platform::media::CaptureMetadataOutput>& metadataOutput();
  platform::media::CapturePreviewView* previewLayer() const { return previewLayer_; }
  platform::View* overlayLayer() const { return overlayLayer_; }
  // Face id to its mark (a mark stays listed after a camera flip until the next report).
  const std::map<std::int64_t, platform::ImageView*>& faceLayers() const { return faceLayers_; }
  platform::Button* switchCameraBtn() const { return switchCameraBtn_; }
  platform::Button* backBtn() const { return backBtn_; }

  bool prefersStatusBarHidden() const { return true; }
  // How the device is held; turns yawed marks with it (a desktop is held portrait).
  void setDeviceOrientation(platform::media::CaptureVideoOrientation orientation) {
    orientation_ = orientation;
  }

  void backBtn(platform::Button& sender);
  void switchCameraClicked(platform::Button& sender);
  void didDetectFaces(const std::vector<platform::media::MetadataFaceObject>& faces);
  std::vector<platform::media::MetadataFaceObject> transformedFacesFromFaces(
      const std::vector<platform::media::MetadataFaceObject>& faces) const;
  static std::shared_ptr<platform::media::CaptureDevice> getCameraDeviceWithPosition(
      platform::media::CaptureDevicePosition position);
  std::unique_ptr<platform::ImageView> makeFaceLayer() const;
  static QTransform transformForRollAngle(double degrees);
  QTransform transformForYawAngle(double degrees) const;
  QTransform orientationTransform() const;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

 private:
  std::unique_ptr<platform::media::CaptureSession> session_;
  std::shared_ptr<platform::media::CaptureDeviceInput> videoInput_;
  std::shared_ptr<platform::media::CaptureMetadataOutput> metadataOutput_;
  platform::media::CapturePreviewView* previewLayer_ = nullptr;
  platform::View* overlayLayer_ = nullptr;
  std::map<std::int64_t, platform::ImageView*> faceLayers_;
  platform::Button* switchCameraBtn_ = nullptr;
  platform::Button* backBtn_ = nullptr;
  platform::media::CaptureVideoOrientation orientation_ =
      platform::media::CaptureVideoOrientation::Portrait;
};

}  // namespace ovra
