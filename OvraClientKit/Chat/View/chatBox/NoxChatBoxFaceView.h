// The older emoji board: a 36-point tab row at the bottom and the chosen tab's list above.
// It starts on the custom emojis; the other two lists are made when their tab is chosen.
// Taps reach the input box through the default notification center, not through this view.
#pragma once

#include <memory>

#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMenuDelegate.h"
#include "platform/ui/View.h"

namespace ovra {

class NoxEmotionListView;

class NoxChatBoxFaceView : public platform::View, public NoxChatBoxMenuDelegate {
 public:
  static constexpr double kMenuHeight = 36;

  explicit NoxChatBoxFaceView(const QRectF& frame = QRectF());
  ~NoxChatBoxFaceView() override;

  NoxChatBoxMenuView* menuView() const { return menuView_; }
  NoxEmotionListView* emojiListView();
  NoxEmotionListView* custumListView();
  NoxEmotionListView* gifListView();
  NoxEmotionListView* showingListView() const { return showingListView_; }

  void emotionMenuDidSelectButton(NoxChatBoxMenuView& menu, int tag) override;
  void layoutSubviews() override;

 private:
  struct Slot {
    std::unique_ptr<NoxEmotionListView> owned;  // held here while not shown
    NoxEmotionListView* view = nullptr;
  };
  NoxEmotionListView* list(Slot& slot, int tag);
  Slot* slotFor(int tag);

  NoxChatBoxMenuView* menuView_ = nullptr;
  Slot emoji_;
  Slot custom_;
  Slot gif_;
  NoxEmotionListView* showingListView_ = nullptr;
};

}  // namespace ovra
