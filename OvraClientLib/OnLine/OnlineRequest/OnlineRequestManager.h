// The operations of the customer-service API: connect flow (token, settings, messaging
// connect), visitor-ready, history, agent info, uploads, survey, unread count and read
// receipt. Process-wide singleton; apart from the read receipts in flight it keeps no state:
// every call reads the persisted settings when it starts. Main queue only; every error carries code
// 4003.
//
//   OnlineRequestManager::sharedCustomerManager().getChatRecordListLastTime(
//       "", "20", [](auto records) { show(records); }, [](auto code, auto& text) { fail(); });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineClientInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraSessionInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineReadReceiptCoalescer.h"
#include "OvraClientLib/Src/Init/KoxConnectOption.h"
#include "platform/foundation/Json.h"

namespace ovra {

class OnlineRequestManager {
 public:
  using SuccessBlock = std::function<void()>;
  using ErrorBlock = std::function<void(std::int64_t code, const std::string& text)>;
  // The messaging client calls the connect flow needs (a seam for tests).
  struct Messaging {
    std::function<void(const KoxConnectOption&, std::function<void()> success, ErrorBlock error,
                       std::function<void()> tokenIncorrect)>
        connect;
    std::function<void()> ping;
  };

  static constexpr std::int64_t kErrorCode = 4003;

  static OnlineRequestManager& sharedCustomerManager();
  OnlineRequestManager(const OnlineRequestManager&) = delete;
  OnlineRequestManager& operator=(const OnlineRequestManager&) = delete;

  // Saves the visitor, fetches the token, saves endpointId and appId, fetches the app
  // settings (a failure is only logged), then connects the messaging client.
  void getUserInfoWithUserId(const std::string& userId, const std::string& nickname,
                             const std::string& phoneNum, const std::string& headerUrl,
                             SuccessBlock connectSuccess, ErrorBlock error,
                             SuccessBlock tokenIncorrect);
  void getAppSettings(SuccessBlock success, ErrorBlock error);
  // Opens a conversation; after success: saves mainUniqueId and "StartStatus", sends the
  // read receipt.
  void visitorReadyWithDict(const platform::Json& dict,
                            std::function<void(std::shared_ptr<OvraSessionInfoModel>)> success,
                            ErrorBlock error);
  std::string getCurrentDeviceModel() const;
  // The device model name of a machine identifier; an unknown identifier is returned as is.
  static std::string deviceModelForMachine(std::string_view machine);

  void getChatRecordListLastTime(
      const std::string& lastTime, const std::string& limit,
      std::function<void(std::vector<std::shared_ptr<OnlineChatRecordModel>>)> success,
      ErrorBlock error);
  void getClientInfoWithSender(const std::string& sender, const std::string& senderType,
                               std::function<void(std::shared_ptr<OnlineClientInfoModel>)> success,
                               ErrorBlock error);
  void getInvestigationStateWithMainUniqueId(
      const std::string& mainUniqueId, const std::string& uniqueId,
      std::function<void(std::shared_ptr<OnlineChatRecordModel>)> success, ErrorBlock error);

  void sendImgMessageWithImageData(const std::string& imageData,
                                   std::function<void(const platform::Json& result)> success,
                                   ErrorBlock error);
  // success gets the upload's result (its values name the stored file's key), as a file's.
  void sendVoiceMessageWithVoiceData(const std::string& voiceData,
                                     std::function<void(const platform::Json& result)> success,
                                     const ErrorBlock& error);
  void sendVideoMessageWithVideoData(const std::string& videoData,
                                     std::function<void(const platform::Json& result)> success,
                                     const ErrorBlock& error);
  // success gets the upload's result (its values name the stored file's key).
  void sendFileMessageWithFileData(const std::string& fileData, const std::string& fileType,
                                   std::function<void(const platform::Json& result)> success,
                                   const ErrorBlock& error);

  void getInvestigationUrlSuccess(std::function<void(const std::string& url)> success,
                                  ErrorBlock error);
  // Fills the shared OvraGetInvestigationInfoModel.
  void getInvestigationInfoSuccess(SuccessBlock success, ErrorBlock error);
  // The answer of the survey uniqueId; it is filed under mainUniqueId, the session the survey
  // belongs to (empty: the saved session).
  void submitInvestigationUniqueId(const std::string& uniqueId, const platform::Json& options,
                                   SuccessBlock success, ErrorBlock error,
                                   const std::string& mainUniqueId = std::string());

  // (summary text, unread count); the error gets a text alone. Empty ids are left out.
  void sessionInfoUnreadCountCurrentVisitorId(
      const std::string& visitorId, const std::string& mainUniqueId,
      std::function<void(const std::string& text, std::int64_t count)> withSuccess,
      std::function<void(const std::string& text)> withError);
  // Fire-and-forget read receipt, read now. One is in flight per session at a time; those
  // asked for meanwhile go as one more when it ends, with the latest read time.
  void sessionInfoReadWithMainUniqueId(const std::string& mainUniqueId);

  // The summary text of an unread reply's result (unreadCount, lastMessage.content).
  static std::string unreadSummaryText(const platform::Json& result, std::int64_t count);

  // Replaces the messaging client calls; an empty struct restores the real client.
  void setMessagingForTesting(Messaging messaging);

 private:
  OnlineRequestManager() = default;
  Messaging messaging() const;
  void sendReadReceipt(const std::string& mainUniqueId, std::int64_t readTime,
                       std::function<void()> done);
  Messaging messaging_;
  OnlineReadReceiptCoalescer readReceipts_{
      [this](const std::string& id, std::int64_t readTime, std::function<void()> done) {
        sendReadReceipt(id, readTime, std::move(done));
      }};
};

}  // namespace ovra
