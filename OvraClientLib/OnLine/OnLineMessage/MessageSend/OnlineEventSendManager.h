// Sends the conversation events (online, offline, close, leave queue, typing hint, leave a
// message) as online payloads over the messaging client. Stateless process-wide singleton,
// main queue only; every operation reports its own failure (code, text) to its caller.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

namespace ovra {

class OnlineEventSendManager {
 public:
  using SuccessBlock = std::function<void()>;
  using ErrorBlock = std::function<void(std::int64_t code, const std::string& text)>;

  static OnlineEventSendManager& sharedOnlineEventSendManager();
  OnlineEventSendManager(const OnlineEventSendManager&) = delete;
  OnlineEventSendManager& operator=(const OnlineEventSendManager&) = delete;

  void chatOnlineEventWithSuccess(SuccessBlock success, ErrorBlock error);
  void chatOfflineEventWithSuccess(SuccessBlock success, ErrorBlock error);
  void chatCloseEventWithSuccess(SuccessBlock success, ErrorBlock error);
  void leaveQueueEventWithSuccess(SuccessBlock success, ErrorBlock error);
  // nullopt leaves the content member out; "" sends it empty.
  void inputHintEventWithText(const std::optional<std::string>& text, SuccessBlock success,
                              ErrorBlock error);
  // payloads: each field's name to the visitor's answer.
  void upLoadChatLeaveMessageEventWithPayloads(const platform::Json& payloads, SuccessBlock success,
                                               ErrorBlock error);

  // Whole seconds times 1000.
  static std::int64_t getNowTimestamp();

  // The payload of event without its extra member, read from the session settings now.
  static platform::Json eventPayload(const std::string& event);

 private:
  OnlineEventSendManager() = default;
  void send(const platform::Json& payload, SuccessBlock success, ErrorBlock error);
};

}  // namespace ovra
