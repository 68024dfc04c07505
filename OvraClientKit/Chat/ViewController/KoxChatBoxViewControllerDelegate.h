// What the input area asks of the conversation screen.
#pragma once

#include <string>

namespace ovra {

class KoxChatBoxViewController;

class KoxChatBoxViewControllerDelegate {
 public:
  virtual ~KoxChatBoxViewControllerDelegate() = default;
  virtual void chatBoxViewControllerSendTextMessage(KoxChatBoxViewController& chatBox,
                                                    const std::string& text) = 0;
  virtual void chatBoxViewControllerSendFileMessage(KoxChatBoxViewController& chatBox) {}
};

}  // namespace ovra
