/*
 * Turns a picture row into a list of candidate files and shows the first one that gives a picture.
 * setModelFrame chooses the files and a Fallback, showFiles drops the decode under way and raises
 * generation_, tryFile walks the list through the decode cache and the loader, and showNoPicture
 * takes over when the list runs out. A decode can finish after the cell has moved on to another
 * message, so its callback compares the generation it captured with the current one before it
 * touches the cell. shownMessageId_ and shownKey_ together let a reload of an unchanged row return
 * without starting anything anew.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageImageCell.h"

#include <QPointer>
#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "platform/foundation/Paths.h"
#include "platform/media/image/AnimatedImage.h"
#include "platform/media/image/AnimatedImagePlayer.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {
namespace {

using platform::media::AnimatedImage;

// Callers that want square corners, such as the rejected and approved buttons, set the radius back
// to 0 afterwards.
std::unique_ptr<platform::Button> roundedButton() {
  auto button = std::make_unique<platform::Button>();
  button->setImageEdgeInsets(platform::EdgeInsets{});
  button->setCornerRadius(5.0);
  button->setClipsToBounds(true);
  return button;
}

// The extension is compared as written: "a/b.gif" is true, while "a/b.GIF" and a path without an
// extension are false.
bool isGifPath(const std::string& path) {
  return std::filesystem::path(path).extension().string() == ".gif";
}

}  // namespace

NoxChatMessageImageCell::NoxChatMessageImageCell(platform::TableViewCellStyle style,
                                                 const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  // The content view takes ownership of the button; imageBtn_ is a borrowed pointer to it.
  imageBtn_ = contentView().addSubview(roundedButton());
  QPointer<NoxChatMessageImageCell> self(this);
  imageBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Button& sender) {
    if (self) self->imageBtnClick(sender);
  });
}

NoxChatMessageImageCell::~NoxChatMessageImageCell() {
  if (ticket_) platform::media::ImageLoadingService::shared().cancel(*ticket_);
}

platform::Button* NoxChatMessageImageCell::auditStatusBtn() {
  // The cell owns the button, and later calls return the same one.
  if (!auditStatusBtn_) auditStatusBtn_ = roundedButton();
  return auditStatusBtn_.get();
}

platform::Button* NoxChatMessageImageCell::auditRejectedBtn() {
  // The target is added inside this test, so it is registered once; adding it on each call would
  // raise the event several times for one tap.
  if (!auditRejectedBtn_) {
    auditRejectedBtn_ = roundedButton();
    auditRejectedBtn_->setCornerRadius(0);
    QPointer<NoxChatMessageImageCell> self(this);
    auditRejectedBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
      if (self) self->imageRejectedBtnClick();
    });
  }
  return auditRejectedBtn_.get();
}

platform::Button* NoxChatMessageImageCell::auditApprovedBtn() {
  if (!auditApprovedBtn_) {
    auditApprovedBtn_ = roundedButton();
    auditApprovedBtn_->setCornerRadius(0);
    QPointer<NoxChatMessageImageCell> self(this);
    auditApprovedBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
      if (self) self->imageApprovedBtnClick();
    });
  }
  return auditApprovedBtn_.get();
}

// Frames and model values are taken over first, then the candidate files are chosen. imageBtn_
// must have its new frame before that choice, because decodeSize, and with it every cache key, is
// computed from the frame.
void NoxChatMessageImageCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  const KoxMessageModel& model = *frame->model();
  readLabel()->setFrame(frame->unReadLabelF);
  imageBtn_->setFrame(frame->picViewF);
  strEnableLookUp_ = model.strEnableLookUp;
  strEnableAudit_ = model.strEnableAudit;
  msgAuditStatus_ = model.auditStatus;
  // The picture is the row's content: no bubble behind it, and taps go to the picture.
  bubbleView()->setUserInteractionEnabled(!imageBtn_->currentImage().isNull());
  bubbleView()->setImage(platform::Image());
  auditStatusBtn()->setFrame(frame->aduitStatusViewF);

  // Until its picture is there a row keeps what it showed, but never a picture of another
  // message this reused cell showed before.
  const std::string& messageId = model.message->messageId;
  // Compared before the next line overwrites the id. The optional tells a cell that has shown no
  // message yet from one whose message has an empty id.
  const bool sameMessage = shownMessageId_ && *shownMessageId_ == messageId;
  shownMessageId_ = messageId;
  auto& store = NoxMediaManager::sharedManager();
  const bool gif = isGifPath(model.mediaPath);
  std::vector<std::string> files;
  // Starting value: no placeholder, and the old picture may stay only for the same message. The
  // animation branch narrows keep, the other two replace the whole value.
  Fallback none{false, sameMessage};
  if (gif) {
    // A received animation shows once its download has put the file in place.
    const bool there =
        model.isSender || NoxFileTool::fileExistsAtPath(store.smallGifImgPath(*frame));
    // When the file is not there the list stays empty, and tryFile goes straight to the fallback.
    if (there) files.push_back(model.mediaPath);
    // A received animation that is there but does not decode shows nothing.
    none.keep = sameMessage && (model.isSender || !there);
  } else if (model.mediaPath.empty()) {
    // Not downloaded yet: the store's placeholder rather than an empty hole in the row.
    none = {true, model.isSender && sameMessage};
  } else {
    // A received picture prefers its original once that file exists. For a sent one origin stays
    // empty, so the path is built from the last component of mediaPath.
    const std::string origin = model.isSender ? std::string() : store.originImgPath(*frame);
    const std::string path =
        !origin.empty() && NoxFileTool::fileExistsAtPath(origin)
            ? origin
            : store.imagePathWithName(NoxMediaPaths::lastPathComponentOfUrl(model.mediaPath));
    files = NoxMediaManager::localPictureFiles(path, messageId);
    // With no candidate at all the placeholder is off: a sent row that shows the same message
    // keeps its picture, a received one is cleared.
    none = {!files.empty(), model.isSender && sameMessage};
  }
  // The row it shows already, from the same file at the same size (a reload for another
  // row): an animation goes on where it is.
  if (sameMessage && !shownKey_.empty() && shownKey_ == firstPictureKey(files)) return;
  showFiles(std::move(files), none, sameMessage);
}

// The size is part of the key, so a decode made for a small row is not reused in a larger one. For
// "/a/b.jpg" at 512 the key is "chat-picture/512//a/b.jpg".
std::string NoxChatMessageImageCell::pictureKey(const std::string& file) const {
  return "chat-picture/" + std::to_string(decodeSize()) + "/" + file;
}

// Skips missing files with the same test as tryFile. If the first stored file did not decode and a
// later one is on show, the keys differ and a reload starts again from the first.
std::string NoxChatMessageImageCell::firstPictureKey(const std::vector<std::string>& files) const {
  for (const auto& file : files) {
    if (platform::isRegularFile(file)) return pictureKey(file);
  }
  // setModelFrame checks that shownKey_ is not empty before comparing, so this empty key does not
  // pass for a match and the row still reaches its fallback.
  return {};
}

int NoxChatMessageImageCell::decodeSize() const {
  // A power of two covering the picture's longer side in screen pixels: sharp in the row,
  // and rows of one size share their decodes.
  const QSizeF size = imageBtn_->frame().size();
  const double needed =
      std::max(size.width(), size.height()) * platform::ScreenProfile::main().scale();
  // A 150 by 200 picture at scale 3 needs 600 pixels, so 256 doubles to 512 and then to 1024. One
  // that needs 200 stays at 256, and one that needs 3000 stops at 1024.
  int pixels = kMinDecodeSize;
  while (pixels < needed && pixels < kMaxDecodeSize) pixels *= 2;
  return pixels;
}

void NoxChatMessageImageCell::showFiles(std::vector<std::string> files, Fallback none,
                                        bool sameMessage) {
  auto& loader = platform::media::ImageLoadingService::shared();
  if (ticket_) loader.cancel(*ticket_);
  ticket_.reset();
  // A callback of the cancelled decode that still arrives finds another generation and returns.
  ++generation_;
  shownKey_.clear();
  // Another message's picture goes away at once; for the same message the old one stays until its
  // successor is ready.
  if (!sameMessage) mySetImageWithImage(AnimatedImage());
  // The list is shared because the callback of each decode holds on to it for the next attempt.
  tryFile(std::make_shared<const std::vector<std::string>>(std::move(files)), 0, none);
}

// Stored pictures decode off the main queue at the row's size; the first file that gives a
// picture (and not the placeholder a failed download left) is shown.
void NoxChatMessageImageCell::tryFile(std::shared_ptr<const std::vector<std::string>> files,
                                      std::size_t i, Fallback none) {
  while (i < files->size() && !platform::isRegularFile((*files)[i])) ++i;
  if (i == files->size()) return showNoPicture(none);
  auto& loader = platform::media::ImageLoadingService::shared();
  const int size = decodeSize();
  const std::string key = pictureKey((*files)[i]);
  auto& store = NoxMediaManager::sharedManager();
  // A cached picture is shown within this call, so no ticket is left behind to cancel.
  if (auto hit = loader.cachedImage(key); hit && !hit->isNull()) {
    shownKey_ = key;
    return mySetImageWithImage(*hit);
  }
  QPointer<NoxChatMessageImageCell> self(this);
  ticket_ = loader.loadFile(
      (*files)[i], key, size,
      [self, files, i, none, key, generation = generation_,
       &store](const platform::media::MediaExpected<AnimatedImage>& got) {
        if (!self || self->generation_ != generation) return;
        // Cleared before tryFile, which may store the ticket of the next file here.
        self->ticket_.reset();
        if (got && !got->isNull() && !store.looksLikePlaceholder(got->firstFrame())) {
          self->shownKey_ = key;
          self->mySetImageWithImage(*got);
          return;
        }
        // The next file belongs to the same configuration, so generation_ is not raised.
        self->tryFile(files, i + 1, none);
      });
}

// shownKey_ is still empty here, so the next reload of the row looks at its files again.
void NoxChatMessageImageCell::showNoPicture(Fallback none) {
  const platform::Image& placeholder = NoxMediaManager::sharedManager().placeholderImage();
  if (none.placeholder && !placeholder.isNull()) {
    mySetImageWithImage(AnimatedImage({placeholder}, {0.0}));
  } else if (!none.keep) {
    KOX_DEBUG("image == nil");
    mySetImageWithImage(AnimatedImage());
  }
}

void NoxChatMessageImageCell::mySetImageWithImage(const AnimatedImage& image) {
  KIT_DEBUG("current thread == main");
  // Must come first: a player left attached would go on drawing the former animation's frames over
  // the new background.
  platform::media::AnimatedImagePlayer::detach(*imageBtn_);
  if (image.isStreamed()) {
    // A long animation plays from its file, a frame decoded at a time.
    imageBtn_->setBackgroundImage(image.firstFrame(), platform::kControlStateNormal);
    platform::Button* button = imageBtn_;
    platform::media::AnimatedImagePlayer::attach(
        *imageBtn_, image, [button](const platform::Image& frame) {
          button->setBackgroundImage(frame, platform::kControlStateNormal);
        });
    return;
  }
  // Durations are matched to frames by index. An empty picture gives two empty lists, which clears
  // the background.
  std::vector<double> durations;
  durations.reserve(image.frames().size());
  for (int i = 0; i < image.frameCount(); ++i) durations.push_back(image.duration(i));
  imageBtn_->setAnimatedBackgroundImage(image.frames(), std::move(durations));
}

void NoxChatMessageImageCell::imageBtnClick(platform::Button& button) {
  // A row without a picture has nothing to enlarge, so its tap raises no event.
  if (button.backgroundImageForState(button.state()).isNull()) return;
  const QRectF smallRect = NoxMessageHelper::photoFramInWindow(&button);
  const QRectF bigRect = NoxMessageHelper::photoLargerInWindow(&button);
  routerEvent(
      std::string(HuvRouterEventImageTapEventName),
      {{std::string(MessageKey), modelFrame()}, {"smallRect", smallRect}, {"bigRect", bigRect}});
}

void NoxChatMessageImageCell::imageRejectedBtnClick() {
  routerEvent(std::string(HuvRouterEventImageRejectedTapEventName),
              {{std::string(MessageKey), modelFrame()}});
}

void NoxChatMessageImageCell::imageApprovedBtnClick() {
  routerEvent(std::string(HuvRouterEventImageApprovedTapEventName),
              {{std::string(MessageKey), modelFrame()}});
}

}  // namespace ovra
