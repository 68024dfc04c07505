// The messaging client: one process-wide object that logs a user in over REST, picks the
// publish topic on the hash ring, keeps the MQTT session (ping, states, logout), decodes what
// the broker delivers and sends and acknowledges messages. Owned by sharedKoxClient(); the
// customer-service layer and the kit facade drive it. Main queue only.
//
//   auto& client = KoxClient::sharedKoxClient();
//   client.initWithOption(KoxInitOption(false, apiUrl, false));
//   client.setKoxConnectionStatusChangeDelegate(facade);
//   client.connect(KoxConnectOption(appId, userId, token), onOk, onError, {});
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientLib/Src/Contact/KoxContactDetail.h"
#include "OvraClientLib/Src/Init/KoxConnectOption.h"
#include "OvraClientLib/Src/Init/KoxInitOption.h"
#include "OvraClientLib/Src/Init/OvraDisConnectOption.h"
#include "OvraClientLib/Src/KoxClientBlocks.h"
#include "OvraClientLib/Src/KoxClientReceiveMessageDelegate.h"
#include "OvraClientLib/Src/KoxConnectionStatusChangeDelegate.h"
#include "OvraClientLib/Src/KoxLibTotalUnreadCountChangedDelegate.h"
#include "OvraClientLib/Src/KoxMediaSender.h"
#include "OvraClientLib/Src/KoxPendingSends.h"
#include "OvraClientLib/Src/KoxPushDeviceToken.h"
#include "OvraClientLib/Src/MQTT/JuxMQTTSessionManager.h"
#include "OvraClientLib/Src/MQTT/MQTTSessionManagerDelegate.h"
#include "OvraClientLib/Src/Message/KoxATMessageReadOption.h"
#include "OvraClientLib/Src/Message/KoxImageMessage.h"
#include "OvraClientLib/Src/Message/KoxMessageRevokeOption.h"
#include "OvraClientLib/Src/Message/KoxMessageSendOption.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/net/MqttTransport.h"

