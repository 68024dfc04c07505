// The messaging client's downstream decoder: the tag table of what the broker delivers, the
// handlers of the control strings ("[GROUP JOIN]", "[SYNC DATA]", "[MESSAGE ACK]",
// "[KICK OUT]"), the decoding of chat messages into envelopes and their hop to the receive
// delegate. Owned by KoxClient, whose state it reads and updates; main queue only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MainQueue.h"

namespace ovra {

class KoxClient;
class KoxClientReceiveMessageDelegate;

namespace platform {
class DispatchQueue;
}

class KoxDownstream {
 public:
  explicit KoxDownstream(KoxClient& client);
  ~KoxDownstream();
  KoxDownstream(const KoxDownstream&) = delete;
  KoxDownstream& operator=(const KoxDownstream&) = delete;

  // One delivered payload: control strings in place, messages to the receive delegate.
  void handleMessage(const std::string& data);

  static bool recvMessageCheck(const platform::Json* dictionary);
  static bool isUnSupportMessageState(std::int64_t status);
  static std::shared_ptr<OvraMessage> createUnSupportMsg(const platform::Json& message);

  // Blocks until decoded messages handed to the delivery hop have been posted to the main
  // queue.
  bool waitForDeliveries(platform::Duration timeout);

 private:
  void handleGroupJoin(const std::vector<std::string>& fields);
  void handleSyncData(const std::vector<std::string>& fields);
  void handleMessageAck(const std::vector<std::string>& fields);
  void handleKickOut(const std::vector<std::string>& fields);
  void handleChatMessage(const std::string& text);
  std::shared_ptr<OvraMessage> decodeMessage(const platform::Json& json, const std::string& type,
                                             const platform::Json& content);
  void dispatchOnline(const platform::Json& json, const std::string& type,
                      const platform::Json& content);
  std::shared_ptr<OvraMessage> envelope(const platform::Json& json, std::string type,
                                        OvraMessageContent content) const;

  void deliver(std::shared_ptr<OvraMessage> message);
  // onReceivedWithMessageType, then onReceived, of one message.
  void deliverWithType(std::shared_ptr<OvraMessage> message, std::int32_t messageType);
  using Delivery = std::function<void(KoxClientReceiveMessageDelegate&)>;
  // Hands delivery to the receive delegate after a hop through the delivery queue.
  void queueDelivery(Delivery delivery);
  void flushDeliveries();

  KoxClient& client_;
  // Serial, so received messages reach the delegate in the order the broker delivered them.
  std::shared_ptr<platform::DispatchQueue> deliveryQueue_;
  std::vector<Delivery> deliveries_;  // decoded, waiting for the hop
  bool deliveryHopPending_ = false;
};

}  // namespace ovra
