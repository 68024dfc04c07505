// Sends the visitor's text and commodity card as online payloads over the messaging client,
// and hands images, voice, video and files to the service's upload calls. Stateless
// process-wide singleton; every send reads the session settings when it is made. Main queue.
//
//   OnlineMessageSendManager::sharedOnlineMessageSendManager().sendTextMessageWithMessageStr(
//       "hello", [](auto acked) { show(acked); }, [](auto code, auto& text) { fail(text); });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"

namespace ovra {

class OnlineMessageSendManager {
 public:
  using SendSuccessBlock = std::function<void(std::shared_ptr<OvraMessage> acked)>;
  using ErrorBlock = std::function<void(std::int64_t code, const std::string& text)>;
  // An upload that succeeded: the local id, and the key the service stored the file under
  // ("" when its reply names none), the key its record in the history carries.
  using UploadSuccessBlock =
      std::function<void(const std::string& localId, const std::string& fileKey)>;
  using ImageSuccessBlock = UploadSuccessBlock;
  using FileSuccessBlock = UploadSuccessBlock;

  static OnlineMessageSendManager& sharedOnlineMessageSendManager();
  OnlineMessageSendManager(const OnlineMessageSendManager&) = delete;
  OnlineMessageSendManager& operator=(const OnlineMessageSendManager&) = delete;

  // Success with the acknowledged envelope (status 2); error with the client's code and text.
  void sendTextMessageWithMessageStr(const std::string& text, SendSuccessBlock success,
                                     ErrorBlock error);
  // The same under messageUUID (a new one when blank): a text sent again under its first UUID
  // is one message to the service, which acknowledges a UUID it has once more instead of
  // taking it twice.
  void sendTextMessageWithMessageStr(const std::string& text, const std::string& messageUUID,
                                     SendSuccessBlock success, ErrorBlock error);
  // card: the commodity-card object, written into the payload as a nested JSON value.
  void sendCommodityCardMessageWithMessageStr(const platform::Json& card, SendSuccessBlock success,
                                              ErrorBlock error);

  // Uploads; errors are the request manager's own. Success with the local id and the key the
  // service stored the file under: a sent picture, voice or video is kept by it for its row
  // from the history, and a sent file card opens the service's copy by it.
  void sendImageMessageWithImageData(const std::string& imageData, ImageSuccessBlock success,
                                     ErrorBlock error);
  void sendVoiceMessageWithVoiceData(const std::string& voiceData, UploadSuccessBlock success,
                                     ErrorBlock error);
  void sendVideoMessageWithVideoData(const std::string& videoData, UploadSuccessBlock success,
                                     ErrorBlock error);
  void sendFileMessageWithFileData(const std::string& fileData, const std::string& fileType,
                                   FileSuccessBlock success, const ErrorBlock& error);

  // Whole seconds times 1000.
  static std::int64_t getNowTimestamp();

  // The payloads as sent at nowMs, read from the session settings now.
  static platform::Json textPayload(const std::string& text, std::int64_t nowMs);
  static platform::Json commodityCardPayload(const platform::Json& card, std::int64_t nowMs);

  // Wraps payload into the text carrier addressed to the service endpoint and sends it
  // through the messaging client (shared with the event sender), under messageUUID or, when
  // that is blank, a new one.
  static void sendOnlinePayload(const platform::Json& payload, std::int64_t nowMs,
                                SendSuccessBlock success, ErrorBlock error,
                                const std::string& messageUUID = {});

 private:
  OnlineMessageSendManager() = default;
};

}  // namespace ovra
