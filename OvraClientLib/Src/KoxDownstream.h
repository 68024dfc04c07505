// The messaging client's downstream decoder: the tag table of what the broker delivers, the
// handlers of the control strings ("[GROUP JOIN]", "[SYNC DATA]", "[MESSAGE ACK]",
// "[KICK OUT]"), the decoding of chat messages into envelopes and their hop to the receive
// delegate. Owned by KoxClient, whose state it reads and updates; main queue only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MainQueue.h"

namespace ovra {

class KoxClient;
class KoxClientReceiveMessageDelegate;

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

 private:
  void handleGroupJoin(const std::vector<std::string>& fields);
  void handleSyncData(const std::vector<std::string>& fields);
  void handleMessageAck(const std::vector<std::string>& fields);
  void handleKickOut(const std::vector<std::string>& fields);
  using Delivery = std::function<void(KoxClientReceiveMessageDelegate&)>;
  void handleChatMessage(const std::string& text);
  // What one chat record hands to the receive delegate; nothing when it is dropped.
  std::optional<Delivery> decodeChatMessage(std::string_view record);
  std::shared_ptr<OvraMessage> decodeMessage(const platform::Json& json, const std::string& type,
                                             const platform::Json& content);
  std::optional<Delivery> dispatchOnline(const platform::Json& json, const std::string& type,
                                         const platform::Json& content);
  std::shared_ptr<OvraMessage> envelope(const platform::Json& json, std::string type,
                                        OvraMessageContent content) const;

  static Delivery delivery(std::shared_ptr<OvraMessage> message);
  // onReceivedWithMessageType, then onReceived, of one message.
  static Delivery deliveryWithType(std::shared_ptr<OvraMessage> message, std::int32_t messageType);
  // Hands delivery to the receive delegate after a hop through the main queue.
  void queueDelivery(Delivery delivery);
  void flushDeliveries();

  KoxClient& client_;
  // In the order the broker delivered them.
  std::vector<Delivery> deliveries_;  // decoded, waiting for the hop
  bool deliveryHopPending_ = false;
};

}  // namespace ovra
