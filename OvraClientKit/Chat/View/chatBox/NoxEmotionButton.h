// One emoji of the older board: the code's character when the record has one, else its
// picture from OvraClient.bundle (a GIF record shows its first frame).
#pragma once

#include <memory>

#include "OvraClientKit/Chat/Model/YodEmotion.h"
#include "platform/ui/Button.h"

namespace ovra {

class NoxEmotionButton : public platform::Button {
 public:
  explicit NoxEmotionButton(const QRectF& frame = QRectF());

  const std::shared_ptr<const YodEmotion>& emotion() const { return emotion_; }
  void setEmotion(std::shared_ptr<const YodEmotion> emotion);

 private:
  std::shared_ptr<const YodEmotion> emotion_;
};

}  // namespace ovra