namespace ovra {

// Posted with the acknowledged envelope (status 2) as the object.
inline constexpr const char* KoxMessageUpdateChatUIFromLibNotification =
    "KoxMessageUpdateChatUIFromLibNotification";
// Posted without object once every "[SYNC DATA]" page arrived.
inline constexpr const char* kKoxIOnDataSynced = "kKoxIOnDataSynced";

class KoxDownstream;

class KoxClient : public MQTTSessionManagerDelegate,
                  public std::enable_shared_from_this<KoxClient> {
 public:
  // Deployment settings (environment or HostConfig).
  static constexpr const char* kMqttPortSetting = "OVRA_MQTT_PORT";
  static constexpr const char* kCaFileSetting = "OVRA_CA_FILE";
  static constexpr const char* kLogReportSuffixSetting = "OVRA_LOG_REPORT_SUFFIX";
  static constexpr std::uint32_t kDefaultMqttPort = 8883;

  // One send waiting for its "[MESSAGE ACK]".
  using PendingSend = KoxPendingSends::PendingSend;
  // A send whose acknowledgement has not come this long after it was last published is
  // published again (the service keys on its UUID); one without it this long after its first
  // publish fails with 4004, whatever the connection did meanwhile.
  static constexpr platform::Duration kAckRepeatAfter = std::chrono::seconds(30);
  static constexpr platform::Duration kAckGiveUpAfter = std::chrono::seconds(60);

  static KoxClient& sharedKoxClient();
  // Replaces the shared instance with a fresh one whose sessions use factory (empty: the
  // mosquitto transport).
  static void resetForTesting(platform::MqttTransportFactory factory = {});
  // Blocks until media commits handed to the upload queue have been posted to the main queue.
  [[nodiscard]] bool waitForUploadsForTesting(platform::Duration timeout);

  // Scales a picture to width x height and encodes it as JPEG (quality 0.1); nullopt when it
  // cannot. The library has no drawing stack: the kit installs one. Without it media sends
  // carry no thumbnail (GIFs still use their own bytes). Called on a worker thread.
  using ThumbnailEncoder = KoxMediaSender::ThumbnailEncoder;
  void setThumbnailEncoder(ThumbnailEncoder encoder);

  struct PassKey {};
  KoxClient(PassKey, platform::MqttTransportFactory factory);
  ~KoxClient() override;
  KoxClient(const KoxClient&) = delete;
  KoxClient& operator=(const KoxClient&) = delete;

  // --- Start-up and login ----------------------------------------------------------------
  void initWithOption(const KoxInitOption& option);
  void connect(const KoxConnectOption& option, KoxSuccessBlock success, KoxErrorBlock error,
               KoxTokenIncorrectBlock tokenIncorrect);
  void disconnect(const std::optional<OvraDisConnectOption>& option, KoxSuccessBlock success,
                  KoxErrorBlock error);
  // Server-side logout only (the outcome goes to debug lines); the session stays.
  void userLogout(bool isReceivePush);

  void setKoxConnectionStatusChangeDelegate(std::weak_ptr<KoxConnectionStatusChangeDelegate> d);
  void setKoxReceiveMessageDelegate(std::weak_ptr<KoxClientReceiveMessageDelegate> d);
  void setKoxLibTotalUnreadCountChangedDelegate(
      std::weak_ptr<KoxLibTotalUnreadCountChangedDelegate> d);

  // --- Push token -----------------------------------------------------------------------
  // Keeps the token (raw bytes); uploads it at once when connect was called.
  void setDeviceTokenData(const std::string& data);
  void uploadDeviceToken(const std::string& appId, const std::string& userId,
                         const std::string& accessToken, KoxSuccessBlock success,
                         KoxErrorBlock error);
  const std::shared_ptr<KoxPushDeviceToken>& pushToken() const { return pushToken_; }

  // --- Broker ----------------------------------------------------------------------------
  void InnerConnect(const std::string& host, const std::string& userName,
                    const std::string& passWord, const std::string& clientId,
                    const std::string& pushTopic, const std::vector<std::string>& subTopics);
  // "[PING]" on the live session; nothing while not connected (the connect pings itself).
  void sendMQTTMessagePing();
  void syncRequestSessionUnreadCount();
  void sessionReportWithTargetId(const std::string& targetId, bool addOrRemove);
  void sendMQTTMessageAck(const std::string& first, const std::string& hadRecv,
                          const std::string& clientMsgId, const std::string& msgId);

  // --- Messages --------------------------------------------------------------------------
  void sendMessage(const KoxMessageSendOption& option, KoxProgressBlock progress,
                   KoxSendSuccessBlock success, KoxSendErrorBlock error);
  void setSendPushExtra(std::int64_t kind);
  // The downstream decoder: control strings in place, messages to the receive delegate.
  void handleMessage(const std::string& data, const std::string& topic, bool retained) override;

  static bool recvMessageCheck(const platform::Json* dictionary);
  static bool isUnSupportMessageState(std::int64_t status);
  static std::shared_ptr<OvraMessage> createUnSupportMsg(const platform::Json& message);

  // Publishes "[REVOKE]" and waits for the message's ack like a send (4010 without msgId).
  void revokeMessage(const KoxMessageRevokeOption& option, KoxProgressBlock progress,
                     KoxSendSuccessBlock success, KoxSendErrorBlock error);
  void getUserInfo(const std::string& contactUserId,
                   std::function<void(std::shared_ptr<KoxContactDetail>)> success,
                   KoxErrorBlock error);

  // --- Small operations ------------------------------------------------------------------
  // Signed download URL of a file id; "" for a blank id.
  std::string genFileUrlWithFileId(const std::string& fileId);
  // The URL's "fileId" item signed afresh; "" when the URL has no non-blank one.
  std::string updateWithFileUrl(const std::string& url);
  // "[AT ACK]" for a group mention; an option that does not qualify publishes "".
  void sendATMessageRead(const KoxATMessageReadOption& option);
  static bool isGroupId(const std::optional<std::string>& targetId);
  // Diagnostic report; content must be free of credentials.
  void logReport(const std::string& title, const std::string& content);

  // --- MQTTSessionManagerDelegate --------------------------------------------------------
  void sessionManagerDidChangeState(JuxMQTTSessionManager& sessionManager,
                                    JuxMQTTSessionManagerState newState) override;
  void sessionManagerDidReconnecting(JuxMQTTSessionManager& sessionManager, std::int32_t retryCount,
                                     std::int32_t interval) override;
  void sessionManagerDidSubscribe(JuxMQTTSessionManager& sessionManager) override;

  // --- State -----------------------------------------------------------------------------
  const std::optional<KoxInitOption>& initOption() const { return initOption_; }
  const std::optional<KoxConnectOption>& connectOption() const { return connectOption_; }
  const std::string& userId() const { return userId_; }
  const std::string& publishTopic() const { return publishTopic_; }
  const std::string& sendPushSource() const { return sendPushSource_; }
  bool bConnected() const { return bConnected_; }
  std::int32_t mReconnectTimes() const { return mReconnectTimes_; }
  const std::vector<PendingSend>& mutableSendingDictionary() const { return pending_.entries(); }
  JuxMQTTSessionManager& mqttManager() { return *mqttManager_; }
  // Held weakly and never called by the client: the facade's own delegate forwards counts.
  const std::weak_ptr<KoxLibTotalUnreadCountChangedDelegate>& totalUnreadChangedDelegate() const {
    return totalUnreadChangedDelegate_;
  }
  bool pingTimerActive() const { return mqttPingTimer_.isActive(); }

  std::int64_t totalUnreadCount() const { return totalUnreadCount_; }
  void setTotalUnreadCount(std::int64_t count) { totalUnreadCount_ = count; }
  bool isApiVersion2() const { return isApiVersion2_; }
  void setIsApiVersion2(bool on) { isApiVersion2_ = on; }
  std::int64_t syncDataCount() const { return syncDataCount_; }
  void setSyncDataCount(std::int64_t count) { syncDataCount_ = count; }
  // The media size limit in the send check's unit: bytes / 1000 / 1024.
  double fileSize() const { return fileSize_; }
  void setFileSize(double limit) { fileSize_ = limit; }
  // A limit in bytes in fileSize's unit.
  static double fileSizeForBytes(std::int64_t bytes) {
    return static_cast<double>(bytes) / kFileSizeUnitBytes;
  }
  static constexpr double kFileSizeUnitBytes = 1000.0 * 1024.0;
  std::int64_t againGetOssTokenCount() const { return againGetOssTokenCount_; }
  void setAgainGetOssTokenCount(std::int64_t count) { againGetOssTokenCount_ = count; }

 private:
  using AttemptError = std::function<void(std::int64_t code, const std::string& message)>;

  void tryConnect(std::uint64_t generation, KoxSuccessBlock success, AttemptError error);
  void handleLoginReply(std::uint64_t generation, const platform::Json& reply,
                        const KoxSuccessBlock& success, const AttemptError& error);
  void startMqttFromLogin(const platform::Json& data);
  void publish(const std::string& text, int qos);
  // Publishes the pending sends last published at or before lastPublishedBy again (all of
  // them after a reconnection, once subscribed again).
  void republishPending(platform::TimePoint lastPublishedBy = platform::TimePoint::max());
  // Arms the timer for the pending list's next repeat or give-up.
  void watchAcks();
  // A send still without its acknowledgement repeatAfter after it was last published goes
  // again; one without it giveUpAfter after its first publish fails with 4004.
  void ackWaitOver();
  void publishSyncRequest();
  std::string deviceId() const;

  // The session can carry a publish now.
  bool sessionLive();

  // The downstream decoder and the media pipeline work on the client's session state.
  friend class KoxDownstream;
  friend class KoxMediaSender;

  template <typename Call>
  void tellConnect(Call&& call) {
    if (auto receiver = connectDelegate_.lock()) call(*receiver);
  }

  std::optional<KoxInitOption> initOption_;
  std::optional<KoxConnectOption> connectOption_;
  std::shared_ptr<KoxPushDeviceToken> pushToken_;
  std::string userId_;
  std::shared_ptr<JuxMQTTSessionManager> mqttManager_;
  platform::Timer mqttPingTimer_;
  std::string publishTopic_;
  std::string sendPushSource_;
  bool bConnected_ = false;
  // Set by a (re)connection, carried out once its subscriptions stand.
  bool syncWhenSubscribed_ = false;
  bool republishWhenSubscribed_ = false;
  std::int32_t mReconnectTimes_ = 3;
  KoxPendingSends pending_;
  // Due at the pending list's next repeat or give-up.
  platform::Timer ackTimer_;
  std::weak_ptr<KoxClientReceiveMessageDelegate> recvMsgDelagate_;
  std::weak_ptr<KoxConnectionStatusChangeDelegate> connectDelegate_;
  std::weak_ptr<KoxLibTotalUnreadCountChangedDelegate> totalUnreadChangedDelegate_;
  std::int64_t totalUnreadCount_ = 0;
  bool isApiVersion2_ = false;
  std::int64_t syncDataCount_ = 0;
  // A sane default until the customer-service start-up sets it.
  double fileSize_ = 50.0;
  std::int64_t againGetOssTokenCount_ = 0;
  std::unique_ptr<KoxDownstream> downstream_;
  std::unique_ptr<KoxMediaSender> media_;
  // Each connect call gets a number; callbacks of older attempt chains do nothing.
  std::uint64_t connectGeneration_ = 0;
};

}  // namespace ovra
