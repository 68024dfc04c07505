#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxPhotoBrowserController.h"

#include <QColor>
#include <QTransform>
#include <algorithm>

#include "OvraClientKit/Category/KitToast.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/media/library/PhotoLibrary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Hud.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

namespace ovra {

namespace {

using platform::media::AnimatedImage;

constexpr std::string_view kLogPrefix = "NoxPhotoBrowser";
constexpr double kLoadingSide = 64;

platform::media::PhotoLibrary* gLibraryForTesting = nullptr;

platform::media::PhotoLibrary& photoLibrary() {
  return gLibraryForTesting ? *gLibraryForTesting : platform::media::PhotoLibrary::shared();
}

void show(platform::ImageView& view, const AnimatedImage& image) {
  view.stopAnimating();
  view.setAnimationImages({});
  view.setImage(image.firstFrame());
  if (!image.isAnimated()) return;
  view.setAnimationImages(image.frames());
  view.setAnimationDuration(platform::durationFromSeconds(image.totalDuration()));
  view.setAnimationRepeatCount(image.loopCount());
  view.startAnimating();
}

double screenScale() { return platform::ScreenProfile::main().scale(); }

// The kind the fetched bytes were, as the stored name's extension: "gif", "png", "tiff" or
// "jpeg" (also for kinds without a name of their own: the stored bytes are JPEG).
std::string typeOf(const AnimatedImage& image) {
  using platform::media::ImageFormat;
  switch (image.sourceFormat()) {
    case ImageFormat::GIF:
      return "gif";
    case ImageFormat::PNG:
      return "png";
    case ImageFormat::TIFF:
      return "tiff";
    default:
      return image.isAnimated() ? "gif" : "jpeg";
  }
}

}  // namespace

std::shared_ptr<NoxPhotoBrowserController> NoxPhotoBrowserController::make(
    const platform::Image& image, std::string msgId, std::string originImageUrl) {
  auto viewer = std::make_shared<NoxPhotoBrowserController>();
  viewer->initWithImage(image, std::move(msgId), std::move(originImageUrl));
  return viewer;
}

NoxPhotoBrowserController::NoxPhotoBrowserController() {
  // Shown over the conversation, which stays in place underneath.
  setModalPresentationStyle(platform::ModalPresentationStyle::OverFullScreen);
}

NoxPhotoBrowserController::~NoxPhotoBrowserController() {
  if (download_ != 0 && loader_) loader_->cancel(download_);
}

void NoxPhotoBrowserController::setPhotoLibraryForTesting(platform::media::PhotoLibrary* library) {
  gLibraryForTesting = library;
}

void NoxPhotoBrowserController::initWithImage(const platform::Image& /*image*/, std::string msgId,
                                              std::string originImageUrl) {
  msgId_ = std::move(msgId);
  originImageUrl_ = std::move(originImageUrl);
  setupUI();
  showLoadingAnimation();
  const bool remote = !kitUtils::isBlankString(originImageUrl_) &&
                      std::string_view(originImageUrl_).starts_with("http");
  if (remote) {
    startDownload();
  } else {
    loadLocalImage();
  }
  platform::Log::info(kLogPrefix, "originImageUrl === " + platform::redactUrl(originImageUrl_));
  view()->setBackgroundColor(QColor(Qt::black));
  auto* tap = view()->addGestureRecognizer(
      std::make_unique<platform::TapGestureRecognizer>([this] { viewTap(); }));
  // Taps on the picture are its own: the first of a double tap is no close request.
  tap->shouldReceiveTouch = [this](platform::GestureRecognizer&, const platform::Touch& touch) {
    return touch.view() != imageView_;
  };
}

void NoxPhotoBrowserController::viewDidLoad() {
  ViewController::viewDidLoad();
  scale_ = 2;
  platform::ImageView* iv = imageView();
  auto* once = iv->addGestureRecognizer(std::make_unique<platform::TapGestureRecognizer>(
      [this](platform::GestureRecognizer& g) { gestureTapAction(g); }));
  auto twice = std::make_unique<platform::TapGestureRecognizer>(
      [this](platform::GestureRecognizer& g) { gestureTwiceAction(g); });
  twice->numberOfTapsRequired = 2;
  twiceTap_ = iv->addGestureRecognizer(std::move(twice));
  once->requireGestureRecognizerToFail(twiceTap_);
  iv->addGestureRecognizer(std::make_unique<platform::LongPressGestureRecognizer>(
      [this](platform::GestureRecognizer& g) { gestureLongAction(g); }));
}

platform::ScrollView* NoxPhotoBrowserController::scrollView() {
  if (!scrollView_) {
    auto scroll = std::make_unique<platform::ScrollView>();
    scroll->setDelegate(this);
    scrollView_ = view()->addSubview(std::move(scroll));
  }
  return scrollView_;
}

platform::ImageView* NoxPhotoBrowserController::imageView() {
  if (!imageView_) {
    auto iv = std::make_unique<platform::ImageView>();
    iv->setUserInteractionEnabled(true);
    imageView_ = scrollView()->addSubview(std::move(iv));
  }
  return imageView_;
}

void NoxPhotoBrowserController::setupUI() {
  platform::View* root = view();
  scrollView()->setFrame(root->bounds());
  scrollView_->setMinimumZoomScale(0.5);
  scrollView_->setMaximumZoomScale(2.0);
}

void NoxPhotoBrowserController::showLoadingAnimation() {
  const QSizeF screen = platform::ScreenProfile::main().size();
  imageView()->setFrame(QRectF(screen.width() / 2 - kLoadingSide / 2,
                               screen.height() / 2 - kLoadingSide / 2, kLoadingSide, kLoadingSide));
  auto path = platform::ResourceBundle::main().pathForResource("OvraClient.bundle/loading", "gif");
  if (!path) return;
  auto loading = AnimatedImage::fromFile(*path, screenScale());
  if (loading) show(*imageView_, *loading);
}

void NoxPhotoBrowserController::loadLocalImage() {
  if (originImageUrl_.empty()) return;
  // The picture as stored, decoded off the main queue: a 49-Mpx photo never stalls the
  // screen while the loading animation plays.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  loader_ = &platform::media::ImageLoadingService::shared();
  download_ = loader_->loadFile(
      originImageUrl_, "NoxPhotoBrowser/" + msgId_ + "/" + originImageUrl_,
      platform::media::ImageLoadingService::kFullSize,
      [weak](const platform::media::MediaExpected<AnimatedImage>& result) {
        auto self = std::static_pointer_cast<NoxPhotoBrowserController>(weak.lock());
        if (!self) return;
        self->download_ = 0;
        if (!result || result->isNull()) return;  // the loading animation stays
        self->setImage(AnimatedImage({result->firstFrame()}, {0}));
      });
}

void NoxPhotoBrowserController::startDownload() {
  // Keyed by the message, never by the address: signed addresses change with every signature.
  const std::string key = "NoxPhotoBrowser/" + msgId_ + "/" + platform::redactUrl(originImageUrl_);
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  loader_ = &platform::media::ImageLoadingService::shared();
  download_ = loader_->load(
      originImageUrl_, key, [weak](const platform::media::MediaExpected<AnimatedImage>& result) {
        auto self = std::static_pointer_cast<NoxPhotoBrowserController>(weak.lock());
        if (self) self->downloadFinished(result);
      });
}

void NoxPhotoBrowserController::downloadFinished(
    const platform::media::MediaExpected<AnimatedImage>& result) {
  download_ = 0;
  if (!result || result->isNull()) return;  // the loading animation stays
  setImage(*result);
  NoxMediaManager::sharedManager().saveOriginImage(image_.firstFrame(), msgId_, typeOf(*result));
}

void NoxPhotoBrowserController::setImage(const AnimatedImage& image) {
  image_ = image;
  if (image_.isNull()) return;
  platform::ImageView* iv = imageView();
  show(*iv, image_);
  const QSizeF bounds = scrollView()->bounds().size();
  const QSizeF size = image_.size();
  const double w = bounds.width();
  const double h = size.width() > 0 ? w * size.height() / size.width() : 0;
  iv->setFrame(QRectF(0, 0, w, h));
  if (bounds.height() > h) {
    const double gap = (bounds.height() - h) / 2;
    scrollView_->setContentInset({gap, 0, gap, 0});
  }
  scrollView_->setContentSize(QSizeF(w, h));
  // Rest at the inset's edge, so a short picture shows centred before the first touch.
  const platform::EdgeInsets inset = scrollView_->contentInset();
  scrollView_->setContentOffset(QPointF(-inset.left, -inset.top));
}

void NoxPhotoBrowserController::viewTap() { close(); }

void NoxPhotoBrowserController::gestureTapAction(platform::GestureRecognizer&) { close(); }

void NoxPhotoBrowserController::close() {
  if (download_ != 0 && loader_) {
    loader_->cancel(download_);
    download_ = 0;
  }
  dismissViewController(true);
}

void NoxPhotoBrowserController::gestureTwiceAction(platform::GestureRecognizer&) {
  platform::ImageView* iv = imageView();
  const double factor = scale_;
  platform::View::animate(std::chrono::milliseconds(500), [iv, factor] {
    iv->setTransform(QTransform::fromScale(factor, factor));
  });
  scale_ = scale_ == 1 ? 2 : 1;
  const QRectF frame = iv->frame();
  const double screenHeight = platform::ScreenProfile::main().size().height();
  platform::EdgeInsets inset = scrollView()->contentInset();
  if (frame.height() > screenHeight) {
    inset.top = inset.bottom = (frame.height() - screenHeight) / 2;
  }
  inset.left = inset.right = frame.width() / 4;
  scrollView_->setContentInset(inset);
}

void NoxPhotoBrowserController::gestureLongAction(platform::GestureRecognizer& gesture) {
  if (gesture.state() != platform::GestureState::Began) return;
  auto sheet = platform::AlertController::make({}, {}, platform::AlertStyle::ActionSheet);
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  sheet->addAction({QStringLiteral("取消"), platform::AlertActionStyle::Cancel, {}});
  sheet->addAction({QStringLiteral("保存"), platform::AlertActionStyle::Default, [weak] {
                      auto self = std::static_pointer_cast<NoxPhotoBrowserController>(weak.lock());
                      if (self) self->actionSheetClickedButtonAtIndex(0);
                    }});
  presentViewController(sheet, true);
}

void NoxPhotoBrowserController::actionSheetClickedButtonAtIndex(int index) {
  if (index != 0 || image_.isNull() || saving_) return;
  auto bytes = platform::media::ImageEncoder::jpeg(image_.firstFrame(), 1.0);
  if (!bytes) {
    imageDidFinishSavingWithError(true);
    return;
  }
  saving_ = true;
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  photoLibrary().saveImage(std::move(*bytes), std::nullopt,
                           [weak](platform::media::MediaExpected<platform::media::PhotoAsset> r) {
                             auto self =
                                 std::static_pointer_cast<NoxPhotoBrowserController>(weak.lock());
                             if (!self) return;
                             self->saving_ = false;
                             self->imageDidFinishSavingWithError(!r);
                           });
}

void NoxPhotoBrowserController::imageDidFinishSavingWithError(bool failed) {
  kit::toast::show(failed ? QStringLiteral("保存图片失败") : QStringLiteral("保存图片成功"), view(),
                   kSaveToastDuration);
}

void NoxPhotoBrowserController::loadingOrgImage() {
  platform::Log::info(kLogPrefix, "loadingOrgImage");
}

platform::View* NoxPhotoBrowserController::viewForZoomingInScrollView(platform::ScrollView&) {
  return imageView();
}

void NoxPhotoBrowserController::centreImage() {
  const QSizeF outer = scrollView()->bounds().size();
  const QRectF inner = imageView()->frame();
  const double dx = std::max((outer.width() - inner.width()) / 2, 0.0);
  const double dy = std::max((outer.height() - inner.height()) / 2, 0.0);
  scrollView_->setContentInset({dy, dx, dy, dx});
}

void NoxPhotoBrowserController::scrollViewDidZoom(platform::ScrollView&) { centreImage(); }

void NoxPhotoBrowserController::scrollViewDidEndZooming(platform::ScrollView&, platform::View* view,
                                                        double) {
  if (view) {
    QRectF frame = view->frame();
    frame.moveTopLeft(QPointF(0, 0));
    view->setFrame(frame);
  }
  centreImage();
}

}  // namespace ovra
