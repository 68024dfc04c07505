/*
 * Shows a video's still picture on a button and turns taps into router events that carry the row's
 * frame. Setting a frame first looks in the shared memory cache; on a miss the row is emptied and
 * a still is requested, which is composed, cached and shown when it arrives. Because cells are
 * reused, that answer is checked against the frame the cell holds by then. Silent in-row playback
 * goes through the shared play manager, which finds a row's video by its local path, so starting
 * and stopping must derive that path in the same way.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVideoCell.h"

#include <QPointer>
#include <algorithm>
#include <utility>

#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowStillReader.h"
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

std::unique_ptr<platform::Button> roundedStillButton() {
  auto button = std::make_unique<platform::Button>();
  button->setImageEdgeInsets(platform::EdgeInsets{0, 0, 0, 0});
  button->setCornerRadius(5.0);
  button->setClipsToBounds(true);
  return button;
}

}  // namespace

NoxChatMessageVideoCell::NoxChatMessageVideoCell(platform::TableViewCellStyle style,
                                                 const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  QPointer<NoxChatMessageVideoCell> self(this);
  imageBtn_ = contentView().addSubview(roundedStillButton());
  imageBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->imageBtnClick();
  });
  // The cover becomes a child of the image button and lies over it, so it gets the taps first;
  // both buttons end in imageBtnClick.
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
  // A preview job still running is cancelled with the cell, since nobody would be left to use its
  // picture.
  if (previewJob_) previewJob_->cancel();
  // Every row's preview stops with any video row, as the rows have always done.
  HalvikPlayManager::sharedInstance().cancelAllVideo();
}

// The cell owns this button itself and adds it to no view, so the returned pointer is valid only
// as long as the cell.
platform::Button* NoxChatMessageVideoCell::auditStatusBtn() {
  if (!auditStatusBtn_) auditStatusBtn_ = roundedStillButton();
  return auditStatusBtn_.get();
}

platform::Button* NoxChatMessageVideoCell::auditRejectedBtn() {
  if (!auditRejectedBtn_) {
    auditRejectedBtn_ = roundedStillButton();
    // Undoes the helper's radius of 5; the corners of this button are square.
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
    auditApprovedBtn_ = roundedStillButton();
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
  // The smaller ratio decides, so both sides still cover the target. A 600x400 picture for a
  // 150x200 button has ratios 4 and 2; dividing by 2 gives 300x200, which fills the height and
  // leaves the extra width to be clipped.
  const double shrink = std::min(own.width() / size.width(), own.height() / size.height());
  if (shrink <= 1.0) return image;
  // Only the scale grows, so the picture takes up less room while its pixels stay as they are. The
  // name is not part of this constructor and is copied separately.
  platform::Image fitted(image.pixels(), image.scale() * shrink, image.orientation());
  fitted.setName(image.name());
  return fitted;
}

void NoxChatMessageVideoCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  // Done ahead of the guard, so a reused cell drops the former row's job even when the new frame
  // is empty.
  if (previewJob_) previewJob_->cancel();
  previewJob_.reset();
  if (!frame || !frame->model() || !frame->model()->message) return;
  const KoxMessageModel& model = *frame->model();
  readLabel()->setFrame(frame->unReadLabelF);
  kitUtils::customLogWithFunction(
      __func__, __LINE__,
      "modelFrame.model.mediaPath ====== " + platform::redactUrl(model.mediaPath));
  imageBtn_->setFrame(frame->picViewF);
  strEnableLookUp = model.strEnableLookUp;
  strEnableAudit = model.strEnableAudit;
  msgAuditStatus = model.auditStatus;
  // The cover is placed in the image button's own coordinates, hence the origin 0,0; it must
  // follow the button's new frame or taps would miss part of the picture.
  topBtn_->setFrame(QRectF(0, 0, imageBtn_->frame().width(), imageBtn_->frame().height()));
  if (!isRemote(model.mediaPath)) bubbleView()->setImage(platform::Image());
  const std::string key = stillKey(model);
  auto& cache = NoxMediaManager::sharedManager().videoImageCache();
  // An empty key means the row cannot be identified, so the cache is not asked. A hit is already
  // composed and ends the work here without a read.
  if (auto shown = key.empty() ? std::nullopt : cache.objectForKey(key)) {
    showStill(*shown);
    return;
  }
  // Until the still is read (never on the main queue) the row shows its bubble.
  showStill(platform::Image());
  askStill(frame);
}

std::string NoxChatMessageVideoCell::stillKey(const KoxMessageModel& model) {
  if (!model.message) return {};
  // A remote path is keyed by message, so id 42 gives "message/42". Other rows are keyed by file
  // name, taking urlPath before mediaPath: a stem of "clip" gives "clip.jpg". A row's key
  // therefore changes once its path turns from remote to local.
  if (isRemote(model.mediaPath)) return "message/" + model.message->messageId;
  const std::string source = !model.urlPath.empty() ? model.urlPath : model.mediaPath;
  const std::string stem = NoxMediaPaths::stemOfUrl(source);
  return stem.empty() ? std::string() : stem + ".jpg";
}

void NoxChatMessageVideoCell::askStill(const std::shared_ptr<KoxMessageFrame>& frame) {
  QPointer<NoxChatMessageVideoCell> self(this);
  // Copied by value, because the frame is shared and its picture rectangle may be different by the
  // time the answer comes.
  const QRectF asked = frame->picViewF;
  KoxRowStillReader::readStill(frame, [self, asked](const std::shared_ptr<KoxMessageFrame>& row,
                                                    const platform::Image& still,
                                                    KoxRowStillReader::Kind kind) {
    if (still.isNull()) return;  // the placeholder stays
    const KoxMessageModel& model = *row->model();
    platform::Image shown = still;
    // Only a raw frame is cut to the bubble's arrow shape, on the side of its sender. The badge is
    // added to every kind except Badged, which would otherwise carry it twice.
    if (kind == KoxRowStillReader::Kind::Frame) {
      shown = kit::imageext::makeArrowImageWithSize(row->picViewF.size(), still, model.isSender);
    }
    if (kind != KoxRowStillReader::Kind::Badged) {
      const platform::Image badge = bundleImage("video_play_btn_bg");
      if (!badge.isNull() && !shown.isNull()) shown = kit::imageext::addImage2(badge, shown);
    }
    // Kept whatever the cell shows by now; the cell follows only the row it asked for.
    const std::string key = stillKey(model);
    if (!key.empty() && !shown.isNull()) {
      NoxMediaManager::sharedManager().videoImageCache().setObject(key, shown);
    }
    if (!self || self->modelFrame() != row) return;
    // An unchanged rectangle needs only the picture. Otherwise the row is set again below, and
    // since the still was cached above under any non-empty key, that call finds it there instead
    // of starting another read.
    if (row->picViewF == asked) {
      self->showStill(shown);
      return;
    }
    // The still gave the row its shape: placed anew here, and the screen asked to lay the
    // row out again at its new height.
    self->setModelFrame(row);
    self->routerEvent(std::string(HuvRobotCombinationHotIssueCellRefreshEventName),
                      {{std::string(MessageKey), row}});
  });
}

void NoxChatMessageVideoCell::showStill(const platform::Image& still) {
  // With no still the bubble takes no touches; they come back together with the picture.
  bubbleView()->setUserInteractionEnabled(!still.isNull());
  // The fit is computed from the button's current frame, so that frame has to be set before a
  // still is shown.
  imageBtn_->setImage(fittedImage(still, imageBtn_->frame().size()), platform::kControlStateNormal);
}

void NoxChatMessageVideoCell::getVideoPreViewImage(
    const std::string& url, std::function<void(const platform::Image&)> done) {
  auto source = platform::media::MediaSource::fromPathOrUrl(url);
  // Here done runs at once, inside this call, so a caller must be ready for the answer before the
  // function returns.
  if (url.empty() || !source) {
    if (done) done(platform::Image());
    return;
  }
  platform::media::FrameOptions options;
  options.applyTransform = true;
  // Both callbacks share this holder: the first fills it when a frame can be read, the second
  // hands it over at the end. If no frame arrives it is still null, which is how failure is
  // reported.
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
  // Measured at each tap, because scrolling moves the button within the window.
  const QRectF rect = NoxMessageHelper::photoFramInWindow(imageBtn_);
  routerEvent(std::string(HuvRouterEventVideoTapEventName),
              {{std::string(MessageKey), modelFrame()}, {std::string(kBtnViewKey), rect}});
}

void NoxChatMessageVideoCell::firstPlay() { imageBtnClick(); }

void NoxChatMessageVideoCell::stopVideo() {
  topBtn_->setHidden(false);
  const auto& frame = modelFrame();
  if (!frame || !frame->model()) return;
  // The manager is given the same videoPathForMP4 result that reloadStart used; a path built in
  // another way would not match the running preview.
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
        // Pictures reported for a path other than the one started here are dropped, as are those
        // that come after the cell is gone.
        if (!self || from != path) return;
        self->imageBtn_->setImage(fittedImage(image, self->imageBtn_->frame().size()),
                                  platform::kControlStateNormal);
      });
}

// Only reports the choice along with the row's frame; the audit status held by the cell is not
// changed here.
void NoxChatMessageVideoCell::imageRejectedBtnClick() {
  routerEvent(std::string(HuvRouterEventImageRejectedTapEventName),
              {{std::string(MessageKey), modelFrame()}});
}

void NoxChatMessageVideoCell::imageApprovedBtnClick() {
  routerEvent(std::string(HuvRouterEventImageApprovedTapEventName),
              {{std::string(MessageKey), modelFrame()}});
}

}  // namespace ovra
