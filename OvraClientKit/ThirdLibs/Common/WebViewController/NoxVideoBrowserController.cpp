/*
 * Plays one video full screen and gives it a way back, a save button and an error text. build()
 * picks the source: a stored copy or local path goes straight to showPlayer(), while a web address
 * goes through startDownload(), whose outcome ends in downloadStored() or downloadFailed().
 * Failures of the fetch and of the player meet in showError(). curVideoPath_ links playback and
 * saving: it stays empty until there is something to play. The views are held as raw pointers into
 * the view tree, and callbacks that can outlive the screen hold it weakly.
 */
#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxVideoBrowserController.h"

#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

#include "OvraClientKit/Category/KitToast.h"
#include "OvraClientKit/Chat/Model/KoxMediaDownload.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Tool/AVPlayerView/KoxAVPlayerView.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/Tool/operationVideoPlay/NoxAVPlayer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/media/MediaLimits.h"
#include "platform/media/image/AnimatedImage.h"
#include "platform/media/library/PhotoLibrary.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaSource.h"
#include "platform/net/Http.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Hud.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ovra {
namespace {

// The line comes in as an argument because __LINE__ has to be expanded where the message is
// logged; expanded in here it would give the same number for every message.
void log(int line, const std::string& text) {
  kitUtils::customLogWithFunction("NoxVideoBrowserController", line, text);
}

QSizeF screenSize() { return platform::ScreenProfile::main().size(); }

// The back button's distance from the top edge: on a tall screen the 40-point button spans 48 to
// 88, otherwise 24 to 64.
double topInset() { return platform::ScreenProfile::main().isTall() ? 48 : 24; }

// Tells whether a stored copy can be used without throwing: the error_code overload turns a
// missing file into a plain false, and a directory fails the regular-file test. Opening the file
// also catches one that exists but may not be read. The contents are not looked at.
bool readable(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  return in.good();
}

// On a worker: whether a fetched file is a video the player can open (a container with a
// video track).
bool isPlayableVideo(const std::string& part) {
  const auto asset = platform::media::MediaAsset::probe(platform::media::MediaSource::file(part));
  // Both halves matter: a file that cannot be probed gives no asset, and one that probes well but
  // carries sound alone has no video track.
  return asset && asset->firstVideoTrack();
}

}  // namespace

// Building is a step of its own after make_shared because startDownload() calls weak_from_this(),
// which gives an empty pointer inside a constructor. The download's answer would then find no
// screen and be dropped.
std::shared_ptr<NoxVideoBrowserController> NoxVideoBrowserController::make(
    const QRectF& /*rect*/, const std::string& messageId, const std::string& videoPath) {
  auto viewer = std::make_shared<NoxVideoBrowserController>();
  viewer->build(messageId, videoPath);
  return viewer;
}

NoxVideoBrowserController::NoxVideoBrowserController() = default;

NoxVideoBrowserController::~NoxVideoBrowserController() {
  // Nobody will watch it: the bytes still coming are not worth the link.
  stopDownload();
  // The view tree goes after this part of the screen: the player must not call back into it.
  if (playerView_) playerView_->setDelegate(static_cast<KoxAVPlayerViewDelegate*>(nullptr));
  if (curPlayer_) curPlayer_->setDelegate(static_cast<NoxAVPlayerDelegate*>(nullptr));
}

// Creates the view on first use and hands its ownership to the view tree, keeping only a raw
// pointer. Whoever removes the view must therefore clear imageView_ too, as showPlayer() and
// showError() do; the next call here then makes a new one.
platform::ImageView* NoxVideoBrowserController::imageView() {
  if (!imageView_) {
    imageView_ = view()->addSubview(std::make_unique<platform::ImageView>());
    imageView_->setUserInteractionEnabled(true);
    imageView_->setAccessibilityIdentifier("loadingView");
  }
  return imageView_;
}

