// One page of the older board: a 7 x 3 grid of still emojis with the delete key in the cell
// after the last one, or a 5 x 2 grid of GIF emojis without it. Taps post the emoji
// notifications on the default center.
#pragma once

#include <memory>
#include <vector>

#include "OvraClientKit/Chat/Model/YodEmotion.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class Button;
}  // namespace ovra::platform

namespace ovra {

class NoxEmotionButton;

class NoxEmotionPageView : public platform::View {
 public:
  explicit NoxEmotionPageView(const QRectF& frame = QRectF());

  const std::vector<std::shared_ptr<const YodEmotion>>& emotions() const { return emotions_; }
  // Adds one button per record; call once per page.
  void setEmotions(std::vector<std::shared_ptr<const YodEmotion>> emotions);
  platform::Button* deleteBtn() const { return deleteBtn_; }
  const std::vector<NoxEmotionButton*>& emotionButtons() const { return buttons_; }

  void emotionBtnClicked(NoxEmotionButton& sender);
  void deleteBtnClicked();
  void layoutSubviews() override;

 private:
  bool isGifPage() const;
  std::vector<std::shared_ptr<const YodEmotion>> emotions_;
  std::vector<NoxEmotionButton*> buttons_;
  platform::Button* deleteBtn_ = nullptr;
};

}  // namespace ovra
