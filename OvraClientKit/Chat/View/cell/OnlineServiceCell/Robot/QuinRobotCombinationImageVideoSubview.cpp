/*
 * Shows a picture or a video still of a robot answer and reports taps on it.
 * setWithCombinationModel signs the element's address once, shows a placeholder and starts loading
 * the picture or reading the still. imageBtnClick reuses that address to ask for the video or the
 * full-size picture. mediaAddress also serves the voice element, so a change to it affects that
 * view too.
 */
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/QuinRobotCombinationImageVideoSubview.h"

#include <QPointer>
#include <utility>

#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/View/cell/NoxCellImageKey.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/NoxElementVideoStill.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ovra {
namespace {

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as it would match at each position.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string QuinRobotCombinationImageVideoSubview::mediaAddress(const CombinationMessage& e) {
  std::string url = OnlineSignedUrl::signedRobotMediaUrl(e.text, e.name, e.robotProvider,
                                                         OnlineSignedUrl::nowSeconds());
  // Type "2" is a picture, shown here as a thumbnail. imageBtnClick looks for this exact
  // "isThumbnail=true" text to ask for the full picture, so both places must change together.
  if (e.type == "2") url += "&isThumbnail=true";
  return url;
}

void QuinRobotCombinationImageVideoSubview::setupSubviews() {
  OvraBaseView::setupSubviews();
  setBackgroundColor(Qt::transparent);
  picView_ = addSubview(std::make_unique<platform::ImageView>());
  picView_->setContentMode(platform::ContentMode::ScaleAspectFit);
  picView_->setUserInteractionEnabled(true);
  QPointer<QuinRobotCombinationImageVideoSubview> self(this);
  picView_->addGestureRecognizer(std::make_unique<platform::TapGestureRecognizer>([self] {
    if (self) self->imageBtnClick();
  }));
}

void QuinRobotCombinationImageVideoSubview::setWithCombinationModel(
    std::shared_ptr<CombinationMessage> model) {
  model_ = std::move(model);
  if (!model_ || !picView_) return;
  // Signed at this moment and kept, so that loading and a later tap use the same address.
  urlPath_ = mediaAddress(*model_);
  picView_->setFrame(QRectF(0, 0, model_->contentF.width, model_->contentF.height));
  const platform::Image placeholder = NoxChatMessageBaseCell::bundleImage("im_photos");
  // Set before any loading starts, so a view given a new element does not go on showing the old
  // picture.
  picView_->setImage(placeholder);
  // A video shows the placeholder with the play badge until its still is read.
  if (model_->type != "2") {
    picView_->setImage(kit::imageext::addImage2(
        NoxChatMessageBaseCell::bundleImage("video_play_btn_bg"), placeholder));
    // The still arrives through a callback, by which time the view may be gone or hold another
    // element, so both are checked. A null still leaves the badge picture in place.
    QPointer<QuinRobotCombinationImageVideoSubview> self(this);
    NoxElementVideoStill::read(urlPath_, [self, asked = model_](const platform::Image& still) {
      if (self && self->model_ == asked && !still.isNull()) self->picView_->setImage(still);
    });
    return;
  }
  // Keyed by the whole address before signing: a signature changes every second, and two
  // pictures with blank file keys still differ in name or provider.
  platform::media::ImageLoadingService::shared().setImage(
      *picView_, urlPath_, NoxCellImageKey::forAddress("robot/", urlPath_), placeholder);
}

void QuinRobotCombinationImageVideoSubview::imageBtnClick() {
  if (!model_) return;
  const QRectF rect = NoxMessageHelper::photoFramInWindow(picView_);
  auto empty = std::make_shared<KoxMessageFrame>();
  // Type "4" opens as a video, and the other types go out below as pictures. In both cases the
  // message sent along is an empty frame, so the receiver has to work from the address and the
  // rectangle.
  if (model_->type == "4") {
    routerEvent(std::string(HuvRouterEventVideoTapEventName),
                {{std::string(MessageKey), empty},
                 {std::string(kBtnViewKey), rect},
                 {std::string(kUrlPathKey), urlPath_}});
    return;
  }
  // Works on a copy, so urlPath_ keeps the thumbnail address. An address without the thumbnail
  // mark passes through unchanged.
  std::string full = urlPath_;
  replaceAll(full, "isThumbnail=true", "isThumbnail=false");
  routerEvent(std::string(HuvRouterEventImageTapEventName), {{std::string(MessageKey), empty},
                                                             {std::string(kSmallRectKey), rect},
                                                             {std::string(kBigRectKey), rect},
                                                             {std::string(kUrlPathKey), full}});
}

}  // namespace ovra
