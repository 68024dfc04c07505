// The photo editor's crop-and-rotate screen: the picture in a zoom view on black under the
// crop grid, with rotate, cancel and done buttons. The visitor resizes the crop rectangle by
// its handles and moves or pinches the picture through the grid; rotate turns the picture a
// quarter at a time. Done renders the part under the rectangle, tags it with the rotation and
// posts "qiv_ImageClippingComplete" {"image": picture}; cancel posts nothing.
//
//   auto clip = std::make_shared<QivImageClipController>();
//   clip->image = flattened;
//   clip->setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
//   editor->presentViewController(clip, false);
#pragma once

#include <QRectF>
#include <cstdint>
#include <memory>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivGridViewDelegate.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivImageZoomViewDelegate.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace ovra {

namespace platform {
class Button;
}

class QivGridView;
class QivImageZoomView;

class QivImageClipController : public platform::ViewController,
                               public QivGridViewDelegate,
                               public QivImageZoomViewDelegate {
 public:
  static constexpr const char* kImageClippingComplete = "qiv_ImageClippingComplete";

  QivImageClipController();
  ~QivImageClipController() override;

  // The picture to crop, set before the screen is shown.
  platform::Image image;

  bool prefersStatusBarHidden() const { return true; }
  void viewDidLoad() override;

  QivImageZoomView* zoomView();
  QivGridView* gridView();
  platform::Button* rotateBtn();
  platform::Button* cancleClipBtn();
  platform::Button* doneClipBtn();
  std::int64_t rotateAngle() const { return rotateAngle_; }
  // The orientation the result is tagged with, from the rotation (0 up, 1 down, 2 left,
  // 3 right).
  std::int64_t imageOrientation();
  QRectF originalRect() const { return originalRect_; }
  QRectF maxGridRect() const { return maxGridRect_; }

  void setupUI();
  void rotateBtnClicked();
  void cancleClipClicked();
  void doneClipClicked();
  // rect in the screen's coordinates, in the image view's (zoom, scroll and rotation undone).
  QRectF rectOfGridOnImageByGridRect(const QRectF& rect);
  void resetMinimumZoomScale();
  // Keeps the picture under the crop rectangle while a handle is dragged.
  void zoomInToRect(const QRectF& rect);
  // The angle the rotation table gives for degrees (90 gives 3 pi / 2, 180 gives -pi, ...).
  static double rotationRadians(std::int64_t degrees);

  void gridViewDidBeginResizing(QivGridView& grid) override;
  void gridViewDidResizing(QivGridView& grid) override;
  void gridViewDidEndResizing(QivGridView& grid) override;
  void zoomViewDidBeginMoveImage(QivImageZoomView& zoom) override;
  void zoomViewDidEndMoveImage(QivImageZoomView& zoom) override;

 private:
  // The fit rule: the picture area for a w0 x h0 picture, at most maxHeight high.
  void fit(double w0, double h0, double maxHeight);
  platform::Button* makeButton(const char* imageName, void (QivImageClipController::*action)());

  QivImageZoomView* zoomView_ = nullptr;
  std::unique_ptr<platform::View> kept_;  // the zoom view until set-up places it
  QivGridView* gridView_ = nullptr;
  std::unique_ptr<platform::View> keptGrid_;
  platform::Button* rotateBtn_ = nullptr;
  platform::Button* cancleClipBtn_ = nullptr;
  platform::Button* doneClipBtn_ = nullptr;
  std::int64_t rotateAngle_ = 0;
  std::int64_t imageOrientation_ = 0;
  QRectF originalRect_;
  QRectF maxGridRect_;
};

}  // namespace ovra