platform::Button* NoxVideoBrowserController::startPlayerBtn() {
  if (!startPlayerBtn_) {
    const QSizeF s = screenSize();
    startPlayerBtn_ = view()->addSubview(std::make_unique<platform::Button>(
        QRectF(s.width() / 2 - 40, s.height() / 2 - 40, 80, 80)));
    startPlayerBtn_->setImage(kitUtils::kitImage("MMVideoPreviewPlay"));
    startPlayerBtn_->setCornerRadius(5);
    startPlayerBtn_->setClipsToBounds(true);
    startPlayerBtn_->addTarget(platform::kControlEventTouchUpInside, [this] { playerClickPlay(); });
    // Never shown: the viewer plays at once.
    startPlayerBtn_->removeFromSuperview();
  }
  return startPlayerBtn_;
}

platform::Button* NoxVideoBrowserController::downloadBtn() {
  if (!downloadBtn_) {
    const QSizeF s = screenSize();
    // Keeps 20 points free at the right and bottom: on a 400 by 800 screen the button starts at
    // 340, 740 and ends at 380, 780.
    downloadBtn_ = view()->addSubview(
        std::make_unique<platform::Button>(QRectF(s.width() - 60, s.height() - 60, 40, 40)));
    downloadBtn_->setImage(kitUtils::kitImage("arrow"));
    downloadBtn_->setCornerRadius(5);
    downloadBtn_->setClipsToBounds(true);
    downloadBtn_->setAccessibilityIdentifier("downloadBtn");
    downloadBtn_->addTarget(platform::kControlEventTouchUpInside, [this] { downloadAction(); });
  }
  return downloadBtn_;
}

platform::Button* NoxVideoBrowserController::backButton() {
  if (!backButton_) {
    backButton_ =
        view()->addSubview(std::make_unique<platform::Button>(QRectF(10, topInset(), 40, 40)));
    backButton_->setImage(kitUtils::kitImage("navi_back"));
    backButton_->setAccessibilityIdentifier("viewerBackButton");
    backButton_->addTarget(platform::kControlEventTouchUpInside,
                           [this] { closePlayerViewAction(); });
  }
  return backButton_;
}

// Runs once, from make(). The controls are created first because the code below uses imageView_
// and downloadBtn_ directly, without the accessors that would create them.
void NoxVideoBrowserController::build(const std::string& messageId, const std::string& videoPath) {
  imageView();
  downloadBtn();
  backButton();

  const QSizeF s = screenSize();
  // The animation is optional: if the GIF is missing or does not decode, the view stays without
  // frames and the video is still loaded.
  if (auto gif = platform::ResourceBundle::main().resolve("OvraClient.bundle/loading", "gif")) {
    if (auto decoded = platform::media::AnimatedImage::fromFile(*gif);
        decoded && !decoded->isNull()) {
      imageView_->setAnimationImages(decoded->frames());
      // totalDuration() is scaled from seconds to whole milliseconds, so 1.25 becomes 1250; a
      // fraction of a millisecond is cut off.
      imageView_->setAnimationDuration(platform::Duration(
          std::chrono::milliseconds(static_cast<long>(decoded->totalDuration() * 1000))));
      imageView_->startAnimating();
    }
  }
  // Half of 64 is taken off the middle in both directions: on a 400 by 800 screen the frame starts
  // at 168, 368, which centres it on 200, 400.
  imageView_->setFrame(QRectF(s.width() / 2 - 32, s.height() / 2 - 32, 64, 64));

  view()->addGestureRecognizer(
      std::make_unique<platform::TapGestureRecognizer>([this] { tapAction(); }));
  imageView_->addGestureRecognizer(
      std::make_unique<platform::TapGestureRecognizer>([this] { tapAction(); }));

  // The stored copy is tried before videoPath is even looked at, so a video that was fetched
  // earlier plays without using the network again.
  const std::string stored = NoxMediaPaths::videoPathWithFileName(messageId);
  if (readable(stored)) {
    curVideoPath_ = stored;
  } else if (videoPath.rfind("http", 0) == 0) {
    // This branch leaves curVideoPath_ empty, so the playback block below is skipped and the
    // loading animation stays until the download answers.
    startDownload(messageId, videoPath);
  } else {
    curVideoPath_ = videoPath;
  }
  view()->setBackgroundColor(Qt::black);

  if (!kitUtils::isBlankString(curVideoPath_)) {
    if (curVideoPath_.size() > 6) {
      if (curVideoPath_.rfind("file://", 0) == 0) curVideoPath_ = curVideoPath_.substr(7);
    } else {
      curVideoPath_.clear();
    }
    showPlayer();
  }
  // If playback has already begun, the player view was added after the button and fills the
  // screen, so the button has to be raised again to be seen and tapped.
  view()->bringSubviewToFront(downloadBtn_);
}

