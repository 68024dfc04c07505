// One emoji of the older board: the code's character when the record has one, else its
// picture from OvraClient.bundle (a GIF record plays in an image view over the button).
#pragma once

#include <memory>

#include "OvraClientKit/Chat/Model/YodEmotion.h"
#include "platform/ui/Button.h"

namespace ovra::platform {
class ImageView;
}  // namespace ovra::platform

namespace ovra {

class NoxEmotionButton : public platform::Button {
 public:
  explicit NoxEmotionButton(const QRectF& frame = QRectF());

  const std::shared_ptr<const YodEmotion>& emotion() const { return emotion_; }
  void setEmotion(std::shared_ptr<const YodEmotion> emotion);
  // The playing GIF face, or null.
  platform::ImageView* animatedImageView() const { return animatedView_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<const YodEmotion> emotion_;
  platform::ImageView* animatedView_ = nullptr;
};

}  // namespace ovra
