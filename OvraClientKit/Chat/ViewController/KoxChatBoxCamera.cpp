/*
 * Opens the camera for a chat input area and routes its result back to that area. present() picks
 * one of two screens, the permission alert or the camera, and shows it from the current front
 * controller. The camera's two completion blocks hold only weak references, so a chat screen
 * closed in the meantime gets no result while the camera is still dismissed.
 */
#include "OvraClientKit/Chat/ViewController/KoxChatBoxCamera.h"

#include <QGuiApplication>
#include <memory>

#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekCameraController.h"
#include "OvraClientKit/Chat/Tool/FekPhotoLibraryManager/NoxTools.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Image.h"

namespace ovra {

QString KoxChatBoxCamera::permissionTitle() {
  QString app =
      QString::fromStdString(platform::ResourceBundle::main().infoString("CFBundleDisplayName"));
  // A desktop host often ships no Info dictionary: its display name then comes from Qt.
  if (kitUtils::isBlankString(app.toStdString())) app = QGuiApplication::applicationDisplayName();
  return QStringLiteral("相机权限未开启，请在iphone的“设置>%1”中打开相机权限").arg(app);
}

void KoxChatBoxCamera::present(KoxChatBoxViewController& box) {
  // The front controller may be null; both branches check it, and then nothing is shown.
  platform::ViewController* front = kitUtils::Vog_GetController();
  if (!NoxTools::hasPermissionToGetCamera()) {
    auto alert =
        platform::AlertController::make(permissionTitle(), QString(), platform::AlertStyle::Alert);
    alert->addAction({QStringLiteral("取消"), platform::AlertActionStyle::Cancel, {}});
    // A desktop has no settings page of the app to open.
    alert->addAction({QStringLiteral("前往设置"), platform::AlertActionStyle::Default,
                      [] { kitUtils::consoleLog("camera settings are the system's own"); }});
    if (front) front->presentViewController(alert, true);
    return;
  }
  auto camera = KoxFekCameraController::defaultCameraController();
  // The blocks below are stored in the camera itself, so a strong pointer in them would form a
  // cycle and the camera would never be freed.
  std::weak_ptr<KoxFekCameraController> weakCamera = camera;
  // The box must already be owned by a shared_ptr, or shared_from_this() throws.
  std::weak_ptr<KoxChatBoxViewController> weak =
      std::static_pointer_cast<KoxChatBoxViewController>(box.shared_from_this());
  camera->takePhotosCompletionBlock = [weak, weakCamera](const platform::Image* image,
                                                         const auto&) {
    auto owner = weak.lock();
    // A null image hands nothing over, but the dismissal below still runs.
    if (owner && image) owner->cameraDidTakePhoto(*image);
    if (auto c = weakCamera.lock()) c->dismissViewController(true);
  };
  camera->shootCompletionBlock = [weak, weakCamera](const std::string& url, double duration,
                                                    const platform::Image* thumbnail, const auto&) {
    auto owner = weak.lock();
    if (owner && !url.empty()) {
      // A missing thumbnail becomes a null image, because cameraDidShootVideo takes a reference.
      owner->cameraDidShootVideo(url, duration, thumbnail ? *thumbnail : platform::Image());
    }
    if (auto c = weakCamera.lock()) c->dismissViewController(true);
  };
  camera->setModalPresentationStyle(platform::ModalPresentationStyle::OverFullScreen);
  if (front) front->presentViewController(camera, true);
}

}  // namespace ovra
