// One picture or video element of a rich answer: the picture, aspect-fit in the element's
// square, with the bundle placeholder until it arrives; a relative address is completed with
// the service URL once; a video shows its first frame with the play badge once read
// (NoxElementVideoStill). A tap asks the screen to open the picture or the video.
//
//   auto view = OvraBaseView::create<NoxChatMessageRichImageCell>(frame);
//   view->setWithModel(element);
#pragma once

#include <memory>
#include <string>

#include "OvraClientKit/Base/OvraBaseView.h"

namespace ovra::platform {
class ImageView;
}

namespace ovra {

class RichTextMessage;

class NoxChatMessageRichImageCell : public OvraBaseView {
 public:
  using OvraBaseView::OvraBaseView;

  platform::ImageView* picView() const { return picView_; }
  const std::string& urlPath() const { return urlPath_; }
  const std::shared_ptr<RichTextMessage>& model() const { return model_; }

  void setWithModel(std::shared_ptr<RichTextMessage> model);
  void imageBtnClick();

 protected:
  void setupSubviews() override;

 private:
  platform::ImageView* picView_ = nullptr;
  std::string urlPath_;
  std::shared_ptr<RichTextMessage> model_;
};

}  // namespace ovra
