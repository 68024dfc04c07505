// A picture or video element of a robot answer: the picture (its thumbnail, from the signed
// robot-media address) aspect-fit in the element's square, the bundle placeholder until it
// arrives; a video shows its first frame with the play badge once read (NoxElementVideoStill).
// A tap asks the screen to open the full picture or the video.
//
//   auto view = OvraBaseView::create<QuinRobotCombinationImageVideoSubview>(frame);
//   view->setWithCombinationModel(element);
#pragma once

#include <memory>
#include <string>

#include "OvraClientKit/Base/OvraBaseView.h"

namespace ovra::platform {
class ImageView;
}

namespace ovra {

class CombinationMessage;

class QuinRobotCombinationImageVideoSubview : public OvraBaseView {
 public:
  using OvraBaseView::OvraBaseView;

  platform::ImageView* picView() const { return picView_; }
  const std::string& urlPath() const { return urlPath_; }
  const std::shared_ptr<CombinationMessage>& model() const { return model_; }

  void setWithCombinationModel(std::shared_ptr<CombinationMessage> model);
  void imageBtnClick();

  // The signed robot-media address of an element; pictures ask for the thumbnail.
  static std::string mediaAddress(const CombinationMessage& element);

 protected:
  void setupSubviews() override;

 private:
  platform::ImageView* picView_ = nullptr;
  std::string urlPath_;
  std::shared_ptr<CombinationMessage> model_;
};

}  // namespace ovra
