// The older board's tab row: 60-point tabs in a scroll view on the left, the send key on the
// right. Giving it a delegate selects the custom-emoji tab at once.
#pragma once

#include <QString>

#include "platform/ui/View.h"

namespace ovra::platform {
class Button;
class ScrollView;
}  // namespace ovra::platform

namespace ovra {

class NoxChatBoxMenuDelegate;
class NoxEmotionMenuButton;

class NoxChatBoxMenuView : public platform::View {
 public:
  static constexpr int kTagEmoji = 100;
  static constexpr int kTagCustom = 101;
  static constexpr int kTagGif = 102;
  static constexpr double kTabWidth = 60;

  explicit NoxChatBoxMenuView(const QRectF& frame = QRectF());

  NoxChatBoxMenuDelegate* delegate() const { return delegate_; }
  // The delegate must outlive the row (the board that owns it is its delegate).
  void setDelegate(NoxChatBoxMenuDelegate* delegate);

  NoxEmotionMenuButton* setupBtn(const QString& title, int buttonType);
  platform::ScrollView* scrollView();
  platform::Button* sendBtn();
  NoxEmotionMenuButton* selectedBtn() const { return selectedBtn_; }

  void btnClicked(NoxEmotionMenuButton& sender);
  void sendBtnClicked();
  void layoutSubviews() override;

 private:
  NoxChatBoxMenuDelegate* delegate_ = nullptr;
  platform::ScrollView* scrollView_ = nullptr;
  platform::Button* sendBtn_ = nullptr;
  NoxEmotionMenuButton* selectedBtn_ = nullptr;
};

}  // namespace ovra
