// The full-screen photo editor every camera photo passes through before it is sent: the
// photo on black in a zoom view, the bottom tool menu (graffiti, text, clip), an again-shoot
// button and "发送". Send renders the photo with its strokes and labels at screen scale,
// dismisses the editor and hands the picture to returnImage; again-shoot closes it without
// a result.
//
//   auto editor = std::make_shared<QivEditImageController>();
//   editor->image = photo;
//   editor->returnImage = [](const platform::Image& edited) { ... };
//   editor->setModalPresentationStyle(platform::ModalPresentationStyle::OverFullScreen);
//   camera->presentViewController(editor, false);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/Tool/QivEditImage/QivImageZoomViewDelegate.h"
#include "platform/foundation/Any.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace ovra {

namespace platform {
class Button;
struct Notification;
}  // namespace platform

class QivBlurView;
class QivDrawView;
class QivEditMenuView;
class QivImageZoomView;

class QivEditImageController : public platform::ViewController, public QivImageZoomViewDelegate {
 public:
  // Posted by the clip screen, user info {"image": the clipped picture}.
  static constexpr const char* kImageClippingComplete = "qiv_ImageClippingComplete";

  QivEditImageController();
  ~QivEditImageController() override;

  // The photo, set before presenting; replaced by the rendered result on send.
  platform::Image image;
  // Called once per send, after the editor has been dismissed.
  std::function<void(const platform::Image&)> returnImage;
  // The camera screen's album name; stored only.
  std::string assetCollectionName;

  bool prefersStatusBarHidden() const { return true; }
  void viewDidLoad() override;

  QivImageZoomView* zoomView();
  QivBlurView* againShotBtn();
  platform::Button* saveAlbumBtn();
  QivEditMenuView* editMenuView();
  QivDrawView* drawView();

  std::uint64_t editingMenuType() const { return editingMenuType_; }
  void setEditingMenuType(std::uint64_t type);

  void setupUI();
  void hiddenEditMenus(bool hidden);
  void againShotBtnClicked();
  void saveAlbumBtnClicked();
  void imageClippingComplete(const platform::Notification& notification);
  // The edit menu's report: a menu code and its dictionary.
  void selectEditMenu(std::uint64_t code, const platform::AnyMap& info);

  void zoomViewDidEndMoveImage(QivImageZoomView& zoomView) override;

 protected:
  // The clip screen for the flattened picture; the editor presents it without animation.
  // None by default.
  virtual std::shared_ptr<platform::ViewController> createClipController(
      const platform::Image& picture);

 private:
  std::weak_ptr<QivEditImageController> weakSelf();
  void removeSelection();

  QivImageZoomView* zoomView_ = nullptr;
  QivBlurView* againShotBtn_ = nullptr;
  platform::Button* saveAlbumBtn_ = nullptr;
  QivEditMenuView* editMenuView_ = nullptr;
  QivDrawView* drawView_ = nullptr;
  std::unique_ptr<QivDrawView> drawViewKept_;  // until the first graffiti dispatch inserts it
  std::uint64_t editingMenuType_ = 0;
  platform::ObserverToken clipObserver_;
};

}  // namespace ovra
