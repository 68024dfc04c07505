// The one object through which a host starts and drives the kit: it starts the library in
// the customer-service mode (initSDK, connect) or the plain messaging mode (initWithOption),
// is the messaging client's delegate, and turns each callback into a notification, a call on
// the host's weak delegate and, for messages and the kick-out, a local banner. It keeps the
// connection flag, an unread counter with the last message, and passes a few calls through.
// Main queue only; one per process.
//
//   auto& kit = OvraClientKit::sharedOvraKit();
//   kit.initSDK(initOption);
//   kit.connect(connectOption, [] { openChat(); },
//               [](std::int64_t code, const std::string& text) { showLoginFailed(code, text); },
//               [] { askForNewCredentials(); });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/KoxClientReceiveMessageDelegate.h"
#include "OvraClientLib/Src/KoxConnectionStatusChangeDelegate.h"
#include "OvraClientLib/Src/KoxLibTotalUnreadCountChangedDelegate.h"
#include "platform/foundation/ObserverToken.h"

namespace ovra {

class KoxContactDetail;
class KoxInitOption;
class KoxMessageSendOption;
class KoxReceiveMessageDelegate;
class KoxTotalUnreadCountChangedDelegate;
class OvraConnectOption;
class OvraDisConnectOption;
class OvraInitOption;
class OvraSessionInfoModel;

// Object: Json {"connectStatus": bool} or, on kick-out, {"connectStatus": false, "kickOut": true}.
inline constexpr std::string_view kKoxUpdateConnectStatusNotification =
    "kKoxUpdateConnectStatusNotification";
// Object: the accepted OvraMessage.
inline constexpr std::string_view kKoxMessageReceivedNotification =
    "kKoxMessageReceivedNotification";
inline constexpr std::string_view kKoxMessageRecalledNotification =
    "kKoxMessageRecalledNotification";
// Object: the sent OvraMessage; user info {"sendSuccess": bool}.
inline constexpr std::string_view kKoxMessageUpdateChatUINotification =
    "kKoxMessageUpdateChatUINotification";
// Object: Json {"lastMessage": text, "unReadCount": number}.
inline constexpr std::string_view KOvraClientLibLastMessageReceivedNotification =
    "KOvraClientLibLastMessageReceivedNotification";
// Posted by the chat screen when it goes away; resets the unread count.
inline constexpr std::string_view kKoxMessageClearUnReadCountNotification =
    "kKoxMessageClearUnReadCountNotification";

class OvraClientKit : public KoxConnectionStatusChangeDelegate,
                      public KoxClientReceiveMessageDelegate,
                      public KoxLibTotalUnreadCountChangedDelegate {
 public:
  using SuccessBlock = std::function<void()>;
  using ErrorBlock = std::function<void(std::int64_t code, const std::string& text)>;
  using ProgressBlock = std::function<void(float progress)>;
  using SendSuccessBlock = std::function<void(std::shared_ptr<OvraMessage>)>;
  using SendErrorBlock =
      std::function<void(std::shared_ptr<OvraMessage>, std::int64_t code, const std::string&)>;
  using ProfileLookup = std::function<void(
      const std::string& userId, std::function<void(std::shared_ptr<KoxContactDetail>)> success,
      ErrorBlock error)>;

  static constexpr std::string_view kDefaultSDKVersion = "1.5.8";
  static constexpr std::string_view kServerUrlKey = "kKox_Last_ServerUrl_Save";

  static OvraClientKit& sharedOvraKit();
  // Short version and build of OvraClient.bundle as "x.y"; see the source for blanks.
  static std::string getSDKVersion();

  // --- Start --------------------------------------------------------------------------------
  void initSDK(const OvraInitOption& option);
  void initWithOption(const KoxInitOption& option);
  void connect(const OvraConnectOption& option, SuccessBlock success, ErrorBlock error,
               SuccessBlock tokenIncorrect);
  void disconnect(const std::optional<OvraDisConnectOption>& option, SuccessBlock success,
                  ErrorBlock error);
  void setDeviceTokenData(const std::string& data);

  // --- Host delegates (weak) ----------------------------------------------------------------
  void setOvraKitConnectionChangeDelegate(std::weak_ptr<KoxConnectionStatusChangeDelegate> d);
  void setKoxKitMessageRecvDelegate(std::weak_ptr<KoxReceiveMessageDelegate> d);
  void setKoxTotalUnreadCountChangedDelegate(std::weak_ptr<KoxTotalUnreadCountChangedDelegate> d);

  // --- Pass-through -------------------------------------------------------------------------
  void getUnreadMessage(
      std::function<void(const std::string& lastMessage, std::int64_t count)> success,
      std::function<void(const std::string& text)> error);
  // nullptr when the saved session text does not parse.
  std::shared_ptr<OvraSessionInfoModel> getCurrentSessionInfo() const;
  void sendMessage(const KoxMessageSendOption& option, ProgressBlock progress,
                   SendSuccessBlock success, SendErrorBlock error);
  std::string genFileUrlWithFileId(const std::string& fileId);
  std::int64_t totalUnreadCount() const;

  // --- State --------------------------------------------------------------------------------
  bool disableMessageNotificaiton = false;
  bool disableMessageAlertSound = false;
  bool mqttConnected() const { return mqttConnected_; }
  std::int64_t unReadCount = 0;
  const std::shared_ptr<OvraMessage>& lastMessage() const { return lastMessage_; }
  std::string curAppId;
  std::string curUserId;
  std::string curAccessToken;

  // --- The messaging client's callbacks -----------------------------------------------------
  void onConnecting() override;
  void onConnected() override;
  void onDataSyncing() override;
  void onDataSynced() override;
  void onDisConnected() override;
  void onReConnecting(std::int32_t retryCount, std::int32_t interval) override;
  void onReConnected() override;
  void onKickOut() override;
  void onReceived(std::shared_ptr<OvraMessage> message, std::int32_t left) override;
  void onReceivedWithMessageType(std::shared_ptr<OvraMessage> message,
                                 std::int32_t messageType) override;
  void onMessageRecalled(std::shared_ptr<OvraMessage> message) override;
  // The library's total-unread callback: forwarded to the host's delegate.
  void onChanged(std::int64_t count) override;

  // The preview of a typed receive; counts codes 1-5, 7 and 10.
  std::string lastMessageString(const std::shared_ptr<OvraMessage>& message,
                                std::int32_t messageType);
  // The banner of one message (after the sender's profile). None while the chat screen is in
  // front of the active app, or was when the message arrived (seenInChat): the screen showed
  // it, or handed it to the screen it opened for it (the leave-a-message form).
  void addNotificationWithMessage(const std::shared_ptr<OvraMessage>& message,
                                  bool seenInChat = false);

  // Tests: the sender profile lookup (default: the messaging client's).
  void setProfileLookupForTesting(ProfileLookup lookup);
  // Tests: fresh state, delegates dropped, the facade again the (new) client's receiver.
  void resetForTesting();

  ~OvraClientKit() override;

 private:
  OvraClientKit();
  static std::shared_ptr<OvraClientKit>& instance();
  void attachToClient();
  void clearUnReadCount();
  void postConnectStatus(bool connected, bool kickOut = false);
  template <class Call>
  void tellHost(Call&& call);
  static bool isUnSupportSessionType(const OvraMessage& message);
  static bool accepted(const OvraMessage& message);
  static bool getStateActive();
  static bool chatScreenInFront();
  static void cleanFolder(const std::string& folder);

  bool mqttConnected_ = false;
  std::shared_ptr<OvraMessage> lastMessage_;
  std::shared_ptr<KoxInitOption> initOption_;
  std::shared_ptr<OvraInitOption> initOSOption_;
  std::shared_ptr<OvraConnectOption> connectOSOption_;
  std::weak_ptr<KoxConnectionStatusChangeDelegate> connKitStatusDelagate_;
  std::weak_ptr<KoxReceiveMessageDelegate> reckitMessageDelegate_;
  std::weak_ptr<KoxTotalUnreadCountChangedDelegate> totalUnreadChangedDelegate_;
  ProfileLookup profileLookup_;
  platform::ObserverToken clearObserver_;
};

}  // namespace ovra
