// Receiver of decoded incoming messages. Implemented by the kit facade; KoxClient holds it
// weakly and calls it on the main queue after the handler has returned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"

namespace ovra {

class KoxClientReceiveMessageDelegate {
 public:
  virtual ~KoxClientReceiveMessageDelegate() = default;

  // message may be null (an online payload without a model); left is always 0.
  virtual void onReceived(std::shared_ptr<OvraMessage> message, std::int32_t left) = 0;
  // An online "chatMessage", with its message type code.
  virtual void onReceivedWithMessageType(std::shared_ptr<OvraMessage> message,
                                         std::int32_t messageType) = 0;

  // Never sent by the library; present for hosts that implement them.
  virtual void onMessageDeleted(const std::vector<std::string>& /*messageIds*/,
                                bool /*isSuccess*/) {}
  virtual void onMessageClear(const std::string& /*targetId*/) {}
  virtual void onMessageRecalled(std::shared_ptr<OvraMessage> /*message*/) {}
  virtual void onMessageReceiptResponse(const std::string& /*targetId*/,
                                        const std::string& /*messageId*/,
                                        const platform::Json& /*readerList*/) {}
};

}  // namespace ovra
