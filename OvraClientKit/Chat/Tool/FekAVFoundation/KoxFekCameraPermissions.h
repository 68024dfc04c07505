// The camera screen's permission questions: a camera, microphone or album the visitor has not
// allowed is asked for with an alert whose actions leave the screen. Owned by the camera
// screen, which it holds weakly; main queue only.
#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace ovra::platform {
class ViewController;
namespace media {
enum class MediaType;
}  // namespace media
}  // namespace ovra::platform

namespace ovra {

class KoxFekCameraPermissions {
 public:
  explicit KoxFekCameraPermissions(std::weak_ptr<platform::ViewController> screen);

  // The visitor or the device has refused access of that type.
  static bool refused(platform::media::MediaType type);
  // Asks for the camera, else for the microphone, when either is not allowed.
  void requestAuthorizationForVideo();
  // Asks for the album when the saver is refused it.
  void requestAuthorizationForPhotoLibrary();

  // Called as an alert goes up over the screen (the screen clears what it shows on top).
  std::function<void()> willPresentAlert;

 private:
  static void presentAuthorizationAlert(const std::weak_ptr<platform::ViewController>& screen,
                                        const QString& message,
                                        const std::function<void()>& willPresent);

  std::weak_ptr<platform::ViewController> screen_;
};

}  // namespace ovra
