// Online payloads of the conversation events, sent through the shared text carrier.
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineEventSendManager.h"

#include <utility>
#include "platform/foundation/MainQueueCheck.h"

#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineMessageSendManager.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"

namespace ovra {

using platform::Json;

// The instance is created on the first call and lives until the process ends, so the returned
// reference can be kept.
OnlineEventSendManager& OnlineEventSendManager::sharedOnlineEventSendManager() {
  static OnlineEventSendManager instance;
  return instance;
}

// Delegates to the message sender so that both managers stamp what they send by the same clock.
std::int64_t OnlineEventSendManager::getNowTimestamp() {
  return OnlineMessageSendManager::getNowTimestamp();
}

// Builds the part shared by all events. The two ids are copied from the session settings at this
// moment, so a payload kept across a change of session would still carry the old ones.
Json OnlineEventSendManager::eventPayload(const std::string& event) {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  return Json{{"enterpriseId", save.getEnterpriseId()},
              {"mainUniqueId", save.getMainUniqueId()},
              {"type", "event"},
              {"event", event}};
}

// The common way out for every event. The carrier reports success with a message, which the event
// callbacks do not take, so the wrapper drops it.
void OnlineEventSendManager::send(const Json& payload, SuccessBlock success, ErrorBlock error) {
  OnlineMessageSendManager::sendOnlinePayload(
      payload, getNowTimestamp(),
      [success = std::move(success)](std::shared_ptr<OvraMessage>) {
        // Calling an empty std::function throws, so this test lets callers pass no success block.
        // The error block is handed on without such a test.
        if (success) success();
      },
      std::move(error));
}

void OnlineEventSendManager::chatOnlineEventWithSuccess(SuccessBlock success, ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  send(eventPayload("chatOnline"), std::move(success), std::move(error));
}

void OnlineEventSendManager::chatOfflineEventWithSuccess(SuccessBlock success, ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  send(eventPayload("chatOffline"), std::move(success), std::move(error));
}

void OnlineEventSendManager::chatCloseEventWithSuccess(SuccessBlock success, ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  send(eventPayload("chatClose"), std::move(success), std::move(error));
}

void OnlineEventSendManager::leaveQueueEventWithSuccess(SuccessBlock success, ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  send(eventPayload("chatLeaveQueue"), std::move(success), std::move(error));
}

void OnlineEventSendManager::inputHintEventWithText(const std::optional<std::string>& text,
                                                    SuccessBlock success, ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  Json payload = eventPayload("inputHint");
  // The test is on the optional, not on the text's length, so clearing the input field can still
  // be reported with "".
  if (text) payload["content"] = *text;
  send(payload, std::move(success), std::move(error));
}

void OnlineEventSendManager::upLoadChatLeaveMessageEventWithPayloads(const Json& payloads,
                                                                     SuccessBlock success,
                                                                     ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  Json payload = eventPayload("chatLeaveMessage");
  // The answers stay nested under one key, so a form field named "type" or "event" cannot
  // overwrite the members of the event itself.
  payload["payloads"] = payloads;
  send(payload, std::move(success), std::move(error));
}

}  // namespace ovra
