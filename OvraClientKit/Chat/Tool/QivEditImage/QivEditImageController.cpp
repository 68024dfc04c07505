/*
 * Shows a photo in a zoom view and lets the user draw on it, put text labels on it and send it to
 * the clip screen, then renders the result for returnImage. Strokes and labels are children of the
 * zoom view's image view, so they share its coordinates, zoom with the photo and end up in the
 * render. Menu messages arrive in selectEditMenu, which sets up the gestures and opens the tool.
 * Labels share one selection box and one delete button, which move from label to label and are
 * hidden by a delayed action. Views are built on first use, and callbacks hold the controller
 * weakly.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditImageController.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/Controller/QivImageClipController.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivMosaicView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivBlurView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivCategory/QivImageCommon.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivCategory/QivViewImage.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivDelayPerform.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivDrawView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditMenuView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditSelectedBox.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditTextView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivImageZoomView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivPaddingLabel.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/VisualEffectView.h"

namespace ovra {
namespace {

constexpr double kMenuHeight = 105;
// Stroke width, mosaic square and brush size are meant for zoom 1; zoomViewDidEndMoveImage divides
// them by the zoom scale.
constexpr double kLineWidth = 5.0;
constexpr double kMosaicSquare = 15;
constexpr double kMosaicPaint = 40;
constexpr double kHideSelectionDelay = 1.0;

QSizeF screenSize() { return platform::ScreenProfile::main().size(); }

// A phone with a tall screen (812 points and more) keeps its buttons clear of the sensor
// housing; tablets and shorter phones do not need to.
bool flag(const platform::AnyMap& info, const char* key) {
  // A missing key counts as false, so a menu message without "hidden" opens its tool.
  auto it = info.find(key);
  return it != info.end() && it->second.valueOr(false);
}

}  // namespace

QivEditImageController::QivEditImageController() = default;

QivEditImageController::~QivEditImageController() { KIT_DEBUG("图片编辑视图释放了"); }

// Works only once a shared_ptr owns the controller, so neither this nor the view getters that use
// it may run in the constructor.
std::weak_ptr<QivEditImageController> QivEditImageController::weakSelf() {
  return std::static_pointer_cast<QivEditImageController>(shared_from_this());
}

void QivEditImageController::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  setupUI();
}

void QivEditImageController::setupUI() {
  view()->setBackgroundColor(Qt::black);
  QivImageZoomView* zoom = zoomView();
  zoom->pinchGestureRecognizer()->setEnabled(true);
  zoom->setImage(image);
  platform::ImageView* imageView = zoom->imageView();
  // The photo is fitted to the width, and a picture without width is skipped to avoid dividing by
  // zero. A 3000 x 4000 photo in a view 390 wide becomes 390 x 520.
  if (image.size().width() > 0) {
    const double w = zoom->bounds().width();
    imageView->setFrame(QRectF(0, 0, w, w * image.size().height() / image.size().width()));
  }
  placePhoto();
  std::weak_ptr<QivEditImageController> weak = weakSelf();
  // The clip screen's result comes back as a notification. The weak pointer keeps the registration
  // from holding the editor alive.
  clipObserver_ = platform::NotificationCenter::defaultCenter().observe(
      kImageClippingComplete, [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->imageClippingComplete(n);
      });
  // This first use creates the menu at index 1, just above the zoom view. The buttons come later
  // and so lie above the menu; the send button needs that, as it sits inside the menu's strip.
  hiddenEditMenus(false);
  view()->addSubview(againShotBtn());
  view()->addSubview(saveAlbumBtn());
}

QivImageZoomView* QivEditImageController::zoomView() {
  if (zoomView_) return zoomView_;
  // The view tree owns the zoom view; zoomView_ is a plain pointer to it. Index 0 keeps it beneath
  // the menu and buttons whichever is built first.
  zoomView_ = view()->insertSubview(std::make_unique<QivImageZoomView>(view()->bounds()), 0);
  zoomView_->setBackgroundColor(Qt::black);
  zoomView_->setUserInteractionEnabled(true);
  zoomView_->setMaximumZoomScale(4.0);
  // The palette and the tools sit on black below the photo: a photo that fits above the menu
  // stays clear of it at every zoom, so the palette never covers its lower edge, where the
  // camera puts its date stamp.
  zoomView_->setContentBottomClearance(kMenuHeight);
  // Zoom changes come back through zoomViewDidEndMoveImage.
  zoomView_->zoomViewDelegate = std::static_pointer_cast<QivImageZoomViewDelegate>(
      std::static_pointer_cast<QivEditImageController>(shared_from_this()));
  return zoomView_;
}

QivEditMenuView* QivEditImageController::editMenuView() {
  if (editMenuView_) return editMenuView_;
  const double h = view()->bounds().height();
  auto menu = std::make_unique<QivEditMenuView>(
      QRectF(0, h - kMenuHeight, screenSize().width(), kMenuHeight));
  // Starts hidden; setupUI shows it through hiddenEditMenus.
  menu->setHidden(true);
  menu->setEditObject(1);
  std::weak_ptr<QivEditImageController> weak = weakSelf();
  menu->selectEditMenu = [weak](std::uint64_t code, const platform::AnyMap& info) {
    if (auto self = weak.lock()) self->selectEditMenu(code, info);
  };
  editMenuView_ = view()->insertSubview(std::move(menu), 1);
  return editMenuView_;
}

QivBlurView* QivEditImageController::againShotBtn() {
  if (againShotBtn_) return againShotBtn_;
  const platform::Image picture = kitUtils::kitImage("QivEditImage_editImage_againShoot");
  const platform::ScreenProfile& screen = platform::ScreenProfile::main();
  const double y = screen.isPhone() && screen.isTall() ? 60.0 : 36.0;
  auto box = std::make_unique<QivBlurView>(QRectF(QPointF(19, y), picture.size()));
  box->blurView()->setHidden(true);
  auto* button = box->addSubview(std::make_unique<platform::Button>(box->bounds()));
  button->setImage(picture);
  std::weak_ptr<QivEditImageController> weak = weakSelf();
  button->addTarget(platform::kControlEventTouchUpInside, [weak] {
    if (auto self = weak.lock()) self->againShotBtnClicked();
  });
  // The pointer is taken before the move empties box. From then on the view tree owns the button.
  againShotBtn_ = box.get();
  view()->addSubview(std::move(box));
  return againShotBtn_;
}

platform::Button* QivEditImageController::saveAlbumBtn() {
  if (saveAlbumBtn_) return saveAlbumBtn_;
  const QSizeF s = screenSize();
  // The button ends 17 points from the right and 25 from the bottom of the screen, so it spans 57
  // to 25 points above the lower edge.
  auto button =
      std::make_unique<platform::Button>(QRectF(s.width() - 17 - 56, s.height() - 25 - 32, 56, 32));
  button->setCornerRadius(2);
  button->setClipsToBounds(true);
  button->setBackgroundColor(QColor(28, 105, 212));
  button->setTitleFont(platform::FontAliases::shared().font("PingFangSC-Medium", 15));
  button->setTitle(QStringLiteral("发送"));
  button->setTitleColor(Qt::white);
  std::weak_ptr<QivEditImageController> weak = weakSelf();
  button->addTarget(platform::kControlEventTouchUpInside, [weak] {
    if (auto self = weak.lock()) self->saveAlbumBtnClicked();
  });
  saveAlbumBtn_ = button.get();
  view()->addSubview(std::move(button));
  return saveAlbumBtn_;
}

QivDrawView* QivEditImageController::drawView() {
  if (drawView_) return drawView_;
  // The layer starts outside the tree, owned by drawViewKept_, until the graffiti tool first
  // inserts it. It copies the image view's present bounds, so a new photo must resize it, as
  // imageClippingComplete does.
  drawViewKept_ = std::make_unique<QivDrawView>(zoomView()->imageView()->bounds());
  drawView_ = drawViewKept_.get();
  // Replaces the white background set by the QivDrawView constructor, which would cover the photo.
  drawView_->setBackgroundColor(QColor());
  drawView_->lineWidth = kLineWidth;
  std::weak_ptr<QivEditImageController> weak = weakSelf();
  // The menu steps aside while a stroke is being drawn and returns when it ends.
  drawView_->drawBegan = [weak] {
    if (auto self = weak.lock()) self->hiddenEditMenus(true);
  };
  drawView_->drawEnded = [weak] {
    if (auto self = weak.lock()) self->hiddenEditMenus(false);
  };
  return drawView_;
}

// The controller owns this view through mosaicView_ and hands out a plain pointer.
QivMosaicView* QivEditImageController::mosaicView() {
  if (mosaicView_) return mosaicView_.get();
  mosaicView_ = std::make_unique<QivMosaicView>(zoomView()->imageView()->bounds());
  mosaicView_->squareWidth = kMosaicSquare;
  mosaicView_->paintSize = QSizeF(kMosaicPaint, kMosaicPaint);
  mosaicView_->setUserInteractionEnabled(true);
  std::weak_ptr<QivEditImageController> weak = weakSelf();
  mosaicView_->brushBegan = [weak] {
    if (auto self = weak.lock()) self->hiddenEditMenus(true);
  };
  mosaicView_->brushEnded = [weak] {
    if (auto self = weak.lock()) self->hiddenEditMenus(false);
  };
  mosaicView_->brushColor = [weak](QPointF p) {
    auto self = weak.lock();
    if (!self) return QColor();
    // The photo's pixel under the point, for the root view's size and the zoom.
    QivImageZoomView* zoom = self->zoomView();
    const platform::Image& photo = zoom->image();
    const QSizeF v = self->view()->frame().size();
    const double s = zoom->zoomScale();
    // These values are divisors below, so a view without size or a zoom of zero gives an invalid
    // colour.
    if (v.width() <= 0 || v.height() <= 0 || s <= 0) return QColor();
    // In a root view 400 wide with a photo 1200 wide at zoom 2, x = 100 reads the photo at 100 /
    // 400 * 1200 / 2 = 150.
    const QPointF at(p.x() / v.width() * photo.size().width() / s,
                     p.y() / v.height() * photo.size().height() / s);
    // A point outside the photo yields an invalid QColor.
    return qivcommon::qiv_colorAtPixel(photo, at).value_or(QColor());
  };
  return mosaicView_.get();
}

// Decides which gestures the photo itself answers while a tool is open, so they don't compete with
// the tool's own.
void QivEditImageController::setEditingMenuType(std::uint64_t type) {
  editingMenuType_ = type;
  QivImageZoomView* zoom = zoomView();
  auto apply = [zoom](bool scroll, bool pinch) {
    zoom->setScrollEnabled(scroll);
    zoom->pinchGestureRecognizer()->setEnabled(pinch);
  };
  switch (type) {
    case QivEditMenuView::kMenuNone:
    case QivEditMenuView::kMenuClip:
      apply(true, true);
      break;
    case QivEditMenuView::kMenuGraffiti:
    case QivEditMenuView::kMenuMosaic:
      // One finger draws, so scrolling is off, while a pinch can still zoom the photo.
      apply(false, true);
      break;
    case QivEditMenuView::kMenuText:
    case QivEditMenuView::kMenuSticker:
      // Labels have a pinch of their own, so the photo's is switched off.
      apply(true, false);
      break;
    // An unknown type is still stored but leaves scrolling and pinching as they were.
    default:
      break;
  }
}

void QivEditImageController::hiddenEditMenus(bool hidden) { editMenuView()->setHidden(hidden); }

// Handles each message of the tool menu. The "hidden" flag says that the tool is closing, in which
// case type 0 is set in place of its code.
void QivEditImageController::selectEditMenu(std::uint64_t code, const platform::AnyMap& info) {
  const bool hidden = flag(info, "hidden");
  setEditingMenuType(hidden ? 0 : code);
  QivDrawView* draw = drawView();
  if (code == QivEditMenuView::kMenuGraffiti) {
    // The layer takes touches just while graffiti is open; any other code switches them off
    // further down, and its strokes stay visible.
    draw->setUserInteractionEnabled(!hidden);
    if (hidden) setEditingMenuType(0);
    platform::ImageView* imageView = zoomView()->imageView();
    // Above the mosaic layer when that is shown, below every label.
    const auto& below = imageView->subviews();
    const int index = std::find(below.begin(), below.end(), mosaicView()) != below.end() ? 1 : 0;
    // The first insertion hands ownership from drawViewKept_ to the image view. Later calls pass
    // the plain pointer of a view that is already placed.
    if (drawViewKept_) {
      imageView->insertSubview(std::move(drawViewKept_), index);
    } else {
      imageView->insertSubview(draw, index);
    }
    if (auto it = info.find("lineColor"); it != info.end()) {
      if (const auto* color = it->second.get<QColor>()) draw->lineColor = *color;
    }
    // The key's presence is enough; its value isn't read. The insertion above has run by then, so
    // the layer is in place.
    if (info.count("goBack")) draw->goBack();
    return;
  }
  draw->setUserInteractionEnabled(false);
  if (code == QivEditMenuView::kMenuText) {
    openTextOverlay();
    if (hidden) setEditingMenuType(0);
    return;
  }
  if (code == QivEditMenuView::kMenuClip) {
    // The box and delete button are children of a label and would otherwise be drawn into the
    // picture.
    removeSelection();
    platform::ImageView* imageView = zoomView()->imageView();
    // The clip screen gets the photo with strokes and labels drawn in, which is why
    // imageClippingComplete can drop the separate ones.
    const platform::Image picture =
        qivimage::qiv_imageByViewInRect(*imageView, imageView->bounds());
    // A null controller presents nothing.
    if (auto clip = createClipController(picture)) {
      clip->setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
      presentViewController(std::move(clip), false);
    }
  }
}

std::shared_ptr<platform::ViewController> QivEditImageController::createClipController(
    const platform::Image& picture) {
  auto clip = std::make_shared<QivImageClipController>();
  clip->image = picture;
  return clip;
}

// Takes the box and the delete button off their label and keeps them for the next selection. Each
// of them is owned either by the view tree or by its Kept pointer, so the plain pointers stay
// valid. With nothing selected this does nothing, so callers needn't check.
void QivEditImageController::removeSelection() {
  if (selectedBox_ && selectedBox_->superview())
    selectedBoxKept_ = selectedBox_->takeFromSuperview();
  if (deleteBtn_ && deleteBtn_->superview()) deleteBtnKept_ = deleteBtn_->takeFromSuperview();
}

void QivEditImageController::saveAlbumBtnClicked() {
  // Must come before the render, or the selection marks would be part of the result.
  removeSelection();
  platform::ImageView* imageView = zoomView()->imageView();
  image = qivimage::qiv_imageByViewInRect(*imageView, imageView->bounds());
  // A failed render or a missing callback leaves the editor open.
  if (image.isNull() || !returnImage) return;
  // The presenter may let the editor go as it is dismissed: the result travels by value.
  dismissViewController(false, [done = returnImage, result = image] { done(result); });
}

// Centres the photo across the zoom view and asks the zoom view for its top. It uses the image
// view's frame height, so the frame must be set first.
void QivEditImageController::placePhoto() {
  QivImageZoomView* zoom = zoomView();
  platform::ImageView* imageView = zoom->imageView();
  const QSizeF area = zoom->bounds().size();
  const double h = imageView->frame().height();
  if (h > area.height()) return;  // a taller photo stays at the top
  // Where the zoom view puts it while zooming, so a zoom back to 1 ends where it started.
  const double top = zoom->topForContentHeight(h);
  // The centre is the top plus half the height: a top of 90 and a height of 520 give 350.
  imageView->setCenter(QPointF(area.width() / 2, top + h / 2));
}

void QivEditImageController::againShotBtnClicked() { dismissViewController(false); }

// Replaces the photo with the clipped one and starts over: zoom 1, new layout, no strokes and no
// labels.
void QivEditImageController::imageClippingComplete(const platform::Notification& notification) {
  auto it = notification.userInfo.find("image");
  const platform::Image* picture =
      it == notification.userInfo.end() ? nullptr : it->second.get<platform::Image>();
  // Without a picture there is nothing to show; the photo stays as it is.
  if (!picture || picture->isNull() || picture->size().width() <= 0) return;
  QivImageZoomView* zoom = zoomView();
  // The frame below is worked out for zoom 1, so the zoom is reset before the new picture and
  // frame are set.
  zoom->setZoomScale(1.0);
  zoom->setImage(*picture);
  platform::ImageView* imageView = zoom->imageView();
  const double w = zoom->bounds().width();
  imageView->setFrame(QRectF(0, 0, w, w * picture->size().height() / picture->size().width()));
  placePhoto();
  zoom->setContentSize(imageView->frame().size());
  // The member is tested instead of calling the getter, so an unused layer isn't created. Clearing
  // also empties the redo stack, whose strokes belong to the old picture.
  if (drawView_) {
    drawView_->setFrame(imageView->bounds());
    drawView_->clear();
  }
  if (mosaicView_) {
    mosaicView_->setFrame(imageView->bounds());
    mosaicView_->clear();
  }
  // The selection must leave its label before the labels are removed; otherwise the box and delete
  // button would go with it and their plain pointers would dangle.
  removeSelection();
  // Loops over a copy, so a change to watermarkArray_ during a removal can't upset the iteration.
  for (platform::View* label : std::vector<platform::View*>(watermarkArray_)) {
    label->removeFromSuperview();
  }
  watermarkArray_.clear();
}

// Keeps the tools the same size on screen at each zoom. At zoom 2 the stroke width is 2.5, the
// mosaic square 7.5 and the brush 20 points in the photo's coordinates. Strokes already drawn keep
// their width.
void QivEditImageController::zoomViewDidEndMoveImage(QivImageZoomView& zoom) {
  const double s = zoom.zoomScale();
  if (s <= 0) return;
  drawView()->lineWidth = kLineWidth / s;
  mosaicView()->squareWidth = kMosaicSquare / s;
  mosaicView()->paintSize = QSizeF(kMosaicPaint / s, kMosaicPaint / s);
}

// --- Text labels ------------------------------------------------------------------------

QivEditSelectedBox* QivEditImageController::selectedBox() {
  // The box starts detached, owned by selectedBoxKept_, until topSelectedView puts it on a label.
  if (selectedBox_) return selectedBox_;
  auto box = std::make_unique<QivEditSelectedBox>();
  selectedBox_ = box.get();
  selectedBoxKept_ = std::move(box);
  return selectedBox_;
}

platform::Button* QivEditImageController::deleteBtn() {
  // One button serves every label; didClickDeleteBtnAction finds its target from where the button
  // sits.
  if (deleteBtn_) return deleteBtn_;
  auto button = std::make_unique<platform::Button>();
  button->setImage(kitUtils::kitImage("QivEditImage_deleteTextBtn"));
  std::weak_ptr<QivEditImageController> weak = weakSelf();
  button->addTarget(platform::kControlEventTouchUpInside, [weak] {
    if (auto self = weak.lock()) self->didClickDeleteBtnAction();
  });
  deleteBtn_ = button.get();
  deleteBtnKept_ = std::move(button);
  return deleteBtn_;
}

void QivEditImageController::openTextOverlay() {
  const QSizeF s = screenSize();
  auto overlay = std::make_unique<QivEditTextView>(QRectF(0, 0, s.width(), s.height()));
  std::weak_ptr<QivEditImageController> weak = weakSelf();
  // The finished label arrives with its ownership; placeLabel ignores a null or empty one.
  overlay->editTextCompleted = [weak](std::unique_ptr<QivPaddingLabel> label) {
    if (auto self = weak.lock()) self->placeLabel(std::move(label));
  };
  showTextOverlay(std::move(overlay));
}

void QivEditImageController::showTextOverlay(std::unique_ptr<QivEditTextView> overlay) {
  // The overlay dims the whole screen and has buttons of its own where the again-shoot
  // button, the tools and send are: those step aside while it is up, so nothing shows
  // through under its cancel or its colours, and come back as it closes.
  platform::View* covered[] = {editMenuView(), againShotBtn(), saveAlbumBtn()};
  // Each view's hidden state is noted before it is hidden, so a menu that was hidden already stays
  // so afterwards. QPointer covers a view that is destroyed while the overlay is up.
  std::vector<std::pair<QPointer<platform::View>, bool>> kept;
  for (platform::View* v : covered) {
    kept.emplace_back(v, v->isHidden());
    v->setHidden(true);
  }
  overlay->didClose = [kept] {
    for (const auto& [v, hidden] : kept) {
      if (v) v->setHidden(hidden);
    }
  };
  // Added last, so the overlay lies above the other views and takes their touches.
  view()->addSubview(std::move(overlay));
}

// Finds the middle of the visible part of the photo in the image view's unzoomed coordinates,
// ready for use as a label's centre.
QPointF QivEditImageController::visibleCenter() {
  QivImageZoomView* zoom = zoomView();
  const QRectF r = zoom->convertRectTo(zoom->imageView()->frame(), view());
  const double w = zoom->bounds().width();
  const double h = zoom->bounds().height();
  const double s = zoom->zoomScale();
  // The photo's offset plus half the view is the visible middle, and dividing by the zoom undoes
  // the magnification. For a 400 x 800 view at zoom 2 with the photo at (-100, -300), x is (100 +
  // 200) / 2 = 150 and y is (300 + 400) / 2 = 350.
  const double cx = std::abs(r.x()) + w / 2;
  // A photo that fits vertically uses its own middle instead, since the view's middle may lie
  // beside it.
  const double cy = (r.y() >= 0 && h >= r.height()) ? r.height() / 2 : std::abs(r.y()) + h / 2;
  return QPointF(cx / s, cy / s);
}

// Each call restarts the one-second wait, because the delayed action is a single shared one.
void QivEditImageController::hideSelectionLater() {
  std::weak_ptr<QivEditImageController> weak = weakSelf();
  QivDelayPerform::qiv_startDelayPerform(
      [weak] {
        if (auto self = weak.lock()) self->removeSelection();
      },
      kHideSelectionDelay);
}

void QivEditImageController::placeLabel(std::unique_ptr<QivPaddingLabel> label) {
  // Finishing the overlay without text adds no label.
  if (!label || label->text().isEmpty()) return;
  const double s = zoomView()->zoomScale();
  // Cancels the zoom, so the label appears at its designed size: at zoom 2 it is scaled by 0.5.
  label->setTransform(QTransform::fromScale(1 / s, 1 / s));
  label->setCenter(visibleCenter());
  platform::View* placed = zoomView()->imageView()->addSubview(std::move(label));
  watermarkArray_.push_back(placed);
  addRotateAndPinchGestureRecognizer(placed);
  topSelectedView(placed);
  // Has to follow topSelectedView, which cancels any pending hide.
  hideSelectionLater();
}

// Gives a label its tap, drag, pinch and rotation. Each new label needs this once, including one
// that replaces an edited label.
void QivEditImageController::addRotateAndPinchGestureRecognizer(platform::View* target) {
  std::weak_ptr<QivEditImageController> weak = weakSelf();
  auto tap =
      std::make_unique<platform::TapGestureRecognizer>([weak](platform::TapGestureRecognizer& r) {
        if (auto self = weak.lock()) self->singleTapAction(r);
      });
  tap->numberOfTapsRequired = 1;
  tap->numberOfTouchesRequired = 1;
  platform::TapGestureRecognizer* single = target->addGestureRecognizer(std::move(tap));
  // A double tap opens the text editor, so it is added just for views that are labels.
  if (dynamic_cast<platform::Label*>(target)) {
    auto twice =
        std::make_unique<platform::TapGestureRecognizer>([weak](platform::TapGestureRecognizer& r) {
          if (auto self = weak.lock()) self->doubleTapAction(r);
        });
    twice->numberOfTapsRequired = 2;
    twice->numberOfTouchesRequired = 1;
    // The single tap waits until a double tap is ruled out, or the first tap of a pair would
    // already act as one.
    single->requireGestureRecognizerToFail(target->addGestureRecognizer(std::move(twice)));
  }
  auto pan =
      std::make_unique<platform::PanGestureRecognizer>([weak](platform::PanGestureRecognizer& r) {
        if (auto self = weak.lock()) self->dragAction(r);
      });
  pan->minimumNumberOfTouches = 1;
  target->addGestureRecognizer(std::move(pan));
  // Shared by pinch and rotation, so two fingers can resize and turn a label at once where
  // shouldRecognizeSimultaneously agrees.
  auto together = [weak](platform::GestureRecognizer& a, platform::GestureRecognizer& b) {
    auto self = weak.lock();
    return self && self->shouldRecognizeSimultaneously(a, b);
  };
  auto pinch = std::make_unique<platform::PinchGestureRecognizer>(
      [weak](platform::PinchGestureRecognizer& r) {
        if (auto self = weak.lock()) self->pinchAction(r);
      });
  pinch->shouldRecognizeSimultaneously = together;
  target->addGestureRecognizer(std::move(pinch));
  auto rotation = std::make_unique<platform::RotationGestureRecognizer>(
      [weak](platform::RotationGestureRecognizer& r) {
        if (auto self = weak.lock()) self->rotateAction(r);
      });
  rotation->shouldRecognizeSimultaneously = together;
  target->addGestureRecognizer(std::move(rotation));
}

// Makes target the selected label: brings it to the front and moves the box and delete button onto
// it.
void QivEditImageController::topSelectedView(platform::View* target) {
  if (!target) return;
  zoomView()->imageView()->bringSubviewToFront(target);
  auto it = std::find(watermarkArray_.begin(), watermarkArray_.end(), target);
  // Erasing before appending keeps each label in the array once, with the front label last.
  if (it != watermarkArray_.end()) watermarkArray_.erase(it);
  watermarkArray_.push_back(target);
  // A hide left over from an earlier gesture would otherwise remove the new selection too soon.
  // Callers schedule a fresh one when their gesture ends.
  QivDelayPerform::qiv_cancelDelayPerform();
  QivEditSelectedBox* box = selectedBox();
  // The box uses the label's own bounds and is its child, so it scales and turns with the label.
  box->setFrame(target->bounds());
  // A detached box is handed over with its ownership; one still sitting on a label is moved by its
  // plain pointer. The delete button below works the same way.
  if (selectedBoxKept_) {
    target->addSubview(std::move(selectedBoxKept_));
  } else {
    target->addSubview(box);
  }
  platform::Button* button = deleteBtn();
  const QSizeF size = button->imageForState(platform::kControlStateNormal).size();
  // Centres the button on the label's top right corner: for a box 120 wide and a 24 x 24 image its
  // origin is (108, -12).
  button->setFrame(QRectF(box->bounds().width() - size.width() / 2, -size.height() / 2,
                          size.width(), size.height()));
  if (deleteBtnKept_) {
    target->addSubview(std::move(deleteBtnKept_));
  } else {
    target->addSubview(button);
  }
  button->setEnlargedEdge(5);
}

// Takes the selection off first, so the box and button outlive the label they sit on. The label
// leaves the array before the tree, and callers must not use its pointer afterwards.
void QivEditImageController::removeLabel(platform::View* label) {
  if (selectedBox_ && selectedBox_->superview() == label) removeSelection();
  if (deleteBtn_ && deleteBtn_->superview() == label) removeSelection();
  auto it = std::find(watermarkArray_.begin(), watermarkArray_.end(), label);
  if (it != watermarkArray_.end()) watermarkArray_.erase(it);
  label->removeFromSuperview();
}

void QivEditImageController::didClickDeleteBtnAction() {
  // The button's parent is the selected label. removeLabel detaches the button during its own tap,
  // and deleteBtnKept_ keeps it alive meanwhile.
  platform::View* label = deleteBtn()->superview();
  if (label) removeLabel(label);
}

void QivEditImageController::singleTapAction(platform::TapGestureRecognizer& recognizer) {
  topSelectedView(recognizer.view());
  const auto state = recognizer.state();
  // The hide is scheduled after topSelectedView has cancelled the previous one.
  if (state == platform::GestureState::Ended || state == platform::GestureState::Failed)
    hideSelectionLater();
}

void QivEditImageController::doubleTapAction(platform::TapGestureRecognizer& recognizer) {
  auto* old = dynamic_cast<platform::Label*>(recognizer.view());
  if (!old) return;
  topSelectedView(old);
  // The old label is hidden, not removed, so it can come back unchanged if the edit brings no new
  // one.
  old->setHidden(true);
  const QSizeF s = screenSize();
  auto overlay = std::make_unique<QivEditTextView>(QRectF(0, 0, s.width(), s.height()));
  // Opens the overlay with the label's present text and colours.
  overlay->configureEditParameters({{"textColor", old->textColor()},
                                    {"backgroundColor", old->backgroundColor()},
                                    {"text", old->text()}});
  std::weak_ptr<QivEditImageController> weak = weakSelf();
  QPointer<platform::View> oldLabel(old);
  overlay->editTextCompleted = [weak, oldLabel](std::unique_ptr<QivPaddingLabel> label) {
    auto self = weak.lock();
    // The label may be gone by the time the overlay finishes; then there is nothing to replace.
    if (!self || !oldLabel) return;
    // Shown again in either case: with no new label the old one simply stays, otherwise
    // replaceLabel removes it.
    oldLabel->setHidden(false);
    if (label) self->replaceLabel(oldLabel.data(), std::move(label));
  };
  showTextOverlay(std::move(overlay));
}

void QivEditImageController::replaceLabel(platform::View* old,
                                          std::unique_ptr<QivPaddingLabel> label) {
  // Position, size and angle must be copied before removeLabel, after which old can't be read. The
  // new label must not be null.
  label->setTransform(old->transform());
  label->setCenter(old->center());
  removeLabel(old);
  platform::View* placed = zoomView()->imageView()->addSubview(std::move(label));
  watermarkArray_.push_back(placed);
  addRotateAndPinchGestureRecognizer(placed);
  topSelectedView(placed);
  hideSelectionLater();
}

void QivEditImageController::dragAction(platform::PanGestureRecognizer& recognizer) {
  platform::View* label = recognizer.view();
  platform::ImageView* imageView = zoomView()->imageView();
  // Measured in the image view, the same coordinates as the label's centre, so the label keeps up
  // with the finger at any zoom.
  const QPointF t = recognizer.translationInView(imageView);
  switch (recognizer.state()) {
    case platform::GestureState::Began:
      // Clipping is lifted during the drag, so the label stays visible when pulled past the
      // photo's edge.
      imageView->setClipsToBounds(false);
      hiddenEditMenus(true);
      topSelectedView(label);
      break;
    case platform::GestureState::Changed:
      label->setCenter(label->center() + t);
      // Resetting makes the next translation just the new step. Without it, totals of 10 and then
      // 25 would move the label 35 instead of 25.
      recognizer.setTranslation(QPointF(0, 0), imageView);
      break;
    case platform::GestureState::Ended:
    case platform::GestureState::Failed:
      hiddenEditMenus(false);
      imageView->setClipsToBounds(true);
      // Checked once the finger is up, so a label may pass outside during the drag.
      pullBackIfOutOfSight(label);
      hideSelectionLater();
      break;
    default:
      break;
  }
}

void QivEditImageController::pullBackIfOutOfSight(platform::View* label) {
  QivImageZoomView* zoom = zoomView();
  // Label and photo are both converted to the root view, where they can be compared whatever the
  // zoom or the label's transform.
  const QRectF l = label->convertRectTo(label->bounds(), view());
  const QRectF i = zoom->convertRectTo(zoom->imageView()->frame(), view());
  const QSizeF s = screenSize();
  const double rightGap = s.width() - i.x() - i.width();
  const double bottomGap = s.height() - i.y() - i.height();
  // The menu covers the bottom of the screen, so its height is the least that counts as out of
  // sight there.
  const double m = editMenuView()->frame().height();
  // With a photo filling a 390 x 800 screen and a 105 menu, a label of 90 x 40 counts as away at x
  // -60 or less, x 330 or more, y -20 or less, or y 675 or more.
  const bool away = !l.intersects(i) || l.x() <= i.x() - l.width() * 2 / 3 ||
                    l.y() <= i.y() - l.height() / 2 ||
                    l.x() >= i.width() + i.x() - rightGap + i.x() - l.width() * 2 / 3 ||
                    l.y() >= i.height() + i.y() - std::max(bottomGap, m) + i.y() - l.height() / 2;
  // The label returns to the middle of what is visible now, not to where its drag began.
  if (away) label->setCenter(visibleCenter());
}

void QivEditImageController::pinchAction(platform::PinchGestureRecognizer& recognizer) {
  platform::View* label = recognizer.view();
  platform::ImageView* imageView = zoomView()->imageView();
  const auto state = recognizer.state();
  if (state == platform::GestureState::Began) {
    topSelectedView(label);
    // The photo's pinch is off while a label is pinched, so the same fingers don't zoom the photo
    // too. The end of the gesture turns it on again.
    zoomView()->pinchGestureRecognizer()->setEnabled(false);
    imageView->setClipsToBounds(false);
  } else if (state == platform::GestureState::Ended || state == platform::GestureState::Failed) {
    hideSelectionLater();
    zoomView()->pinchGestureRecognizer()->setEnabled(true);
    imageView->setClipsToBounds(true);
  }
  QTransform t = label->transform();
  // The step multiplies the existing transform, so earlier scaling and turning are kept.
  t.scale(recognizer.scale(), recognizer.scale());
  label->setTransform(t);
  // Back to 1, so the next value is just the new step. Otherwise readings of 1.2 and then 1.5
  // would multiply to 1.8.
  recognizer.setScale(1.0);
}

void QivEditImageController::rotateAction(platform::RotationGestureRecognizer& recognizer) {
  platform::View* label = recognizer.view();
  const auto state = recognizer.state();
  if (state == platform::GestureState::Began) {
    topSelectedView(label);
  } else if (state == platform::GestureState::Ended || state == platform::GestureState::Failed) {
    hideSelectionLater();
  }
  QTransform t = label->transform();
  // Adds the turn to the label's transform about its own axes, leaving its scale as it was.
  t.rotateRadians(recognizer.rotation());
  label->setTransform(t);
  // Back to 0 for the same reason as the pinch scale: readings of 0.2 and then 0.5 would otherwise
  // add up to 0.7.
  recognizer.setRotation(0);
}

}  // namespace ovra
