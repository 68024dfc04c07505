// What the input bar reports to its owner, the input-area controller: state switches,
// texts to send, heights and the hold-to-talk gesture. Every method may be left out.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "platform/foundation/Text.h"

namespace ovra::platform {
class ViewController;
}  // namespace ovra::platform

namespace ovra {

class NoxChatBox;

class NoxChatBoxDelegate {
 public:
  virtual ~NoxChatBoxDelegate() = default;

  // After the bar set its new status.
  virtual void chatBoxChangeStatusForm(NoxChatBox& chatBox, std::int64_t fromStatus,
                                       std::int64_t toStatus) {}
  // Plain text with every emoji picture written as its code.
  virtual void chatBoxSendTextMessage(NoxChatBox& chatBox, const QString& text) {}
  // Name of an animated emoji.
  virtual void chatBoxSendGifImageMessage(NoxChatBox& chatBox, const QString& name) {}
  // 56 after a send reset the bar.
  virtual void chatBoxChangeChatBoxHeight(NoxChatBox& chatBox, double height) {}
  // The bar's height for its current text, quick-entry row included.
  virtual void chatBoxChangeChatBoxTextViewHeight(NoxChatBox& chatBox, double height) {}
  // A screen to present, or cancel to dismiss the presented one.
  virtual void chatBoxChangeChatBoxAlert(NoxChatBox& chatBox,
                                         std::shared_ptr<platform::ViewController> alert,
                                         bool cancel) {}
  virtual void chatBoxInputATSymbol(NoxChatBox& chatBox, const QString& text,
                                    platform::TextRange range) {}
  virtual void chatBoxDeleteATSymbol(NoxChatBox& chatBox, const QString& text,
                                     platform::TextRange range) {}
  virtual void chatBoxDidStartRecordingVoice(NoxChatBox& chatBox) {}
  virtual void chatBoxDidStopRecordingVoice(NoxChatBox& chatBox) {}
  virtual void chatBoxDidCancelRecordingVoice(NoxChatBox& chatBox) {}
  // inside: the finger is back on the talk button (false: it left it).
  virtual void chatBoxDidDrag(bool inside) {}
};

}  // namespace ovra
