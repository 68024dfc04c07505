#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditImageController.h"

#include <algorithm>

#include "OvraClientKit/Chat/Tool/QivEditImage/QivBlurView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivDrawView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditMenuView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivImage.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivImageZoomView.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/VisualEffectView.h"

namespace ovra {
namespace {

constexpr double kMenuHeight = 105;
constexpr double kLineWidth = 5.0;

QSizeF screenSize() { return platform::ScreenProfile::main().size(); }

bool flag(const platform::AnyMap& info, const char* key) {
  auto it = info.find(key);
  return it != info.end() && it->second.valueOr(false);
}

}  // namespace

QivEditImageController::QivEditImageController() = default;

QivEditImageController::~QivEditImageController() { KIT_DEBUG("图片编辑视图释放了"); }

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
  if (image.size().width() > 0) {
    const double w = zoom->bounds().width();
    imageView->setFrame(QRectF(0, 0, w, w * image.size().height() / image.size().width()));
  }
  if (imageView->frame().height() <= zoom->bounds().height()) {
    imageView->setCenter(QPointF(zoom->bounds().width() / 2, zoom->bounds().height() / 2));
  }
  std::weak_ptr<QivEditImageController> weak = weakSelf();
  clipObserver_ = platform::NotificationCenter::defaultCenter().observe(
      kImageClippingComplete, [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->imageClippingComplete(n);
      });
  hiddenEditMenus(false);
  view()->addSubview(againShotBtn());
  view()->addSubview(saveAlbumBtn());
}

QivImageZoomView* QivEditImageController::zoomView() {
  if (zoomView_) return zoomView_;
  zoomView_ = view()->insertSubview(std::make_unique<QivImageZoomView>(view()->bounds()), 0);
  zoomView_->setBackgroundColor(Qt::black);
  zoomView_->setUserInteractionEnabled(true);
  zoomView_->setMaximumZoomScale(4.0);
  zoomView_->zoomViewDelegate = std::static_pointer_cast<QivImageZoomViewDelegate>(
      std::static_pointer_cast<QivEditImageController>(shared_from_this()));
  return zoomView_;
}

QivEditMenuView* QivEditImageController::editMenuView() {
  if (editMenuView_) return editMenuView_;
  const double h = view()->bounds().height();
  auto menu = std::make_unique<QivEditMenuView>(
      QRectF(0, h - kMenuHeight, screenSize().width(), kMenuHeight));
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
  const platform::Image picture =
      kitUtils::imageNamed("QivEditImage_editImage_againShoot", "OvraClient");
  const QSizeF s = screenSize();
  const double y = std::max(s.width(), s.height()) >= 780 ? 60.0 : 36.0;
  auto box = std::make_unique<QivBlurView>(QRectF(QPointF(19, y), picture.size()));
  box->blurView()->setHidden(true);
  auto* button = box->addSubview(std::make_unique<platform::Button>(box->bounds()));
  button->setImage(picture);
  std::weak_ptr<QivEditImageController> weak = weakSelf();
  button->addTarget(platform::kControlEventTouchUpInside, [weak] {
    if (auto self = weak.lock()) self->againShotBtnClicked();
  });
  againShotBtn_ = box.get();
  view()->addSubview(std::move(box));
  return againShotBtn_;
}

platform::Button* QivEditImageController::saveAlbumBtn() {
  if (saveAlbumBtn_) return saveAlbumBtn_;
  const QSizeF s = screenSize();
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
  drawViewKept_ = std::make_unique<QivDrawView>(zoomView()->imageView()->bounds());
  drawView_ = drawViewKept_.get();
  drawView_->setBackgroundColor(QColor());
  drawView_->lineWidth = kLineWidth;
  std::weak_ptr<QivEditImageController> weak = weakSelf();
  drawView_->drawBegan = [weak] {
    if (auto self = weak.lock()) self->hiddenEditMenus(true);
  };
  drawView_->drawEnded = [weak] {
    if (auto self = weak.lock()) self->hiddenEditMenus(false);
  };
  return drawView_;
}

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
      apply(false, true);
      break;
    case QivEditMenuView::kMenuText:
    case QivEditMenuView::kMenuSticker:
      apply(true, false);
      break;
    default:
      break;
  }
}

void QivEditImageController::hiddenEditMenus(bool hidden) { editMenuView()->setHidden(hidden); }

void QivEditImageController::selectEditMenu(std::uint64_t code, const platform::AnyMap& info) {
  const bool hidden = flag(info, "hidden");
  setEditingMenuType(hidden ? 0 : code);
  QivDrawView* draw = drawView();
  if (code == QivEditMenuView::kMenuGraffiti) {
    draw->setUserInteractionEnabled(!hidden);
    if (hidden) setEditingMenuType(0);
    platform::ImageView* imageView = zoomView()->imageView();
    if (drawViewKept_) {
      imageView->insertSubview(std::move(drawViewKept_), 0);
    } else {
      imageView->insertSubview(draw, 0);
    }
    if (auto it = info.find("lineColor"); it != info.end()) {
      if (const auto* color = it->second.get<QColor>()) draw->lineColor = *color;
    }
    if (info.count("goBack")) draw->goBack();
    return;
  }
  draw->setUserInteractionEnabled(false);
  if (code == QivEditMenuView::kMenuClip) {
    removeSelection();
    platform::ImageView* imageView = zoomView()->imageView();
    const platform::Image picture =
        qivimage::qiv_imageByViewInRect(*imageView, imageView->bounds());
    if (auto clip = createClipController(picture)) {
      clip->setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
      presentViewController(std::move(clip), false);
    }
  }
}

std::shared_ptr<platform::ViewController> QivEditImageController::createClipController(
    const platform::Image&) {
  return nullptr;
}

void QivEditImageController::removeSelection() {}

void QivEditImageController::saveAlbumBtnClicked() {
  removeSelection();
  platform::ImageView* imageView = zoomView()->imageView();
  image = qivimage::qiv_imageByViewInRect(*imageView, imageView->bounds());
  if (image.isNull() || !returnImage) return;
  std::weak_ptr<QivEditImageController> weak = weakSelf();
  dismissViewController(false, [weak] {
    auto self = weak.lock();
    if (self && self->returnImage) self->returnImage(self->image);
  });
}

void QivEditImageController::againShotBtnClicked() { dismissViewController(false); }

void QivEditImageController::imageClippingComplete(const platform::Notification& notification) {
  auto it = notification.userInfo.find("image");
  const platform::Image* picture =
      it == notification.userInfo.end() ? nullptr : it->second.get<platform::Image>();
  // Without a picture there is nothing to show; the photo stays as it is.
  if (!picture || picture->isNull() || picture->size().width() <= 0) return;
  QivImageZoomView* zoom = zoomView();
  zoom->setZoomScale(1.0);
  zoom->setImage(*picture);
  platform::ImageView* imageView = zoom->imageView();
  const double w = zoom->bounds().width();
  imageView->setFrame(QRectF(0, 0, w, w * picture->size().height() / picture->size().width()));
  if (zoom->bounds().height() >= imageView->frame().height()) {
    imageView->setCenter(QPointF(w / 2, zoom->bounds().height() / 2));
  }
  zoom->setContentSize(imageView->frame().size());
  if (drawView_) {
    drawView_->setFrame(imageView->bounds());
    drawView_->clear();
  }
}

void QivEditImageController::zoomViewDidEndMoveImage(QivImageZoomView& zoom) {
  const double s = zoom.zoomScale();
  if (s > 0) drawView()->lineWidth = kLineWidth / s;
}

}  // namespace ovra
