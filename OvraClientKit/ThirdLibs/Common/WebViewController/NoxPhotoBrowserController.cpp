#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxPhotoBrowserController.h"

#include <QColor>
#include <QTransform>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "OvraClientKit/Category/KitToast.h"
#include "OvraClientKit/Chat/Model/KoxMediaFetch.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/image/AnimatedImagePlayer.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/media/image/ImageFormat.h"
#include "platform/media/image/ImageSource.h"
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
  platform::media::AnimatedImagePlayer::detach(view);
  view.stopAnimating();
  view.setAnimationImages({});
  view.setImage(image.firstFrame());
  if (image.isStreamed()) {
    platform::ImageView* shown = &view;
    platform::media::AnimatedImagePlayer::attach(
        view, image, [shown](const platform::Image& frame) { shown->setImage(frame); });
    return;
  }
  if (!image.isAnimated()) return;
  view.setAnimationImages(image.frames());
  view.setAnimationDuration(platform::durationFromSeconds(image.totalDuration()));
  view.setAnimationRepeatCount(image.loopCount());
  view.startAnimating();
}

double screenScale() { return platform::ScreenProfile::main().scale(); }

// The longest side a picture is decoded at: the screen's longer side in pixels at the
// largest zoom (2x). A 24-Mpx photo looks the same and costs a third of its whole decode.
int viewerPixelSize() {
  const QSizeF screen = platform::ScreenProfile::main().size();
  return static_cast<int>(std::ceil(std::max(screen.width(), screen.height()) * screenScale() * 2));
}

// Only web addresses are fetched: anything else that begins with "http" shows nothing.
bool isWebAddress(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url));
  const QString scheme = parsed.scheme().toLower();
  return parsed.isValid() && !parsed.host().isEmpty() && (scheme == "http" || scheme == "https");
}

// On a worker: a fetched file whose first frame decodes (a cut file or a page that is no
// picture does not) takes the name its readers look for, an animation (GIF) the .gif one, any
// other picture the .jpg one (decoders go by the bytes, not the name). "" when it was no
// picture or could not be renamed; nothing of it stays then.
std::string storeFetchedOrigin(const std::string& part, const std::string& gif,
                               const std::string& still) {
  // Small, so that checking costs a fraction of showing (JPEG and WebP decode at a reduced size).
  constexpr int kCheckSide = 64;
  auto source = platform::media::ImageSource::fromFile(part);
  if (!source || !source->thumbnail(kCheckSide)) {
    (void)platform::removeFile(part);
    return {};
  }
  const bool animation = source->format() == platform::media::ImageFormat::GIF;
  const std::string& path = animation ? gif : still;
  if (!platform::renameFile(part, path)) {
    (void)platform::removeFile(part);
    return {};
  }
  return path;
}

}  // namespace

std::shared_ptr<NoxPhotoBrowserController> NoxPhotoBrowserController::make(
    const platform::Image& image, std::string msgId, std::string originImageUrl,
    std::string webUrl) {
  auto viewer = std::make_shared<NoxPhotoBrowserController>();
  viewer->webUrl_ = std::move(webUrl);
  viewer->initWithImage(image, std::move(msgId), std::move(originImageUrl));
  return viewer;
}

NoxPhotoBrowserController::NoxPhotoBrowserController() {
  // Shown over the conversation, which stays in place underneath.
  setModalPresentationStyle(platform::ModalPresentationStyle::OverFullScreen);
}

NoxPhotoBrowserController::~NoxPhotoBrowserController() {
  if (download_ != 0 && loader_) loader_->cancel(download_);
  if (fetch_ != 0 && fetchClient_) fetchClient_->cancel(fetch_);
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
    startDownload(originImageUrl_);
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
  if (originImageUrl_.empty()) return showFailure();
  showFile(originImageUrl_);
}

void NoxPhotoBrowserController::showFile(const std::string& path) {
  // The picture as stored, decoded off the main queue: a 49-Mpx photo never stalls the
  // screen while the loading animation plays. An animation plays from the file.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  loader_ = &platform::media::ImageLoadingService::shared();
  download_ = loader_->loadFile(
      path, "NoxPhotoBrowser/" + msgId_ + "/" + path, viewerPixelSize(),
      [weak, path](const platform::media::MediaExpected<AnimatedImage>& result) {
        auto self = std::static_pointer_cast<NoxPhotoBrowserController>(weak.lock());
        if (!self) return;
        self->download_ = 0;
        if (!result || result->isNull()) return self->fileFailed(path);
        self->shownFile_ = path;
        self->setImage(*result);
      });
}

void NoxPhotoBrowserController::fileFailed(const std::string& path) {
  auto& store = NoxMediaManager::sharedManager();
  const std::string still = store.receiveImagePathWithFileKey(msgId_, "origin", "jpg");
  const std::string gif = store.receiveImagePathWithFileKey(msgId_, "origin", "gif");
  const bool storedCopy = !msgId_.empty() && (path == still || path == gif);
  if (!storedCopy) return showFailure();
  // What an earlier fetch stored without asking whether it was a picture (an error or login
  // page): it goes, so that no opening decodes it again, and the picture is asked for anew.
  platform::Log::warning(kLogPrefix, "stored picture undecodable; removed");
  platform::globalQueue().async([path] { (void)platform::removeFile(path); });
  if (refetched_ || !isWebAddress(webUrl_)) return showFailure();
  refetched_ = true;
  startDownload(webUrl_);
}