// Fetches the web video to its place in the media store and reports back through downloadStored()
// or downloadFailed(). With no place to store it nothing is fetched, and the error shows at once.
void NoxVideoBrowserController::startDownload(const std::string& messageId,
                                              const std::string& url) {
  const std::string stored = NoxMediaPaths::videoPathWithFileName(messageId);
  if (stored.empty()) return downloadFailed("no place to store it");
  downloading_ = true;
  log(__LINE__, "下载视频 " + platform::redactUrl(url));
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The client is remembered together with the request id because stopDownload() has to cancel on
  // the same client that issued the id.
  fetchClient_ = &platform::HttpClient::shared();
  // The stored copy only once it is whole and known to be a video; that is kept even when the
  // screen has gone, for the next opening.
  fetch_ = KoxMediaDownload::start(
      *fetchClient_, url, KoxRowLimits::kMaxMediaBytes, stored, isPlayableVideo,
      [weak, stored](const KoxMediaDownload::Outcome& outcome) {
        // The screen may have been closed and destroyed while the bytes were coming; the weak
        // pointer then gives nothing and the outcome is ignored.
        auto self = std::static_pointer_cast<NoxVideoBrowserController>(weak.lock());
        if (!self) return;
        self->fetch_ = 0;
        // Cancellation is tested before the other outcomes, since it also leaves nothing stored
        // and would otherwise be shown to the user as a failed download.
        if (outcome.cancelled) return;
        // The fetch worked but isPlayableVideo turned the file down; the empty path makes
        // downloadStored() report that it is not a video.
        if (outcome.refused) return self->downloadStored(std::string());
        if (!outcome.stored) return self->downloadFailed(outcome.why);
        self->downloadStored(stored);
      });
}

void NoxVideoBrowserController::downloadFailed(const std::string& why) {
  log(__LINE__, "视频下载失败 " + why);
  downloading_ = false;
  showError(QString::fromUtf8(kDownloadFailedText));
}

void NoxVideoBrowserController::downloadStored(const std::string& path) {
  if (path.empty()) return downloadFailed("not a video");
  downloading_ = false;
  curVideoPath_ = path;
  showPlayer();
}

// Can be called at any time and more than once: a fetch_ of 0 means no request is running, and it
// is set back to 0 here so the same request is not cancelled twice.
void NoxVideoBrowserController::stopDownload() {
  if (fetch_ != 0 && fetchClient_) fetchClient_->cancel(fetch_);
  fetch_ = 0;
  downloading_ = false;
}

// Swaps the loading animation for a new player on curVideoPath_, which must be set before the
// call. A player from an earlier call is removed first, so two never play on top of each other.
void NoxVideoBrowserController::showPlayer() {
  if (imageView_) {
    imageView_->stopAnimating();
    imageView_->removeFromSuperview();
    imageView_ = nullptr;
  }
  if (playerView_) playerView_->removeFromSuperview();
  playerView_ = view()->addSubview(std::make_unique<KoxAVPlayerView>(view()->bounds()));
  // The delegate is set before the address, so that a failure reported while the address is being
  // opened already reaches videoPlayerDidFailWithError().
  playerView_->setDelegate(this);
  // A plain path or a "file://" URL; anything else makes the player report that it cannot.
  playerView_->setURL(curVideoPath_);
  playerView_->play();
  view()->bringSubviewToFront(downloadBtn());
}

void NoxVideoBrowserController::videoPlayerDidFailWithError(KoxAVPlayerView&,
                                                            const KoxVideoPlayerError& error) {
  log(__LINE__, "视频无法播放 " + error.localizedDescription);
  showError(QString::fromUtf8(kCannotPlayText));
}

