#include "OvraClientKit/Chat/View/cell/NoxChatMessageVideoCell.h"

#include <QPointer>
#include <algorithm>
#include <utility>

#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/Tool/operationVideoPlay/HalvikPlayManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/media/image/AnimatedImage.h"
#include "platform/media/video/MediaSource.h"
#include "platform/media/video/VideoFrameReader.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {
namespace {

bool isRemote(const std::string& path) {
  return path.size() >= 4 && path.compare(0, 4, "http") == 0;
}

std::unique_ptr<platform::Button> roundedButton() {
  auto button = std::make_unique<platform::Button>();
  button->setImageEdgeInsets(platform::EdgeInsets{0, 0, 0, 0});
  button->setCornerRadius(5.0);
  button->setClipsToBounds(true);
  return button;
}

// A stored still, decoded through the capped decoder at the screen's scale.
platform::Image storedStill(const std::string& path) {
  if (path.empty() || !platform::isRegularFile(path)) return {};
  auto bytes = platform::readFile(path);
  if (!bytes) return {};
  auto decoded = platform::media::AnimatedImage::fromData(std::move(*bytes),
                                                          platform::ScreenProfile::main().scale());
  return decoded ? decoded->firstFrame() : platform::Image();
}

}  // namespace

NoxChatMessageVideoCell::NoxChatMessageVideoCell(platform::TableViewCellStyle style,
                                                 const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  QPointer<NoxChatMessageVideoCell> self(this);
  imageBtn_ = contentView().addSubview(roundedButton());
  imageBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->imageBtnClick();
  });
  auto cover = std::make_unique<platform::Button>();
  cover->setBackgroundColor(Qt::transparent);
  cover->setCornerRadius(5.0);
  cover->setClipsToBounds(true);
  cover->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->firstPlay();
  });
  auto press = std::make_unique<platform::LongPressGestureRecognizer>([self] {
    if (self) self->longPress();
  });
  press->minimumPressDuration = std::chrono::milliseconds(800);
  cover->addGestureRecognizer(std::move(press));
  topBtn_ = imageBtn_->addSubview(std::move(cover));
}

NoxChatMessageVideoCell::~NoxChatMessageVideoCell() {
  kitUtils::customLogWithFunction(__func__, __LINE__, "chatVideoCell dealloc");
  if (previewJob_) previewJob_->cancel();
  // Every row's preview stops with any video row, as the rows have always done.
  HalvikPlayManager::sharedInstance().cancelAllVideo();
}

platform::Button* NoxChatMessageVideoCell::auditStatusBtn() {
  if (!auditStatusBtn_) auditStatusBtn_ = roundedButton();
  return auditStatusBtn_.get();
}

platform::Button* NoxChatMessageVideoCell::auditRejectedBtn() {
  if (!auditRejectedBtn_) {
    auditRejectedBtn_ = roundedButton();
    auditRejectedBtn_->setCornerRadius(0);
    QPointer<NoxChatMessageVideoCell> self(this);
    auditRejectedBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
      if (self) self->imageRejectedBtnClick();
    });
  }
  return auditRejectedBtn_.get();
}

platform::Button* NoxChatMessageVideoCell::auditApprovedBtn() {
  if (!auditApprovedBtn_) {
    auditApprovedBtn_ = roundedButton();
    auditApprovedBtn_->setCornerRadius(0);
    QPointer<NoxChatMessageVideoCell> self(this);
    auditApprovedBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
      if (self) self->imageApprovedBtnClick();
    });
  }
  return auditApprovedBtn_.get();
}

platform::Image NoxChatMessageVideoCell::fittedImage(const platform::Image& image, QSizeF size) {
  if (image.isNull() || size.width() <= 0 || size.height() <= 0) return image;
  const QSizeF own = image.size();
  const double shrink = std::min(own.width() / size.width(), own.height() / size.height());
  if (shrink <= 1.0) return image;
  platform::Image fitted(image.pixels(), image.scale() * shrink, image.orientation());
  fitted.setName(image.name());
  return fitted;
}

void NoxChatMessageVideoCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (previewJob_) previewJob_->cancel();
  previewJob_.reset();
  if (!frame || !frame->model() || !frame->model()->message) return;
  const KoxMessageModel& model = *frame->model();
  readLabel()->setFrame(frame->unReadLabelF);
  kitUtils::customLogWithFunction(
      __func__, __LINE__,
      "modelFrame.model.mediaPath ====== " + platform::redactUrl(model.mediaPath));
  auto& store = NoxMediaManager::sharedManager();
  const QSizeF size = frame->picViewF.size();
  platform::Image still;
  if (isRemote(model.mediaPath)) {
    still = remoteStill(frame);
  } else if (!model.mediaPath.empty()) {
    bubbleView()->setImage(platform::Image());
    still = store.videoConverPhotoWithVideoPath(model.mediaPath, size, model.isSender);
  }
  if (!model.urlPath.empty() && !isRemote(model.urlPath)) {
    bubbleView()->setImage(platform::Image());
    still = store.imageConverPhotoWithVideoPath(model.urlPath, size, model.isSender);
  }
  imageBtn_->setFrame(frame->picViewF);
  strEnableLookUp = model.strEnableLookUp;
  strEnableAudit = model.strEnableAudit;
  msgAuditStatus = model.auditStatus;
  showStill(still);
  topBtn_->setFrame(QRectF(0, 0, imageBtn_->frame().width(), imageBtn_->frame().height()));
}

void NoxChatMessageVideoCell::showStill(const platform::Image& still) {
  bubbleView()->setUserInteractionEnabled(!still.isNull());
  imageBtn_->setImage(fittedImage(still, imageBtn_->frame().size()), platform::kControlStateNormal);
}

platform::Image NoxChatMessageVideoCell::remoteStill(
    const std::shared_ptr<KoxMessageFrame>& frame) {
  const KoxMessageModel& model = *frame->model();
  const std::string messageId = model.message->messageId;
  auto& store = NoxMediaManager::sharedManager();
  if (platform::Image cached = storedStill(store.smallImgPath(messageId)); !cached.isNull()) {
    return cached;
  }
  QPointer<NoxChatMessageVideoCell> self(this);
  getVideoPreViewImage(model.urlPath, [self, frame, messageId](const platform::Image& grabbed) {
    if (grabbed.isNull()) return;
    const platform::Image badge = bundleImage("video_play_btn_bg");
    const platform::Image made = kit::imageext::addImage2(badge, grabbed);
    if (made.isNull()) return;
    // Stored whatever the cell shows by now; the cell follows only the row it asked for.
    NoxMediaManager::sharedManager().saveImage(made, messageId, "jpg");
    if (self && self->modelFrame() == frame) self->showStill(made);
  });
  return {};
}

void NoxChatMessageVideoCell::getVideoPreViewImage(
    const std::string& url, std::function<void(const platform::Image&)> done) {
  auto source = platform::media::MediaSource::fromPathOrUrl(url);
  if (url.empty() || !source) {
    if (done) done(platform::Image());
    return;
  }
  platform::media::FrameOptions options;
  options.applyTransform = true;
  auto still = std::make_shared<platform::Image>();
  previewJob_ = platform::media::VideoFrameReader::generateFrames(
      *source, {0.0}, options,
      [still](double, platform::media::MediaExpected<platform::media::VideoFrame> frame) {
        if (frame && !frame->image.isNull()) *still = platform::Image(frame->image);
      },
      [still, done = std::move(done)] {
        if (done) done(*still);
      });
}

void NoxChatMessageVideoCell::imageBtnClick() {
  const QRectF rect = NoxMessageHelper::photoFramInWindow(imageBtn_);
  routerEvent(std::string(HuvRouterEventVideoTapEventName),
              {{std::string(MessageKey), modelFrame()}, {std::string(kBtnViewKey), rect}});
}

void NoxChatMessageVideoCell::firstPlay() { imageBtnClick(); }

void NoxChatMessageVideoCell::stopVideo() {
  topBtn_->setHidden(false);
  const auto& frame = modelFrame();
  if (!frame || !frame->model()) return;
  HalvikPlayManager::sharedInstance().cancelVideo(
      NoxMediaPaths::videoPathForMP4(frame->model()->mediaPath));
}

void NoxChatMessageVideoCell::reloadStart() {
  const auto& frame = modelFrame();
  if (!frame || !frame->model()) return;
  const std::string path = NoxMediaPaths::videoPathForMP4(frame->model()->mediaPath);
  if (path.empty()) return;
  QPointer<NoxChatMessageVideoCell> self(this);
  HalvikPlayManager::sharedInstance().startWithLocalPath(
      path, [self, path](const platform::Image& image, const std::string& from) {
        if (!self || from != path) return;
        self->imageBtn_->setImage(fittedImage(image, self->imageBtn_->frame().size()),
                                  platform::kControlStateNormal);
      });
}

void NoxChatMessageVideoCell::imageRejectedBtnClick() {
  routerEvent(std::string(HuvRouterEventImageRejectedTapEventName),
              {{std::string(MessageKey), modelFrame()}});
}

void NoxChatMessageVideoCell::imageApprovedBtnClick() {
  routerEvent(std::string(HuvRouterEventImageApprovedTapEventName),
              {{std::string(MessageKey), modelFrame()}});
}

}  // namespace ovra