void NoxPhotoBrowserController::showFailure() {
  failed_ = true;
  platform::ImageView* iv = imageView();
  platform::media::AnimatedImagePlayer::detach(*iv);
  iv->stopAnimating();
  iv->setAnimationImages({});
  const platform::Image& failedPicture = NoxMediaManager::sharedManager().placeholderImage();
  iv->setImage(failedPicture);
  // The failed picture at its own size where the loading animation was.
  const QSizeF size =
      failedPicture.isNull() ? QSizeF(kLoadingSide, kLoadingSide) : failedPicture.size();
  const QSizeF screen = platform::ScreenProfile::main().size();
  iv->setFrame(QRectF(
      QPointF((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2), size));
}

void NoxPhotoBrowserController::startDownload(const std::string& url) {
  if (!isWebAddress(url)) return showFailure();
  auto& store = NoxMediaManager::sharedManager();
  // Stored under the names the chat screen and the rows read (the message id's "origin"
  // copy), so the next opening and the row find it.
  const std::string part = store.receiveImagePathWithFileKey(msgId_, "origin", "download");
  if (part.empty()) {
    // No message to store it under: through the loader, keyed by the message, never by the
    // address (signed addresses change with every signature).
    const std::string key = "NoxPhotoBrowser/" + msgId_ + "/" + platform::redactUrl(url);
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    loader_ = &platform::media::ImageLoadingService::shared();
    download_ = loader_->load(
        url, key, viewerPixelSize(),
        [weak](const platform::media::MediaExpected<AnimatedImage>& result) {
          auto self = std::static_pointer_cast<NoxPhotoBrowserController>(weak.lock());
          if (self) self->downloadFinished(result);
        });
    return;
  }
  const std::string gif = store.receiveImagePathWithFileKey(msgId_, "origin", "gif");
  const std::string still = store.receiveImagePathWithFileKey(msgId_, "origin", "jpg");
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  fetchClient_ = &platform::HttpClient::shared();
  fetch_ = fetchClient_->download(
      KoxMediaFetch::request(url), part,
      [weak, part, gif, still](const platform::HttpResponse& reply) {
        auto self = std::static_pointer_cast<NoxPhotoBrowserController>(weak.lock());
        if (self) self->fetch_ = 0;
        if (!reply.ok() || reply.downloadedBytes == 0) {
          if (reply.ok()) (void)platform::removeFile(part);
          if (reply.cancelled) return;
          platform::Log::warning(
              kLogPrefix,
              "picture not fetched: " +
                  (reply.error.empty() ? "status " + std::to_string(reply.status) : reply.error));
          if (self) self->showFailure();
          return;
        }
        // Checked and named off the main queue; kept even when the viewer has gone, for the
        // next opening.
        platform::asyncThenMain(
            platform::globalQueue(),
            [part, gif, still] { return storeFetchedOrigin(part, gif, still); },
            [weak](const std::string& path) {
              auto self = std::static_pointer_cast<NoxPhotoBrowserController>(weak.lock());
              if (self) self->downloadStored(path);
            },
            std::string());
      });
}

void NoxPhotoBrowserController::downloadStored(const std::string& path) {
  if (path.empty()) return showFailure();
  // Shown from where it is stored, and not fetched again should that fail.
  refetched_ = true;
  showFile(path);
}

void NoxPhotoBrowserController::downloadFinished(
    const platform::media::MediaExpected<AnimatedImage>& result) {
  download_ = 0;
  if (!result || result->isNull()) return showFailure();
  setImage(*result);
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
  if (fetch_ != 0 && fetchClient_) {
    fetchClient_->cancel(fetch_);
    fetch_ = 0;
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
  saving_ = true;
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  if (!shownFile_.empty()) {
    // The stored file as it is, read off the main queue: a GIF is saved as the GIF, a photo
    // with its own bytes.
    platform::asyncThenMain(
        platform::globalQueue(),
        [path = shownFile_] {
          auto bytes = platform::readFile(path, KoxRowLimits::kMaxMediaBytes);
          return bytes ? std::move(*bytes) : std::string();
        },
        [weak](std::string bytes) {
          auto self = std::static_pointer_cast<NoxPhotoBrowserController>(weak.lock());
          if (self) self->saveBytes(std::move(bytes));
        },
        std::string());
    return;
  }
  auto bytes = platform::media::ImageEncoder::jpeg(image_.firstFrame(), 1.0);
  saveBytes(bytes ? std::move(*bytes) : std::string());
}

void NoxPhotoBrowserController::saveBytes(std::string bytes) {
  if (bytes.empty()) {
    saving_ = false;
    imageDidFinishSavingWithError(true);
    return;
  }
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  photoLibrary().saveImage(
      std::move(bytes), std::nullopt,
      [weak](const platform::media::MediaExpected<platform::media::PhotoAsset>& r) {
        auto self = std::static_pointer_cast<NoxPhotoBrowserController>(weak.lock());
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
  // A picture smaller than the screen along an axis sits in the middle of it: the offset the
  // zoom left was kept within the insets before they changed, which holds it off centre.
  QPointF offset = scrollView_->contentOffset();
  if (dx > 0) offset.setX(-dx);
  if (dy > 0) offset.setY(-dy);
  if (offset != scrollView_->contentOffset()) scrollView_->setContentOffset(offset);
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
