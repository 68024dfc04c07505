/*
 * Turns a missing camera, microphone or album permission into an alert whose two buttons both
 * dismiss the screen. The two request methods decide whether an alert is due and share one static
 * presenter. That presenter gets the weak screen pointer and the hook as arguments, so it needs no
 * live instance of this class.
 */
#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekCameraPermissions.h"

#include "OvraClientKit/Chat/Tool/FekPhotoLibraryManager/KoxFekPhotoLibraryManager.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ViewController.h"

namespace ovra {

namespace media = platform::media;

namespace {

// Stricter than refused(): every status but Authorized fails here, while refused() is true just
// for Restricted and Denied.
bool authorised(media::MediaType type) {
  return media::MediaAuthorization::shared().status(type) == media::AuthorizationStatus::Authorized;
}

QString appName() {
  const std::string name = platform::ResourceBundle::main().infoString("CFBundleDisplayName");
  return name.empty() ? QStringLiteral("APP") : QString::fromStdString(name);
}

}  // namespace

KoxFekCameraPermissions::KoxFekCameraPermissions(std::weak_ptr<platform::ViewController> screen)
    : screen_(std::move(screen)) {}

bool KoxFekCameraPermissions::refused(media::MediaType type) {
  const auto s = media::MediaAuthorization::shared().status(type);
  return s == media::AuthorizationStatus::Restricted || s == media::AuthorizationStatus::Denied;
}

void KoxFekCameraPermissions::presentAuthorizationAlert(
    const std::weak_ptr<platform::ViewController>& screen, const QString& message,
    const std::function<void()>& willPresent) {
  auto shown = screen.lock();
  if (!shown) return;
  auto alert =
      platform::AlertController::make(QStringLiteral("警告"), message, platform::AlertStyle::Alert);
  // Holds the screen weakly, so an alert that keeps its actions does not keep the screen alive.
  auto leave = [screen] {
    if (auto c = screen.lock()) c->dismissViewController(true);
  };
  alert->addAction({QStringLiteral("好的"), platform::AlertActionStyle::Default, leave});
  // This platform has no settings screen to open, so the action only leaves.
  alert->addAction({QStringLiteral("设置"), platform::AlertActionStyle::Default, leave});
  if (willPresent) willPresent();
  // A failed presentation is tried once more from the main queue. The hook then runs a second
  // time, so it must bear being called twice for one alert.
  if (!shown->presentViewController(alert, true)) {
    // Not in a window yet: show it once the screen is up.
    platform::MainQueue::current().post([screen, alert, willPresent] {
      auto c = screen.lock();
      if (!c) return;
      if (willPresent) willPresent();
      c->presentViewController(alert, true);
    });
  }
}

void KoxFekCameraPermissions::requestAuthorizationForVideo() {
  // One alert per call: with both permissions missing, the camera is asked for and the microphone
  // is not mentioned.
  if (!authorised(media::MediaType::Video)) {
    presentAuthorizationAlert(screen_, QStringLiteral("允许%1访问你的相机？").arg(appName()),
                              willPresentAlert);
  } else if (!authorised(media::MediaType::Audio)) {
    presentAuthorizationAlert(screen_, QStringLiteral("允许%1访问你的麦克风？").arg(appName()),
                              willPresentAlert);
  }
}

void KoxFekCameraPermissions::requestAuthorizationForPhotoLibrary() {
  // The callback captures copies of the weak pointer and the hook instead of this, so it stays
  // valid if this object is gone when the answer arrives.
  KoxFekPhotoLibraryManager::requestALAssetsLibraryAuthorizationWithCompletion(
      [screen = screen_, willPresent = willPresentAlert](bool granted) {
        if (granted) return;
        presentAuthorizationAlert(screen, QStringLiteral("允许%1访问你的相册？").arg(appName()),
                                  willPresent);
      });
}

}  // namespace ovra
