// A voice element of a robot answer: a framed speaker icon with the clip's length, the whole
// element a button that asks the screen to play the clip (and animate the icon).
//
//   auto view = OvraBaseView::create<OSRobotCombinationVoiceSubview>(frame);
//   view->setWithModel(element);
#pragma once

#include <memory>
#include <string>

#include "OvraClientKit/Base/OvraBaseView.h"

namespace ovra::platform {
class Button;
class ImageView;
class Label;
}  // namespace ovra::platform

namespace ovra {

class CombinationMessage;

class OSRobotCombinationVoiceSubview : public OvraBaseView {
 public:
  using OvraBaseView::OvraBaseView;

  platform::View* bottomView() const { return bottomView_; }
  platform::ImageView* voiceIcon() const { return voiceIcon_; }
  platform::Label* durationLabel() const { return durationLabel_; }
  platform::Button* voiceButton() const { return voiceButton_; }
  const std::string& fileUrl() const { return fileUrl_; }
  const std::shared_ptr<CombinationMessage>& model() const { return model_; }

  void setWithModel(std::shared_ptr<CombinationMessage> model);
  void voiceButtonClicked();

  // "%d''" of whole seconds, at least 1.
  static QString durationText(double seconds);

 protected:
  void setupSubviews() override;

 private:
  void showDuration(double seconds);

  platform::View* bottomView_ = nullptr;
  platform::ImageView* voiceIcon_ = nullptr;
  platform::Label* durationLabel_ = nullptr;
  platform::Button* voiceButton_ = nullptr;
  std::string fileUrl_;
  std::shared_ptr<CombinationMessage> model_;
};

}  // namespace ovra
