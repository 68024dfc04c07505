/*
 * Shows one element in a single image view and turns a tap on it into a router event. setWithModel
 * settles the address first, then either asks for a video still or starts an image load, with a
 * placeholder visible meanwhile. The settled address is kept in urlPath_, which imageBtnClick
 * sends on, so a tap opens the same address that was loaded.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichImageCell.h"

#include <QPointer>
#include <utility>

#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/NoxElementVideoStill.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ovra {

void NoxChatMessageRichImageCell::setupSubviews() {
  OvraBaseView::setupSubviews();
  setBackgroundColor(Qt::transparent);
  picView_ = addSubview(std::make_unique<platform::ImageView>());
  picView_->setContentMode(platform::ContentMode::ScaleAspectFit);
  picView_->setUserInteractionEnabled(true);
  // The gesture's closure holds a QPointer, which turns null when the view is destroyed, so a late
  // tap does nothing.
  QPointer<NoxChatMessageRichImageCell> self(this);
  picView_->addGestureRecognizer(std::make_unique<platform::TapGestureRecognizer>([self] {
    if (self) self->imageBtnClick();
  }));
}

void NoxChatMessageRichImageCell::setWithModel(std::shared_ptr<RichTextMessage> model) {
  model_ = std::move(model);
  if (!model_ || !picView_) return;
  picView_->setFrame(QRectF(0, 0, model_->contentF.width, model_->contentF.height));
  const platform::Image placeholder = NoxChatMessageBaseCell::bundleImage("im_photos");
  picView_->setImage(placeholder);
  // Completed once on the element: a later configuration finds it whole.
  if (!model_->urlPath.empty() && model_->urlPath.rfind("http", 0) != 0) {
    model_->urlPath = OnlineDataSave::shareOnlineDataSave().getOnlineUrl() + model_->urlPath;
  }
  urlPath_ = model_->urlPath;
  // A video shows the placeholder with the play badge until its still is read.
  if (model_->type == "video") {
    picView_->setImage(kit::imageext::addImage2(
        NoxChatMessageBaseCell::bundleImage("video_play_btn_bg"), placeholder));
    QPointer<NoxChatMessageRichImageCell> self(this);
    // The still may arrive after this view has been destroyed or given another element. The
    // QPointer covers the first case and comparing model_ with the captured element covers the
    // second; a null still leaves the badge picture in place.
    NoxElementVideoStill::read(urlPath_, [self, asked = model_](const platform::Image& still) {
      if (self && self->model_ == asked && !still.isNull()) self->picView_->setImage(still);
    });
    return;
  }
  // With no address there is nothing to load, and the placeholder set above remains.
  if (urlPath_.empty()) return;
  platform::media::ImageLoadingService::shared().setImage(*picView_, urlPath_, "rich/" + urlPath_,
                                                          placeholder);
}

// This view has no row frame of its own, so the event carries a newly made, empty KoxMessageFrame
// under MessageKey. The useful data are the address and the picture's rectangle; for an image,
// that one rectangle serves as both the small and the big one.
void NoxChatMessageRichImageCell::imageBtnClick() {
  if (!model_) return;
  const QRectF rect = NoxMessageHelper::photoFramInWindow(picView_);
  auto empty = std::make_shared<KoxMessageFrame>();
  if (model_->type == "video") {
    routerEvent(std::string(HuvRouterEventVideoTapEventName),
                {{std::string(MessageKey), empty},
                 {std::string(kBtnViewKey), rect},
                 {std::string(kUrlPathKey), urlPath_}});
    return;
  }
  routerEvent(std::string(HuvRouterEventImageTapEventName), {{std::string(MessageKey), empty},
                                                             {std::string(kSmallRectKey), rect},
                                                             {std::string(kBigRectKey), rect},
                                                             {std::string(kUrlPathKey), urlPath_}});
}

}  // namespace ovra
