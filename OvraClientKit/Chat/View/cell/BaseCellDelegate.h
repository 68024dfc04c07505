// What a chat row reports to its screen: long presses, topic choices, file downloads, avatar
// presses and retries. Cells hold it weakly and ask before each optional call.
#pragma once

#include <memory>
#include <string>

namespace ovra::platform {
class GestureRecognizer;
}

namespace ovra {

class KoxMessageModel;
class NoxChatMessageBaseCell;

class BaseCellDelegate {
 public:
  virtual ~BaseCellDelegate() = default;

  virtual void longPress(platform::GestureRecognizer& recognizer) = 0;
  virtual void sendCombinaMessage(const std::string& title) = 0;
  virtual void downFileMessage(const std::string& url) = 0;

  // Optional: a row answers only when the delegate says it implements the call.
  virtual bool implementsHeadImageClicked() const { return false; }
  virtual void headImageClicked(const std::shared_ptr<KoxMessageModel>& model) {}
  virtual bool implementsReSendMessage() const { return false; }
  virtual void reSendMessage(NoxChatMessageBaseCell& cell) {}
};

}  // namespace ovra
