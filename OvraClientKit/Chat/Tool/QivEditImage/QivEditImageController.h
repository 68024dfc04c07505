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
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/QivImageZoomViewDelegate.h"
#include "platform/foundation/Any.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace ovra {

namespace platform {
class Button;
class GestureRecognizer;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
class TapGestureRecognizer;
class View;
struct Notification;
}  // namespace platform

class QivBlurView;
class QivEditSelectedBox;
class QivEditTextView;
class QivPaddingLabel;
class QivDrawView;
class QivEditMenuView;
class QivImageZoomView;
class QivMosaicView;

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
  // Made and kept up to date, never placed on screen for a photo.
  QivMosaicView* mosaicView();
  QivEditSelectedBox* selectedBox();
  platform::Button* deleteBtn();
  // The labels on the photo; the last is the one selected most recently.
  const std::vector<platform::View*>& watermarkArray() const { return watermarkArray_; }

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
  // Every pair of recognisers may run together (a label's pinch and rotation).
  bool shouldRecognizeSimultaneously(platform::GestureRecognizer&,
                                     platform::GestureRecognizer&) const {
    return true;
  }

  // Text labels: placing one from the text overlay, its gestures, selection and deletion.
  void placeLabel(std::unique_ptr<QivPaddingLabel> label);
  void addRotateAndPinchGestureRecognizer(platform::View* view);
  void topSelectedView(platform::View* view);
  void didClickDeleteBtnAction();
  void singleTapAction(platform::TapGestureRecognizer& recognizer);
  void doubleTapAction(platform::TapGestureRecognizer& recognizer);
  void dragAction(platform::PanGestureRecognizer& recognizer);
  void pinchAction(platform::PinchGestureRecognizer& recognizer);
  void rotateAction(platform::RotationGestureRecognizer& recognizer);
  // The middle of the visible part of the photo, in the image view's coordinates.
  QPointF visibleCenter();

 protected:
  // The clip screen for the flattened picture; the editor presents it without animation.
  virtual std::shared_ptr<platform::ViewController> createClipController(
      const platform::Image& picture);

 private:
  std::weak_ptr<QivEditImageController> weakSelf();
  // Centres the photo in the zoom view, clear of the menu when it fits above it.
  void placePhoto();
  void removeSelection();
  void hideSelectionLater();
  void openTextOverlay();
  void showTextOverlay(std::unique_ptr<QivEditTextView> overlay);
  void replaceLabel(platform::View* old, std::unique_ptr<QivPaddingLabel> label);
  void pullBackIfOutOfSight(platform::View* label);
  void removeLabel(platform::View* label);

  QivImageZoomView* zoomView_ = nullptr;
  QivBlurView* againShotBtn_ = nullptr;
  platform::Button* saveAlbumBtn_ = nullptr;
  QivEditMenuView* editMenuView_ = nullptr;
  QivDrawView* drawView_ = nullptr;
  std::unique_ptr<QivDrawView> drawViewKept_;  // until the first graffiti dispatch inserts it
  std::unique_ptr<QivMosaicView> mosaicView_;
  QivEditSelectedBox* selectedBox_ = nullptr;
  std::unique_ptr<platform::View> selectedBoxKept_;  // while no label is selected
  platform::Button* deleteBtn_ = nullptr;
  std::unique_ptr<platform::View> deleteBtnKept_;
  std::vector<platform::View*> watermarkArray_;
  std::uint64_t editingMenuType_ = 0;
  platform::ObserverToken clipObserver_;
};

}  // namespace ovra
