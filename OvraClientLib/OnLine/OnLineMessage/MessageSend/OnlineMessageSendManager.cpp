// Online payloads of the visitor's text and card, the shared carrier, and the uploads.
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineMessageSendManager.h"

#include <utility>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Message/KoxMessagePushOption.h"
#include "OvraClientLib/Src/Message/KoxMessageSendOption.h"
#include "OvraClientLib/Src/Message/KoxMessageStates.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/MainQueueCheck.h"

namespace ovra {
namespace {

using platform::Json;

// Local id of an uploaded message: the clock to the millisecond, then "-0".
std::string uploadLocalId() { return std::to_string(platform::nowMillis()) + "-0"; }

// An upload's success handed on with the local id and the stored file's key: values.fileKey
// of the result, "" when either is missing.
std::function<void(const Json&)> withLocalIdAndKey(
    OnlineMessageSendManager::UploadSuccessBlock success) {
  // The callback is moved into the returned closure, which the request manager receives in its
  // place. A result with no values member or no fileKey still counts as a success and gives an
  // empty key: {"values":{"fileKey":"k1"}} hands on "k1", while {} hands on "".
  return [success = std::move(success)](const Json& result) {
    std::string fileKey;
    if (const Json* values = platform::jsonMember(result, "values")) {
      fileKey = platform::jsonString(*values, "fileKey").value_or("");
    }
    // The local id is made here, when the success arrives, not when the upload starts; at
    // 1700000000123 ms it is "1700000000123-0". An empty success function is skipped, because
    // calling one would throw std::bad_function_call.
    if (success) success(uploadLocalId(), fileKey);
  };
}

}  // namespace

OnlineMessageSendManager& OnlineMessageSendManager::sharedOnlineMessageSendManager() {
  // Built on the first call; the language guarantees that this initialisation runs once even when
  // first calls race.
  static OnlineMessageSendManager instance;
  return instance;
}

std::int64_t OnlineMessageSendManager::getNowTimestamp() { return KoxLibUtils::getNowTimestamp(); }

// Codes and time travel as text, so nowMs 1700000000000 is written as "1700000000000". The ids and
// the visitor's name are copied out of OnlineDataSave here, so a payload built before those
// settings change keeps the old values. messageType "1" is the code for which OnlineMessageDecoder
// builds a TextMessage.
Json OnlineMessageSendManager::textPayload(const std::string& text, std::int64_t nowMs) {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  return Json{{"enterpriseId", save.getEnterpriseId()},
              {"mainUniqueId", save.getMainUniqueId()},
              {"appId", save.getAppId()},
              {"contactType", "11"},
              {"createTime", std::to_string(nowMs)},
              {"type", "event"},
              {"event", "chatMessage"},
              {"sender", save.getVisitorId()},
              {"sendName", save.getVisitorName()},
              {"senderType", "2"},
              {"messageType", "1"},
              {"content", text}};
}

// Differs from the text payload in more than its content: contactType and messageType are both
// "10", the visitor's id and name are written under two keys, and the header URL and status fields
// are added. The card goes in as a JSON value, not as dumped text; the decoder's cardOf accepts
// both forms.
Json OnlineMessageSendManager::commodityCardPayload(const Json& card, std::int64_t nowMs) {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  // One string serves createTime and startTime, so the two cannot differ.
  const std::string time = std::to_string(nowMs);
  return Json{{"enterpriseId", save.getEnterpriseId()},
              {"mainUniqueId", save.getMainUniqueId()},
              {"appId", save.getAppId()},
              {"contactType", "10"},
              {"createTime", time},
              {"type", "event"},
              {"event", "chatMessage"},
              {"sender", save.getVisitorId()},
              {"visitorId", save.getVisitorId()},
              {"sendName", save.getVisitorName()},
              {"visitorName", save.getVisitorName()},
              {"senderType", "2"},
              {"messageType", "10"},
              {"startTime", time},
              {"headerUrl", save.getVisitorHeaderUrl()},
              {"status", "1"},
              {"onlineStatus", "1"},
              {"content", card}};
}

// The payload is dumped to JSON text and becomes the content of an ordinary "text" message, so the
// messaging client carries it without a message type of its own for online chat. nowMs should be
// the time the payload was built with, as the senders here pass it; otherwise the envelope's time
// and the payload's createTime disagree.
void OnlineMessageSendManager::sendOnlinePayload(const Json& payload, std::int64_t nowMs,
                                                 SendSuccessBlock success, ErrorBlock error,
                                                 const std::string& messageUUID) {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  // Read once and used for both the message and the send option, so the two name the same
  // endpoint.
  const std::string endpoint = save.getEndpointId();
  auto text = KoxTextMessage::initMessageWithContent("", platform::dumpJson(payload, 2));
  // A blank UUID gets a fresh one, while a given UUID is kept as it is, which lets a resend go out
  // under its first identity. The cast to double loses nothing: millisecond times near 1.7e12 lie
  // far below 2^53, up to which a double holds whole numbers exactly.
  auto message = std::make_shared<OvraMessage>(
      KoxLibUtils::isBlankString(messageUUID) ? KoxLibUtils::getMsgUUID() : messageUUID, "", "text",
      save.getVisitorId(), endpoint, text, KoxMessageFromOnline, KoxMessageStatusSending,
      static_cast<double>(nowMs));
  auto push = std::make_shared<KoxMessagePushOption>(true, "", "", nullptr);
  // Upload progress has no meaning for a text carrier, so its callback does nothing. The two
  // outcome callbacks are wrapped so that empty functions are tolerated, and the failure wrapper
  // drops the message and passes on the code and text.
  KoxClient::sharedKoxClient().sendMessage(
      KoxMessageSendOption(endpoint, message, push), [](float) {},
      [success = std::move(success)](std::shared_ptr<OvraMessage> acked) {
        if (success) success(std::move(acked));
      },
      [error = std::move(error)](std::shared_ptr<OvraMessage>, std::int64_t code,
                                 const std::string& text) {
        if (error) error(code, text);
      });
}

void OnlineMessageSendManager::sendTextMessageWithMessageStr(const std::string& text,
                                                             SendSuccessBlock success,
                                                             ErrorBlock error) {
  // The empty UUID counts as blank in sendOnlinePayload, so this overload sends under a new one.
  sendTextMessageWithMessageStr(text, std::string(), std::move(success), std::move(error));
}

void OnlineMessageSendManager::sendTextMessageWithMessageStr(const std::string& text,
                                                             const std::string& messageUUID,
                                                             SendSuccessBlock success,
                                                             ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  // The clock is read once and passed to both the payload and the envelope, which therefore carry
  // the same time.
  const std::int64_t now = getNowTimestamp();
  sendOnlinePayload(textPayload(text, now), now, std::move(success), std::move(error), messageUUID);
}

void OnlineMessageSendManager::sendCommodityCardMessageWithMessageStr(const Json& card,
                                                                      SendSuccessBlock success,
                                                                      ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  const std::int64_t now = getNowTimestamp();
  // No UUID is passed, so the default empty one applies and sending the same card again makes a
  // new message rather than a repeat of the first.
  sendOnlinePayload(commodityCardPayload(card, now), now, std::move(success), std::move(error));
}

void OnlineMessageSendManager::sendImageMessageWithImageData(const std::string& imageData,
                                                             ImageSuccessBlock success,
                                                             ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  // No OvraMessage is built for an upload: the bytes go straight to the request manager, and the
  // caller gets back an id and a key instead of an acknowledged envelope. The voice, video and
  // file uploads below work the same way.
  OnlineRequestManager::sharedCustomerManager().sendImgMessageWithImageData(
      imageData, withLocalIdAndKey(std::move(success)), std::move(error));
}

void OnlineMessageSendManager::sendVoiceMessageWithVoiceData(const std::string& voiceData,
                                                             UploadSuccessBlock success,
                                                             ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  OnlineRequestManager::sharedCustomerManager().sendVoiceMessageWithVoiceData(
      voiceData, withLocalIdAndKey(std::move(success)), std::move(error));
}

void OnlineMessageSendManager::sendVideoMessageWithVideoData(const std::string& videoData,
                                                             UploadSuccessBlock success,
                                                             ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  OnlineRequestManager::sharedCustomerManager().sendVideoMessageWithVideoData(
      videoData, withLocalIdAndKey(std::move(success)), std::move(error));
}

void OnlineMessageSendManager::sendFileMessageWithFileData(const std::string& fileData,
                                                           const std::string& fileType,
                                                           FileSuccessBlock success,
                                                           const ErrorBlock& error) {
  OVRA_CHECK_MAIN_QUEUE();
  // fileType is handed on unchanged beside the bytes. The error callback arrives by const
  // reference here, unlike in the other uploads, so it cannot be moved from.
  OnlineRequestManager::sharedCustomerManager().sendFileMessageWithFileData(
      fileData, fileType, withLocalIdAndKey(std::move(success)), error);
}

}  // namespace ovra
