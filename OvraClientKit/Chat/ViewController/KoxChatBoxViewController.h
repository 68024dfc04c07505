// The input area of the conversation screen: a 56-point bar with one text view whose return
// key sends the typed text to the delegate. Owned by the screen as a child controller.
#pragma once

#include <memory>

#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/ViewController.h"

namespace ovra::platform {
class TextView;
}

namespace ovra {

class KoxChatBoxViewControllerDelegate;

class KoxChatBoxViewController : public platform::ViewController,
                                 public platform::TextViewDelegate {
 public:
  static constexpr double kBarHeight = 56;
  static constexpr double kTextViewHeight = 40;

  KoxChatBoxViewController();
  ~KoxChatBoxViewController() override;

  void setDelegate(KoxChatBoxViewControllerDelegate* delegate) { delegate_ = delegate; }
  bool isCurChatGroup = false;

  platform::TextView* textView();
  // Puts the bar into text editing (the text view becomes first responder).
  void switchTextEditing();
  // Emoji observers of the input box; nothing to observe in this bar.
  void addNotification() {}
  void removeNotification() {}
  // Lowers the keyboard.
  bool resignFirstResponder() override;

  void loadView() override;
  void viewDidLayoutSubviews() override;
  bool shouldChangeTextInRange(platform::TextView& textView, platform::TextRange range,
                               const QString& replacement) override;

 private:
  KoxChatBoxViewControllerDelegate* delegate_ = nullptr;
  platform::TextView* textView_ = nullptr;
};

}  // namespace ovra
