/*
 * Lets a picture be cropped and turned by moving it beneath a crop rectangle. Set-up fits the
 * picture's zoom view to the screen and gives the grid the same frame; from then on a handle drag,
 * a release or a quarter turn changes that frame, the minimum zoom and the scroll offset together,
 * so that the picture keeps filling the rectangle. The rotation angle is shared state: it picks
 * the view transform, the scroll edges to correct and the tag on the result. The picture has to be
 * set before the view loads, as set-up reads its size once.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/Controller/QivImageClipController.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivGridView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivCategory/QivViewImage.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivFrame.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivImageZoomView.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {
namespace {

constexpr double kSide = 39;     // the picture area's margin left and right
constexpr double kTop = 36;      // and at the top
constexpr double kBottom = 111;  // the buttons' band at the bottom

}  // namespace

QivImageClipController::QivImageClipController() = default;

QivImageClipController::~QivImageClipController() { KIT_DEBUG("图片裁剪视图释放了"); }

void QivImageClipController::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  view()->setBackgroundColor(Qt::black);
  setupUI();
}

platform::Button* QivImageClipController::makeButton(const char* imageName,
                                                     void (QivImageClipController::*action)()) {
  const platform::Image picture = kitUtils::kitImage(imageName);
  auto button = std::make_unique<platform::Button>(QRectF(QPointF(0, 0), picture.size()));
  button->setImage(picture);
  // The button lives in this screen's view, so a strong pointer in its action would keep the
  // screen alive through its own button. The weak one is empty until a shared_ptr owns the
  // controller, so buttons can't be made in the constructor.
  std::weak_ptr<ViewController> weak = weak_from_this();
  button->addTarget(platform::kControlEventTouchUpInside, [weak, action] {
    if (auto self = std::static_pointer_cast<QivImageClipController>(weak.lock()))
      ((*self).*action)();
  });
  return view()->addSubview(std::move(button));
}

// Made on first use, with its lower edge on the top of the bottom band: in a view 800 high, a
// button 30 high gets y = 800 - 111 - 30 = 659. Set-up measures the picture area from this
// position.
platform::Button* QivImageClipController::rotateBtn() {
  if (rotateBtn_) return rotateBtn_;
  rotateBtn_ = makeButton("QivEditImage_rotate", &QivImageClipController::rotateBtnClicked);
  const double h = view()->bounds().height();
  qivframe::setQiv_origin(*rotateBtn_, QPointF(28, h - kBottom - rotateBtn_->frame().height()));
  return rotateBtn_;
}

platform::Button* QivImageClipController::cancleClipBtn() {
  if (cancleClipBtn_) return cancleClipBtn_;
  cancleClipBtn_ =
      makeButton("QivEditImage_EditImageClipCancel", &QivImageClipController::cancleClipClicked);
  const double h = view()->bounds().height();
  qivframe::setQiv_origin(*cancleClipBtn_, QPointF(28, h - 21 - cancleClipBtn_->frame().height()));
  return cancleClipBtn_;
}

platform::Button* QivImageClipController::doneClipBtn() {
  if (doneClipBtn_) return doneClipBtn_;
  doneClipBtn_ =
      makeButton("QivEditImage_EditImageClipDone", &QivImageClipController::doneClipClicked);
  const QSizeF s = doneClipBtn_->frame().size();
  const QRectF b = view()->bounds();
  qivframe::setQiv_origin(*doneClipBtn_,
                          QPointF(b.width() - 30 - s.width(), b.height() - 21 - s.height()));
  return doneClipBtn_;
}

// Made on first use and owned by kept_ until set-up hands it to the view; the raw pointer stays
// the same across that move. The size given here is provisional, since set-up runs the fit rule
// over it, except that a picture without width keeps the square made by the ratio of 1.
QivImageZoomView* QivImageClipController::zoomView() {
  if (zoomView_) return zoomView_;
  const double w = view()->bounds().width() - 2 * kSide;
  const double ratio = image.size().width() > 0 ? image.size().height() / image.size().width() : 1;
  auto zoom = std::make_unique<QivImageZoomView>(QRectF(kSide, kTop, w, w * ratio));
  qivframe::setQiv_centerY(*zoom, (view()->bounds().height() - kBottom) / 2);
  zoom->setBackgroundColor(Qt::black);
  zoom->zoomViewDelegate = std::static_pointer_cast<QivImageClipController>(shared_from_this());
  zoomView_ = zoom.get();
  kept_ = std::move(zoom);
  return zoomView_;
}

QivGridView* QivImageClipController::gridView() {
  if (gridView_) return gridView_;
  auto grid = std::make_unique<QivGridView>(view()->bounds());
  // The shared pointer is to the ViewController base, which is unrelated to the delegate
  // interface, so the cast has to pass through this class.
  grid->setDelegate(std::static_pointer_cast<QivGridViewDelegate>(
      std::static_pointer_cast<QivImageClipController>(shared_from_this())));
  gridView_ = grid.get();
  keptGrid_ = std::move(grid);
  return gridView_;
}

// The order matters: the fit needs the area's height, which comes from the rotate button's place,
// and the grid and originalRect_ are then taken from the fitted frame. Fitting later would leave
// both describing the provisional one.
void QivImageClipController::setupUI() {
  const QRectF b = view()->bounds();
  QivImageZoomView* zoom = zoomView();
  zoom->setImage(image);
  // The height is the button's y less 56, and the area starts at 36, so it ends 20 above the
  // rotate button: with the button at 659 it is 603 high and ends at 639.
  maxGridRect_ = QRectF(kSide, kTop, b.width() - 2 * kSide, rotateBtn()->frame().y() - 56);
  fit(image.size().width(), image.size().height(), maxGridRect_.height());
  view()->addSubview(std::move(kept_));
  zoom->imageView()->setFrame(zoom->bounds());
  originalRect_ = zoom->frame();
  QivGridView* grid = gridView();
  grid->setGridRect(zoom->frame());
  grid->setMaxGridRect(maxGridRect_);
  view()->addSubview(std::move(keptGrid_));
  // The buttons lie above the grid.
  view()->bringSubviewToFront(rotateBtn());
  view()->bringSubviewToFront(cancleClipBtn());
  view()->bringSubviewToFront(doneClipBtn());
}

// Tries the full width between the margins first and falls back to the full height if that is too
// tall. In a view 375 wide the width is 297, so a 3000 x 4000 picture needs a height of 396: with
// maxHeight 500 it becomes 297 x 396, centred above the bottom band; with 300 it becomes 225 x 300
// at the top margin. A size without width or height leaves the frame alone.
void QivImageClipController::fit(double w0, double h0, double maxHeight) {
  if (w0 <= 0 || h0 <= 0) return;
  const QRectF b = view()->bounds();
  QivImageZoomView* zoom = zoomView();
  const double fitH = (b.width() - 2 * kSide) * h0 / w0;
  if (fitH > maxHeight) {
    qivframe::setQiv_size(*zoom, QSizeF(w0 * maxHeight / h0, maxHeight));
    qivframe::setQiv_y(*zoom, kTop);
    qivframe::setQiv_centerX(*zoom, b.width() / 2);
  } else {
    qivframe::setQiv_size(*zoom, QSizeF(b.width() - 2 * kSide, fitH));
    zoom->setCenter(QPointF(b.width() / 2, (b.height() - kBottom) / 2));
  }
}

// Worked out afresh from the angle on each call, so it can't lag behind a rotation. Negative
// angles share the case of the positive angle that ends in the same position, such as -270 with
// 90.
std::int64_t QivImageClipController::imageOrientation() {
  switch (rotateAngle_) {
    case 90:
    case -270:
      imageOrientation_ = 3;
      break;
    case 180:
    case -180:
      imageOrientation_ = 1;
      break;
    case 270:
    case -90:
      imageOrientation_ = 2;
      break;
    default:
      imageOrientation_ = 0;
      break;
  }
  return imageOrientation_;
}

// Each entry equals minus the given degrees, give or take a full turn: 90 gives 3 pi / 2, the same
// position as -pi / 2. Angles other than these quarter turns count as unrotated.
double QivImageClipController::rotationRadians(std::int64_t degrees) {
  switch (degrees) {
    case 90:
      return 3 * std::numbers::pi / 2;
    case 180:
      return -std::numbers::pi;
    case 270:
      return std::numbers::pi / 2;
    case -90:
      return -3 * std::numbers::pi / 2;
    case -180:
      return std::numbers::pi;
    case -270:
      return -std::numbers::pi / 2;
    default:
      return 0;
  }
}

QRectF QivImageClipController::rectOfGridOnImageByGridRect(const QRectF& rect) {
  return view()->convertRectTo(rect, zoomView()->imageView());
}

// Sets the smallest zoom at which the picture still covers the zoom view. The fitted rectangle is
// turned with the view, and the larger of the two side ratios wins, as the smaller could leave a
// gap. A 297 x 396 fit turned a quarter is 396 x 297; in a frame of 297 x 222.75 both ratios are
// 0.75. Call it after each change of frame or transform.
void QivImageClipController::resetMinimumZoomScale() {
  QivImageZoomView* zoom = zoomView();
  const QRectF r = zoom->transform().mapRect(originalRect_);
  if (r.width() == 0 && r.height() == 0) return;
  const QRectF f = zoom->frame();
  zoom->setMinimumZoomScale(std::max(f.width() / r.width(), f.height() / r.height()));
}

void QivImageClipController::zoomInToRect(const QRectF& r) {
  QivImageZoomView* zoom = zoomView();
  // While the picture is being scrolled or is still coasting, the gesture decides the offset, so
  // the drag of a handle doesn't interfere.
  if (zoom->isDragging() || zoom->isDecelerating()) return;
  const QRectF f = zoom->convertRectTo(zoom->imageView()->frame(), view());
  if (f.contains(r)) return;
  QPointF offset = zoom->contentOffset();
  // The offset counts in the picture's own unturned axes, so the screen edge that belongs to its
  // start depends on the rotation. After a quarter turn clockwise (3) the picture's top lies at
  // the right and its left side at the top, so passing the right edge resets y and passing the top
  // resets x.
  switch (imageOrientation()) {
    case 0:
      if (r.top() < f.top()) offset.setY(0);
      if (r.left() < f.left()) offset.setX(0);
      break;
    case 1:
      if (r.bottom() > f.bottom()) offset.setY(0);
      if (r.right() > f.right()) offset.setX(0);
      break;
    case 2:
      if (r.left() < f.left()) offset.setY(0);
      if (r.bottom() > f.bottom()) offset.setX(0);
      break;
    case 3:
      if (r.right() > f.right()) offset.setY(0);
      if (r.top() < f.top()) offset.setX(0);
      break;
    default:
      break;
  }
  zoom->setContentOffset(offset, false);
  // Origins and sizes are combined each on their own.
  const QRectF z = zoom->frame();
  zoom->setFrame(QRectF(std::min(z.x(), r.x()), std::min(z.y(), r.y()),
                        std::max(z.width(), r.width()), std::max(z.height(), r.height())));
  // The frame may just have grown, so the minimum is renewed first and the current scale is then
  // applied under it.
  resetMinimumZoomScale();
  zoom->setZoomScale(zoom->zoomScale());
}

void QivImageClipController::rotateBtnClicked() {
  rotateAngle_ = (rotateAngle_ + 90) % 360;
  // Read before the transform changes, because afterwards the same screen rectangle would lie over
  // another part of the picture.
  const QRectF imgRect = rectOfGridOnImageByGridRect(gridView()->gridRect());
  QivImageZoomView* zoom = zoomView();
  // The table's angles turn counter-clockwise; the view layer turns clockwise for positive
  // angles, so the picture turns the way the result's orientation shows it.
  zoom->setTransform(QTransform().rotateRadians(-rotationRadians(rotateAngle_)));
  // With the transform set, the frame is the box around the turned view: 297 x 396 now reads 396 x
  // 297, which is the shape to fit.
  const QSizeF turned = zoom->frame().size();
  fit(turned.width(), turned.height(), gridView()->maxGridRect().height());
  gridView()->setGridRect(zoom->frame());
  resetMinimumZoomScale();
  const QSizeF fitted = zoom->frame().size();
  // The zoom shrinks or grows with the view: fitting 396 x 297 into a width of 297 gives 0.75, so
  // a zoom of 1 becomes 0.75.
  const double s = std::min(fitted.width() / turned.width(), fitted.height() / turned.height());
  zoom->setZoomScale(zoom->zoomScale() * s);
  // Image coordinates times the zoom are content offsets: an image x of 100 at zoom 0.75 scrolls
  // to 75. The scale must therefore be set first.
  zoom->setContentOffset(QPointF(imgRect.x() * zoom->zoomScale(), imgRect.y() * zoom->zoomScale()),
                         false);
}

void QivImageClipController::cancleClipClicked() { dismissViewController(false); }

void QivImageClipController::doneClipClicked() {
  // Kept for the post: the presenter may let this screen go as it is dismissed.
  auto self = shared_from_this();
  dismissViewController(false);
  platform::ImageView* imageView = zoomView()->imageView();
  // Converting into the image view's coordinates undoes the turn as well, so the cut is made from
  // the upright picture and needs the orientation tag. The tag's cast relies on the platform's
  // enum using the numbers of imageOrientation().
  const QRectF rect = rectOfGridOnImageByGridRect(gridView()->gridRect());
  const platform::Image cut = qivimage::qiv_imageByViewInRect(*imageView, rect);
  // The bitmap stays as rendered; the orientation tag carries the rotation.
  const platform::Image result(cut.pixels(), platform::ScreenProfile::main().scale(),
                               static_cast<platform::ImageOrientation>(imageOrientation()));
  platform::NotificationCenter::defaultCenter().post(kImageClippingComplete, {},
                                                     {{"image", result}});
}

// A picture pulled beyond its own top or left has a negative offset; it is put back to 0 before
// the handle's movement is measured against it.
void QivImageClipController::gridViewDidBeginResizing(QivGridView&) {
  QivImageZoomView* zoom = zoomView();
  const QPointF o = zoom->contentOffset();
  zoom->setContentOffset(QPointF(std::max(0.0, o.x()), std::max(0.0, o.y())), false);
}

void QivImageClipController::gridViewDidResizing(QivGridView& grid) {
  zoomInToRect(grid.gridRect());
}

void QivImageClipController::gridViewDidEndResizing(QivGridView& grid) {
  // Taken before the animation block alters the grid and the zoom view, as it records which part
  // of the picture must stay under the rectangle.
  const QRectF imgRect = rectOfGridOnImageByGridRect(grid.gridRect());
  platform::View::animate(
      std::chrono::milliseconds(250), platform::Duration::zero(),
      platform::kViewAnimationOptionBeginFromCurrentState, [this, &grid, imgRect] {
        const QRectF g = grid.gridRect();
        QivImageZoomView* zoom = zoomView();
        // A rectangle of 100 x 100 that fits at 297 x 297 gives a ratio of 2.97, so a zoom of 1
        // ends at 2.97 and an image x of 50 scrolls to 148.5.
        const double zoomBefore = zoom->zoomScale();
        fit(g.width(), g.height(), grid.maxGridRect().height());
        resetMinimumZoomScale();
        const double ratio = zoom->frame().width() / g.width();
        // The rectangle slides with the picture to the largest size of its aspect ratio.
        grid.setGridRect(zoom->frame(), true, true);
        // The zoom grows by the ratio from where it was, so that the rectangle keeps showing
        // what was under it (raising it to the new minimum first would zoom in twice).
        zoom->setZoomScale(zoomBefore * ratio);
        zoom->setContentOffset(
            QPointF(imgRect.x() * zoom->zoomScale(), imgRect.y() * zoom->zoomScale()), false);
      });
}

// The mask is off while the picture moves, so the parts outside the rectangle can be seen, and
// returns when the move ends.
void QivImageClipController::zoomViewDidBeginMoveImage(QivImageZoomView&) {
  gridView()->setShowMaskLayer(false);
}

void QivImageClipController::zoomViewDidEndMoveImage(QivImageZoomView&) {
  gridView()->setShowMaskLayer(true);
}

}  // namespace ovra
