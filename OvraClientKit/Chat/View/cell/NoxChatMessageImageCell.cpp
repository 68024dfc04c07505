#include "OvraClientKit/Chat/View/cell/NoxChatMessageImageCell.h"

#include <QPointer>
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
#include "platform/media/image/AnimatedImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ovra {
namespace {

using platform::media::AnimatedImage;

std::unique_ptr<platform::Button> roundedButton() {
  auto button = std::make_unique<platform::Button>();
  button->setImageEdgeInsets(platform::EdgeInsets{});
  button->setCornerRadius(5.0);
  button->setClipsToBounds(true);
  return button;
}

bool isGifPath(const std::string& path) {
  return std::filesystem::path(path).extension().string() == ".gif";
}

}  // namespace

NoxChatMessageImageCell::NoxChatMessageImageCell(platform::TableViewCellStyle style,
                                                 const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  imageBtn_ = contentView().addSubview(roundedButton());
  QPointer<NoxChatMessageImageCell> self(this);
  imageBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Button& sender) {
    if (self) self->imageBtnClick(sender);
  });
}

NoxChatMessageImageCell::~NoxChatMessageImageCell() = default;

platform::Button* NoxChatMessageImageCell::auditStatusBtn() {
  if (!auditStatusBtn_) auditStatusBtn_ = roundedButton();
  return auditStatusBtn_.get();
}

platform::Button* NoxChatMessageImageCell::auditRejectedBtn() {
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

AnimatedImage NoxChatMessageImageCell::loadPicture(const KoxMessageFrame& frame) const {
  const KoxMessageModel& model = *frame.model();
  if (isGifPath(model.mediaPath)) {
    // Outside bytes decode only through the media decoders, which cap what a header claims.
    auto decoded = AnimatedImage::fromFile(model.mediaPath);
    return decoded ? *decoded : AnimatedImage();
  }
  auto& store = NoxMediaManager::sharedManager();
  if (model.mediaPath.empty()) {
    // Not downloaded yet: the store's placeholder rather than an empty hole in the row.
    const platform::Image& placeholder = store.placeholderImage();
    return placeholder.isNull() ? AnimatedImage() : AnimatedImage({placeholder}, {0.0});
  }
  const std::string path =
      store.imagePathWithName(NoxMediaPaths::lastPathComponentOfUrl(model.mediaPath));
  return store.imageWithLocalPath(path, model.message->messageId);
}

void NoxChatMessageImageCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  const KoxMessageModel& model = *frame->model();
  readLabel()->setFrame(frame->unReadLabelF);
  const AnimatedImage picture = loadPicture(*frame);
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
  const bool sameMessage = shownMessageId_ && *shownMessageId_ == messageId;
  shownMessageId_ = messageId;
  auto& store = NoxMediaManager::sharedManager();
  if (model.isSender) {
    if (picture.isNull()) {
      KOX_DEBUG("image == nil");
      if (!sameMessage) mySetImageWithImage(AnimatedImage());
      return;
    }
    mySetImageWithImage(picture);
    return;
  }
  if (isGifPath(model.mediaPath)) {
    // A received animation shows once its download has put the file in place.
    if (NoxFileTool::fileExistsAtPath(store.smallGifImgPath(*frame))) {
      mySetImageWithImage(picture);
    } else if (!sameMessage) {
      mySetImageWithImage(AnimatedImage());
    }
    return;
  }
  const std::string origin = store.originImgPath(*frame);
  if (!origin.empty() && NoxFileTool::fileExistsAtPath(origin)) {
    mySetImageWithImage(store.imageWithLocalPath(origin, model.message->messageId));
    return;
  }
  mySetImageWithImage(picture);
}

void NoxChatMessageImageCell::mySetImageWithImage(const AnimatedImage& image) {
  KIT_DEBUG("current thread == main");
  std::vector<double> durations;
  durations.reserve(image.frames().size());
  for (int i = 0; i < image.frameCount(); ++i) durations.push_back(image.duration(i));
  imageBtn_->setAnimatedBackgroundImage(image.frames(), std::move(durations));
}

void NoxChatMessageImageCell::imageBtnClick(platform::Button& button) {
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