// The common end of a failed download and a failed playback. The label is created once and reused,
// so a second error replaces the first text instead of being drawn over it.
void NoxVideoBrowserController::showError(const QString& text) {
  if (imageView_) {
    imageView_->stopAnimating();
    imageView_->removeFromSuperview();
    imageView_ = nullptr;
  }
  // The player view may be the caller: it is hidden, not destroyed; its controls go with it.
  if (playerView_) playerView_->setHidden(true);
  if (!errorLabel_) {
    const QRectF b = view()->bounds();
    errorLabel_ = view()->addSubview(
        std::make_unique<platform::Label>(QRectF(20, b.height() / 2 - 20, b.width() - 40, 40)));
    errorLabel_->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 16));
    errorLabel_->setTextColor(Qt::white);
    errorLabel_->setTextAlignment(platform::TextAlignment::Center);
    errorLabel_->setAccessibilityIdentifier("videoErrorLabel");
  }
  errorLabel_->setText(text);
  // The way back stays; there is nothing to save.
  view()->bringSubviewToFront(backButton());
  if (downloadBtn_) downloadBtn_->setHidden(true);
}

void NoxVideoBrowserController::closePlayerViewAction() {
  stopDownload();
  if (curPlayer_) curPlayer_->releasePlayer();
  dismissViewController(true);
}

// The player view's own back control ends here. It covers the screen's back button during
// playback, so this is the usual way out while a video runs.
void NoxVideoBrowserController::videoPlayerWithBackTouch(KoxAVPlayerView&) {
  stopDownload();
  dismissViewController(true);
}

void NoxVideoBrowserController::tapAction() {
  if (curPlayer_) curPlayer_->dismissAnimated(true, {});
}

void NoxVideoBrowserController::playerClickPlay() {
  if (startPlayerBtn_) startPlayerBtn_->removeFromSuperview();
  if (curPlayer_) curPlayer_->playerItemDidPlayToEndTime();
}

void NoxVideoBrowserController::downloadAction() {
  auto sheet =
      platform::AlertController::make(QString(), QString(), platform::AlertStyle::ActionSheet);
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The sheet's actions hold the screen weakly, so an open sheet does not keep it alive and a late
  // answer is dropped.
  auto answer = [weak](int index) {
    if (auto self = std::static_pointer_cast<NoxVideoBrowserController>(weak.lock()))
      self->actionSheetClickedButtonAtIndex(index);
  };
  sheet->addAction(
      {QStringLiteral("保存"), platform::AlertActionStyle::Default, [answer] { answer(0); }});
  sheet->addAction(
      {QStringLiteral("取消"), platform::AlertActionStyle::Cancel, [answer] { answer(1); }});
  presentViewController(sheet, true);
}

void NoxVideoBrowserController::actionSheetClickedButtonAtIndex(int index) {
  if (index != 0) return;
  // An empty path means the video has not arrived yet, so the user is told it is still
  // downloading.
  if (curVideoPath_.empty()) {
    showToast(QStringLiteral("视频下载中"));
    return;
  }
  auto source = platform::media::MediaSource::fromPathOrUrl(curVideoPath_);
  // The album is given a file on disk, so a source that is not a local file ends here.
  if (!source || !source->isFile()) return;
  const std::filesystem::path file = source->path();
  if (!platform::media::PhotoLibrary::isVideoCompatible(file)) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::media::PhotoLibrary::shared().saveVideo(
      file, std::nullopt,
      [weak](const platform::media::MediaExpected<platform::media::PhotoAsset>& a) {
        auto self = std::static_pointer_cast<NoxVideoBrowserController>(weak.lock());
        if (!self) return;
        // The error pointer refers into the album's result and is valid only during this call;
        // savedPhotoImage() must not keep it. Null stands for success.
        self->savedPhotoImage(a ? nullptr : &a.error());
      });
}

void NoxVideoBrowserController::savedPhotoImage(const platform::media::MediaError* error) {
  if (!error) {
    showToast(QStringLiteral("保存视频成功"));
    return;
  }
  log(__LINE__, "保存视频失败" + error->message);
  showToast(QStringLiteral("保存视频失败"));
}

// Shows the image at its own size from the top left corner. As imageView() creates a missing view,
// a call after playback has begun adds a new one to the screen.
void NoxVideoBrowserController::setImage(const platform::Image& image) {
  image_ = image;
  imageView()->setImage(image);
  imageView()->setFrame(QRectF(QPointF(0, 0), image.size()));
}

void NoxVideoBrowserController::showToast(const QString& text) {
  kit::toast::show(text, view(), kToastDuration);
}

}  // namespace ovra
