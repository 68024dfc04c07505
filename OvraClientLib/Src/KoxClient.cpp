#include "OvraClientLib/Src/KoxClient.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxRequestConfig.h"
#include "OvraClientLib/Common/NetWork/Request/KoxUploadFileInfoRequest.h"
#include "OvraClientLib/Common/NetWork/Request/UploadDeviceTokenRequest.h"
#include "OvraClientLib/Common/NetWork/Request/UserLoginRequest.h"
#include "OvraClientLib/Common/NetWork/Request/UserLogoutRequest.h"
#include "OvraClientLib/Common/NetWork/Request/getUserInfoRequest.h"
#include "OvraClientLib/Common/NetWork/Request/logReportRequest.h"
#include "OvraClientLib/Common/Utils/ConsistentHash/conhash.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlineMessageDecoder.h"
#include "OvraClientLib/Src/KoxHDeviceIdentifier.h"
#include "OvraClientLib/Src/Message/KoxCustomizeMessage.h"
#include "OvraClientLib/Src/Message/KoxFileMessage.h"
#include "OvraClientLib/Src/Message/KoxImageMessage.h"
#include "OvraClientLib/Src/Message/KoxLbsMessage.h"
#include "OvraClientLib/Src/Message/KoxNotifyMessage.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "OvraClientLib/Src/Message/KoxVideoMessage.h"
#include "OvraClientLib/Src/Message/KoxVoiceMessage.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/net/Http.h"

namespace ovra {

namespace {

using platform::Json;

constexpr const char* kServerUrlKey = "kKox_Last_ServerUrl_Save";
constexpr const char* kUdidFailed = "获取设备UDID失败";
constexpr int kLoginAttempts = 3;
constexpr std::uint32_t kVirtualNodes = 16;
constexpr std::size_t kPendingReserve = 3;

// What every signed messaging call carries: appId, userId, timestamp (seconds), nonce and
// the signature over them and the access token.
platform::HttpParams signedParams(const std::string& appId, const std::string& userId,
                                  const std::string& accessToken) {
  const std::string nonce = KoxLibUtils::RandomString();
  const std::string timestamp = KoxLibUtils::getNowTimestampWithSec();
  return {
      {"appId", appId},
      {"userId", userId},
      {"timestamp", timestamp},
      {"nonce", nonce},
      {"signature", KoxLibUtils::requestSignature(appId, userId, timestamp, nonce, accessToken)}};
}

// The signed members merged into a request body of the call's own members.
Json signedBody(const std::string& appId, const std::string& userId, const std::string& accessToken,
                Json members) {
  for (auto& [key, value] : signedParams(appId, userId, accessToken)) members[key] = value;
  return members;
}

std::shared_ptr<KoxClient>& sharedSlot() {
  static std::shared_ptr<KoxClient> client;
  return client;
}

std::vector<std::string> splitFields(const std::string& text) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  while (true) {
    auto bar = text.find('|', start);
    if (bar == std::string::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
}

std::string textMember(const Json& object, std::string_view key) {
  const Json* value = platform::jsonMember(object, key);
  if (!value || value->is_null()) return {};
  return platform::loose::textOf(*value);
}

std::string jsonText(const Json& value) {
  return KoxLibUtils::DataTOjsonString(value).value_or("");
}

// The content of a login or logout report: result and description only.
std::string resultReport(const Json& reply) {
  Json report = Json::object();
  if (const Json* result = platform::jsonMember(reply, "result")) report["result"] = *result;
  report["description"] = textMember(reply, "description");
  return platform::dumpJson(report);
}

std::string descriptionReport(std::string_view description) {
  return platform::dumpJson(Json{{"description", std::string(description)}});
}

// receiverId, or groupId for a message that carries none.
std::string receiverOf(const Json& message) {
  return textMember(message, message.contains("receiverId") ? "receiverId" : "groupId");
}

// The origin field of "[MESSAGE]": only messages from a user (1) or a visitor (3) go out.
std::string messageOrigin(const OvraMessage& message) {
  return message.msg_from == 3 ? "3" : message.msg_from == 1 ? "1" : "";
}

// The record every "[MESSAGE]" publish carries, before its receiver is added.
Json messageRecord(const std::string& appId, const std::string& senderId,
                   const OvraMessage& message, const std::string& kind, const Json& content,
                   const Json& push) {
  return {
      {"appId", appId},
      {"senderId", senderId},
      {"content", jsonText(content)},
      {"type", kind},
      {"msgFrom", message.msg_from},
      {"messageUUID", message.messageUUID},
      {"pushPayload", jsonText(push)},
  };
}

std::string messagePayload(const std::string& origin, const Json& record) {
  return "[MESSAGE]|" + origin + "|" + jsonText(Json{{"message", record}});
}

bool replySucceeded(const Json& reply) {
  const Json* result = platform::jsonMember(reply, "result");
  return result && result->is_number() && platform::loose::integerOf(*result) == 0;
}

}  // namespace

KoxClient& KoxClient::sharedKoxClient() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<KoxClient>(PassKey{}, platform::MqttTransportFactory{});
  return *slot;
}

void KoxClient::resetForTesting(platform::MqttTransportFactory factory) {
  sharedSlot() = std::make_shared<KoxClient>(PassKey{}, std::move(factory));
}

KoxClient::KoxClient(PassKey, platform::MqttTransportFactory factory) {
  if (!factory) factory = platform::makeMosquittoTransport;
  mqttManager_ = JuxMQTTSessionManager::create(std::move(factory));
  pending_.reserve(kPendingReserve);
  KoxLibUtils::setDeviceIdentifierSource([] { return KoxHDeviceIdentifier::deviceIdentifier(); });
}

KoxClient::~KoxClient() { mqttPingTimer_.cancel(); }

// --- Start-up and login ------------------------------------------------------------------

void KoxClient::initWithOption(const KoxInitOption& option) {
  (void)platform::UserDefaults::standard().setString(kServerUrlKey, option.apiUrl);
  initOption_ = option;
  isApiVersion2_ = option.isApiVersion2;
  std::weak_ptr<KoxClient> weak = weak_from_this();
  KoxRequestConfig::shared().setApiVersion2Source([weak] {
    auto self = weak.lock();
    return self && self->isApiVersion2();
  });
  KoxLibUtils::setLogEnable(option.debug);
}

void KoxClient::setKoxConnectionStatusChangeDelegate(
    std::weak_ptr<KoxConnectionStatusChangeDelegate> d) {
  connectDelegate_ = std::move(d);
}
void KoxClient::setKoxReceiveMessageDelegate(std::weak_ptr<KoxClientReceiveMessageDelegate> d) {
  recvMsgDelagate_ = std::move(d);
}
void KoxClient::setKoxLibTotalUnreadCountChangedDelegate(
    std::weak_ptr<KoxLibTotalUnreadCountChangedDelegate> d) {
  totalUnreadChangedDelegate_ = std::move(d);
}

std::string KoxClient::deviceId() const { return KoxLibUtils::getDeviceUDID(); }

void KoxClient::connect(const KoxConnectOption& option, KoxSuccessBlock success,
                        KoxErrorBlock error, KoxTokenIncorrectBlock /*tokenIncorrect*/) {
  connectOption_ = option;
  KoxRequestConfig::shared().setBaseUrl(initOption_ ? initOption_->apiUrl : std::string());
  mReconnectTimes_ = kLoginAttempts;
  const std::uint64_t generation = ++connectGeneration_;
  if (KoxLibUtils::isBlankString(KoxLibUtils::getFirstDeviceUDID())) {
    if (error) error(4016, kUdidFailed);
    return;
  }
  // Attempts 1 and 2 fail silently into the next one; only the third reaches the caller.
  std::weak_ptr<KoxClient> weak = weak_from_this();
  // The chain holds itself only weakly; the request in flight keeps the next step alive.
  auto attempt = std::make_shared<std::function<void(int)>>();
  std::weak_ptr<std::function<void(int)>> weakAttempt = attempt;
  *attempt = [weak, generation, success, error, weakAttempt](int number) {
    auto self = weak.lock();
    auto chain = weakAttempt.lock();
    if (!self || !chain) return;
    AttemptError next = [weak, generation, error, chain, number](std::int64_t code,
                                                                 const std::string& message) {
      auto client = weak.lock();
      if (!client || client->connectGeneration_ != generation) return;
      if (number >= kLoginAttempts) {
        if (error) error(code, message);
        return;
      }
      (*chain)(number + 1);
    };
    self->tryConnect(generation, success, std::move(next));
  };
  (*attempt)(1);
}

void KoxClient::tryConnect(std::uint64_t generation, KoxSuccessBlock success, AttemptError error) {
  --mReconnectTimes_;
  if (KoxLibUtils::isBlankString(KoxLibUtils::getFirstDeviceUDID())) {
    error(4016, kUdidFailed);
    return;
  }
  const KoxConnectOption& option = *connectOption_;
  Json body = signedBody(
      option.appId, option.userId, option.accessToken,
      {
          {"deviceId", deviceId()},
          {"sdkVersion", KoxLibUtils::getSDKVersion()},
          {"osVersion", KoxLibUtils::getOSVersion()},
          {"vendor", KoxLibUtils::getDeviceVendor()},
          {"model", KoxLibUtils::getPhoneModel()},
          {"kickout", option.kickout ? "true" : "false"},
          {"userType", std::to_string(option.userType)},
          {"status", option.status},
          {"deviceToken", pushToken_ ? pushToken_->getDeviceTokenWithNSString() : std::string()},
          {"bundleId", platform::HostConfig::bundleId()},
      });
  logReport("调用连接方法", descriptionReport("调用连接方法"));
  KOX_DEBUG("request Url:", KoxRequestConfig::shared().baseUrl(), "/user/login attempts left ",
            mReconnectTimes_);

  auto request = std::make_shared<UserLoginRequest>(std::move(body));
  std::weak_ptr<KoxClient> weak = weak_from_this();
  request->startWithCompletionBlockWithSuccess(
      [weak, generation, success, error](const KoxBaseRequest& done) {
        auto self = weak.lock();
        if (!self || self->connectGeneration_ != generation) return;
        self->handleLoginReply(generation, done.responseJSONObject(), success, error);
      },
      [weak, generation, error](const KoxBaseRequest& done) {
        auto self = weak.lock();
        if (!self || self->connectGeneration_ != generation) return;
        KOX_DEBUG("请求连接失败 : ", done.errorDescription(),
                  " 剩余连接次数:", self->mReconnectTimes_);
        self->logReport("调用连接方法失败", descriptionReport("接口请求失败"));
        error(4003, done.errorDescription());
      });
}

void KoxClient::handleLoginReply(std::uint64_t /*generation*/, const Json& reply,
                                 const KoxSuccessBlock& success, const AttemptError& error) {
  if (!replySucceeded(reply)) {
    logReport("调用连接方法失败", resultReport(reply));
    const std::string description = textMember(reply, "description");
    KOX_DEBUG("请求连接服务器返回失败 : ", description, " 剩余连接次数:", mReconnectTimes_);
    error(4003, description);
    return;
  }
  logReport("调用连接方法成功", resultReport(reply));
  userId_ = connectOption_->userId;
  if (const Json* data = platform::jsonObject(reply, "data")) startMqttFromLogin(*data);
  if (!pushToken_ || pushToken_->getUploadedDeviceToken()) {
    bConnected_ = true;
    if (success) success();
    return;
  }
  std::weak_ptr<KoxClient> weak = weak_from_this();
  const KoxConnectOption& option = *connectOption_;
  uploadDeviceToken(
      option.appId, option.userId, option.accessToken,
      [weak, success] {
        auto self = weak.lock();
        if (!self) return;
        KOX_DEBUG("deviceToken 设备更新成功");
        self->bConnected_ = true;
        if (success) success();
      },
      [weak, error](std::int64_t, const std::string& message) {
        auto self = weak.lock();
        if (!self) return;
        KOX_DEBUG("deviceToken上报失败 : ", message, " 剩余连接次数:", self->mReconnectTimes_);
        error(4003, message);
      });
}

void KoxClient::userLogout(bool isReceivePush) {
  if (!bConnected_ || !connectOption_) {
    KOX_DEBUG("未连接服务器");
    return;
  }
  const KoxConnectOption& connect = *connectOption_;
  Json body =
      signedBody(connect.appId, userId_, connect.accessToken,
                 {{"isReceivePush", isReceivePush ? "true" : "false"}, {"deviceId", deviceId()}});
  auto request = std::make_shared<UserLogoutRequest>(std::move(body));
  request->startWithCompletionBlockWithSuccess(
      [](const KoxBaseRequest& done) {
        KOX_DEBUG("userLogout result ", textMember(done.responseJSONObject(), "result"));
      },
      [](const KoxBaseRequest& done) { KOX_DEBUG("userLogout failed ", done.errorDescription()); });
}

void KoxClient::setDeviceTokenData(const std::string& data) {
  pushToken_ = std::make_shared<KoxPushDeviceToken>(data);
  if (!connectOption_) {
    KOX_DEBUG("未链接服务器");
    return;
  }
  uploadDeviceToken(
      connectOption_->appId, connectOption_->userId, connectOption_->accessToken,
      [] { KOX_DEBUG("上传deviceToken成功"); },
      [](std::int64_t code, const std::string& message) {
        KOX_DEBUG("上传deviceToken失败 ", code, " ", message);
      });
}

void KoxClient::uploadDeviceToken(const std::string& appId, const std::string& userId,
                                  const std::string& accessToken, KoxSuccessBlock success,
                                  KoxErrorBlock error) {
  Json body = signedBody(
      appId, userId, accessToken,
      {
          {"deviceId", deviceId()},
          {"sdkVersion", KoxLibUtils::getSDKVersion()},
          {"osVerison", KoxLibUtils::getOSVersion()},
          {"vendor", KoxLibUtils::getDeviceVendor()},
          {"model", KoxLibUtils::getPhoneModel()},
          {"bundleId", platform::HostConfig::bundleId()},
          {"deviceToken", pushToken_ ? pushToken_->getDeviceTokenWithNSString() : std::string()},
      });
  KOX_DEBUG("request Url:", KoxRequestConfig::shared().baseUrl(), "/device/update");
  auto request = std::make_shared<UploadDeviceTokenRequest>(std::move(body));
  request->startWithCompletionBlockWithSuccess(
      [success, error](const KoxBaseRequest& done) {
        if (replySucceeded(done.responseJSONObject())) {
          if (success) success();
          return;
        }
        if (error) error(-1, textMember(done.responseJSONObject(), "description"));
      },
      [error](const KoxBaseRequest& done) {
        KOX_DEBUG("device token upload failed ", done.errorDescription());
        if (error) error(-1, done.errorDescription());
      });
}

void KoxClient::startMqttFromLogin(const Json& data) {
  const Json* pubTopics = platform::jsonArray(data, "pubTopics");
  const Json* subTopics = platform::jsonArray(data, "subTopics");
  const Json* mqtt = platform::jsonObject(data, "mqtt");
  if (!pubTopics || !subTopics || !mqtt) return;
  auto username = platform::jsonString(*mqtt, "username");
  auto password = platform::jsonString(*mqtt, "password");
  auto host = platform::jsonString(*mqtt, "clientEndPoint");
  auto clientId = platform::jsonString(*mqtt, "clientId");
  if (!username || !password || !host || !clientId) return;

  std::vector<std::string> topics;
  for (const auto& topic : *pubTopics) {
    if (topic.is_string()) topics.push_back(topic.get<std::string>());
  }
  std::vector<ring_node> nodes(topics.size());
  auto ring = conhash_init(nullptr);
  for (std::size_t i = 0; i < topics.size(); ++i) {
    conhash_set_node(&nodes[i], topics[i], kVirtualNodes);
    conhash_add_node(ring.get(), &nodes[i]);
  }
  const ring_node* chosen = conhash_lookup(ring.get(), userId_.c_str());
  std::optional<std::string> topic;
  if (chosen) topic = chosen->identifier;
  conhash_fini(std::move(ring));
  if (!topic) return;
  KOX_DEBUG("使用的gateway = [", *topic, "]");
  publishTopic_ = *topic;

  std::vector<std::string> subscribe;
  for (const auto& entry : *subTopics) {
    if (entry.is_string()) subscribe.push_back(entry.get<std::string>());
  }
  InnerConnect(*host, *username, *password, *clientId, publishTopic_, subscribe);
}

// --- Broker --------------------------------------------------------------------------------

void KoxClient::InnerConnect(const std::string& host, const std::string& userName,
                             const std::string& passWord, const std::string& clientId,
                             const std::string& pushTopic,
                             const std::vector<std::string>& subTopics) {
  mqttManager_->setDelegate(weak_from_this());
  JuxMQTTSessionManager::Subscriptions wanted;
  for (const auto& topic : subTopics) wanted[topic] = 2;
  KOX_DEBUG("subTopic count = ", wanted.size());
  mqttManager_->setSubscriptions(std::move(wanted));
  KOX_DEBUG("pushTopic = ", pushTopic);

  mqttPingTimer_.cancel();
  std::weak_ptr<KoxClient> weak = weak_from_this();
  mqttPingTimer_ = platform::MainQueue::current().every(std::chrono::seconds(60), [weak] {
    if (auto self = weak.lock()) self->sendMQTTMessagePing();
  });

  JuxMQTTConnectParameters parameters;
  parameters.host = host;
  parameters.port = static_cast<std::uint32_t>(
      platform::HostConfig::intSetting(kMqttPortSetting, kDefaultMqttPort));
  parameters.tls = true;
  parameters.keepalive = 60;
  parameters.clean = true;
  parameters.auth = true;
  parameters.user = userName;
  parameters.pass = passWord;
  parameters.will = true;
  parameters.willTopic = pushTopic;
  parameters.willMsg = "Hello";
  parameters.willQos = 2;
  parameters.willRetainFlag = false;
  parameters.clientId = clientId;
  parameters.caFile = platform::HostConfig::setting(kCaFileSetting);
  parameters.protocolLevel = 4;
  KOX_DEBUG("链接MQTT服务器:", host, ":", parameters.port, " user ", userName, " clientId ",
            clientId);
  logReport("调用MQTT连接", descriptionReport("调用MQTT连接"));

  mqttManager_->connectTo(parameters, [weak](const std::optional<JuxMQTTError>& error) {
    auto self = weak.lock();
    if (!self) return;
    if (error && error->code != 0) {
      KOX_DEBUG("连接Mqtt服务器失败:", error->code, " ", error->description);
      self->logReport("调用MQTT连接失败", descriptionReport("接口请求失败"));
      return;
    }
    self->sendMQTTMessagePing();
    KOX_DEBUG("连接Mqtt服务器成功");
    self->logReport("调用MQTT连接成功", descriptionReport("连接成功"));
  });
}

void KoxClient::publish(const std::string& text, int qos) {
  mqttManager_->sendData(text, publishTopic_, qos, false);
}

// Sends whose acknowledgement went down with the old connection (held by the broker, or
// answered before this client was subscribed again) are published again once the new
// subscriptions stand, so their answers are routed here; the service keys on the message
// UUID, and the first acknowledgement settles the send.
void KoxClient::republishPending() {
  for (const PendingSend& entry : pending_) {
    if (!entry.payload.empty()) mqttManager_->sendData(entry.payload, publishTopic_, 2, false);
  }
}

void KoxClient::sendMQTTMessagePing() {
  const std::string appId = connectOption_ ? connectOption_->appId : std::string();
  const std::string ping = "[PING]|" + appId + "|" + userId_ + "|" + deviceId();
  KOX_DEBUG("PING ", ping, " Topic:", publishTopic_);
  publish(ping, 1);
}

void KoxClient::syncRequestSessionUnreadCount() {
  tellConnect([](auto& d) { d.onDataSyncing(); });
  publishSyncRequest();
}

void KoxClient::publishSyncRequest() {
  syncDataCount_ = 0;
  const std::string appId = connectOption_ ? connectOption_->appId : std::string();
  const std::string user = connectOption_ ? connectOption_->userId : std::string();
  const std::string sync = "[SYNC REQUEST]|" + appId + "|" + user + "|" + deviceId();
  KOX_DEBUG("CLEAN SESSION ", sync, " Topic:", publishTopic_);
  publish(sync, 2);
}

void KoxClient::sessionReportWithTargetId(const std::string& targetId, bool addOrRemove) {
  const std::string appId = connectOption_ ? connectOption_->appId : std::string();
  const std::string user = connectOption_ ? connectOption_->userId : std::string();
  publish("[SESSION REPORT]|" + appId + "|" + user + "|" + targetId + "|" +
              (addOrRemove ? "ADD" : "REMOVE"),
          2);
}

void KoxClient::sendMQTTMessageAck(const std::string& first, const std::string& hadRecv,
                                   const std::string& clientMsgId, const std::string& msgId) {
  publish("[MESSAGE ACK]|" + first + "|1|" + hadRecv + "|" + clientMsgId + "|" + msgId, 2);
}

void KoxClient::sessionManagerDidChangeState(JuxMQTTSessionManager& /*sessionManager*/,
                                             JuxMQTTSessionManagerState newState) {
  switch (newState) {
    case JuxMQTTSessionManagerState::Connecting:
      tellConnect([](auto& d) { d.onConnecting(); });
      break;
    case JuxMQTTSessionManagerState::Connected:
      // The request itself waits for the subscriptions: its pages would have nowhere to go.
      tellConnect([](auto& d) { d.onDataSyncing(); });
      syncWhenSubscribed_ = true;
      tellConnect([](auto& d) { d.onConnected(); });
      break;
    case JuxMQTTSessionManagerState::Reconnected:
      tellConnect([](auto& d) { d.onDataSyncing(); });
      syncWhenSubscribed_ = true;
      republishWhenSubscribed_ = true;
      tellConnect([](auto& d) { d.onReConnected(); });
      KOX_DEBUG("sessionManager onReConnected");
      break;
    case JuxMQTTSessionManagerState::Closed:
      KOX_DEBUG("MQTT断开链接");
      tellConnect([](auto& d) { d.onDisConnected(); });
      break;
    default:
      break;
  }
}

void KoxClient::sessionManagerDidSubscribe(JuxMQTTSessionManager& /*sessionManager*/) {
  if (std::exchange(syncWhenSubscribed_, false)) publishSyncRequest();
  if (std::exchange(republishWhenSubscribed_, false)) republishPending();
}

void KoxClient::sessionManagerDidReconnecting(JuxMQTTSessionManager& /*sessionManager*/,
                                              std::int32_t retryCount, std::int32_t interval) {
  KOX_DEBUG("didReconnecting ", retryCount, " ", interval);
  tellConnect([&](auto& d) { d.onReConnecting(retryCount, interval); });
  logReport("断开重连中", descriptionReport("断开重连中"));
  if (interval >= 64) tellConnect([](auto& d) { d.onDisConnected(); });
}

void KoxClient::disconnect(const std::optional<OvraDisConnectOption>& option,
                           KoxSuccessBlock success, KoxErrorBlock error) {
  if (!connectOption_) {
    KOX_DEBUG("未链接服务器");
    if (error) error(4003, "未链接服务器");
    return;
  }
  const KoxConnectOption& connect = *connectOption_;
  Json body = signedBody(
      connect.appId, connect.userId, connect.accessToken,
      {{"deviceId", deviceId()}, {"isReceivePush", option && option->isReceivePush ? 1 : 0}});
  logReport("调用断开连接方法", descriptionReport("调用断开连接方法"));
  KOX_DEBUG("request Url:", KoxRequestConfig::shared().baseUrl(), "/user/logout");

  auto request = std::make_shared<UserLogoutRequest>(std::move(body));
  std::weak_ptr<KoxClient> weak = weak_from_this();
  request->startWithCompletionBlockWithSuccess(
      [weak, success, error](const KoxBaseRequest& done) {
        auto self = weak.lock();
        if (!self) return;
        const Json& reply = done.responseJSONObject();
        if (!replySucceeded(reply)) {
          if (error) error(4003, textMember(reply, "description"));
          self->logReport("调用断开连接方法失败", resultReport(reply));
          return;
        }
        self->logReport("调用断开连接方法成功", resultReport(reply));
        // Nothing may keep the session alive after a logout: no ping, no foreground revival.
        self->mqttPingTimer_.cancel();
        self->mqttManager_->setForegroundReconnectionEnabled(false);
        self->mqttManager_->disconnectWithDisconnectHandler();
        self->bConnected_ = false;
        if (success) success();
      },
      [weak, error](const KoxBaseRequest& done) {
        auto self = weak.lock();
        if (!self) return;
        KOX_DEBUG("logout failed ", done.errorDescription());
        self->logReport("调用断开连接方法失败", descriptionReport("接口请求失败"));
        if (error) error(4003, done.errorDescription());
      });
}

// --- Downstream ----------------------------------------------------------------------------

void KoxClient::handleMessage(const std::string& data, const std::string& /*topic*/,
                              bool /*retained*/) {
  if (!platform::isValidUtf8(data)) {
    KOX_DEBUG("接收消息的格式不正确");
    return;
  }
  // Only control strings need their fields; a chat message is not split (nor copied).
  const std::string_view tag = std::string_view(data).substr(0, data.find('|'));
  if (tag == "[GROUP JOIN]") return handleGroupJoin(splitFields(data));
  if (tag == "[SYNC DATA]") {
    handleSyncData(splitFields(data));
    return handleChatMessage(data);
  }
  if (tag == "[SESSION REPORT ACK]") return handleChatMessage(data);
  if (tag == "[MESSAGE ACK]") return handleMessageAck(splitFields(data));
  if (tag == "[KICK OUT]") return handleKickOut(splitFields(data));
  static const char* const kIgnored[] = {
      "[MESSAGE RECEIVE ACK]", "[GROUP QUIT]", "[GROUP DELETE]",
      "[GROUP CREATE]",        "[DELETE ACK]", "[CLEAN SESSION ACK]",
      "[GROUP MESSAGE ACK]",   "[REVOKE ACK]", "[REVOKE]"};
  for (const char* ignored : kIgnored) {
    if (tag == ignored) return;
  }
  handleChatMessage(data);
}

void KoxClient::handleGroupJoin(const std::vector<std::string>& fields) {
  if (fields.size() < 4 || fields[3] != userId_) return;
  const std::string& topic = fields[1];
  // A wildcard would subscribe this client to other groups' traffic.
  if (topic.empty() || topic.find_first_of("#+") != std::string::npos) return;
  auto wanted = mqttManager_->subscriptions();
  wanted[topic] = 2;
  mqttManager_->setSubscriptions(std::move(wanted));
  KOX_DEBUG("加入群组 增加订阅 ", topic);
}

void KoxClient::handleSyncData(const std::vector<std::string>& fields) {
  ++syncDataCount_;
  if (fields.size() < 4) return;
  if (platform::loose::integerValue(fields[3]) != syncDataCount_) return;
  auto receiver = connectDelegate_.lock();
  if (!receiver) return;
  receiver->onDataSynced();
  platform::NotificationCenter::defaultCenter().post(kKoxIOnDataSynced);
}

void KoxClient::handleMessageAck(const std::vector<std::string>& fields) {
  if (fields.size() < 6 || KoxLibUtils::isBlankString(fields[5]) || fields[3] != "true") return;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const PendingSend& entry = pending_[i];
    if (!entry.message || !entry.progressBlock || !entry.successBlock || !entry.errorBlock) {
      continue;
    }
    if (entry.message->messageUUID != fields[4]) continue;
    const OvraMessage& sent = *entry.message;
    auto acked = std::make_shared<OvraMessage>(sent.messageUUID, sent.msg_id, sent.type,
                                               sent.senderId, sent.receiverId, sent.content,
                                               sent.msg_from, 2, sent.timestamp);
    PendingSend done = std::move(pending_[i]);
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    // A burst of sends leaves no large buffer behind once every one is settled.
    if (pending_.empty() && pending_.capacity() > kPendingReserve) {
      std::vector<PendingSend>().swap(pending_);
      pending_.reserve(kPendingReserve);
    }
    KOX_DEBUG("removeObjectAtIndex mutableSendingDictionary index = ", i,
              " objectMessageUUID=", acked->messageUUID);
    platform::NotificationCenter::defaultCenter().post(KoxMessageUpdateChatUIFromLibNotification,
                                                       platform::Any(acked));
    done.progressBlock(1.0f);
    done.successBlock(acked);
    return;
  }
}

void KoxClient::handleKickOut(const std::vector<std::string>& fields) {
  if (fields.size() < 2 || fields[1].size() < 2) return;
  const std::string list = fields[1].substr(1, fields[1].size() - 2);
  const std::string me = deviceId();
  bool matched = false;
  std::string::size_type start = 0;
  while (start <= list.size()) {
    auto comma = list.find(',', start);
    std::string item =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!me.empty() && item == me) matched = true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (!matched) return;
  // Once, however many entries match; the session stays down until the next connect.
  mqttManager_->setSubscriptions({});
  mqttPingTimer_.cancel();
  mqttManager_->setForegroundReconnectionEnabled(false);
  mqttManager_->disconnectWithDisconnectHandler([](const std::optional<JuxMQTTError>& error) {
    if (error) KOX_DEBUG("mqtt 退出失败 = ", error->description);
  });
  tellConnect([](auto& d) { d.onKickOut(); });
}

bool KoxClient::recvMessageCheck(const Json* dictionary) {
  if (!dictionary || !dictionary->is_object()) return false;
  for (const char* key : {"msgId", "senderId", "type", "msgFrom", "content"}) {
    if (!dictionary->contains(key)) return false;
  }
  return true;
}

bool KoxClient::isUnSupportMessageState(std::int64_t status) {
  return status == 6 || status == 7 || status >= 9 || status <= -2;
}

std::shared_ptr<OvraMessage> KoxClient::createUnSupportMsg(const Json& message) {
  const Json* content = platform::jsonMember(message, "content");
  return std::make_shared<OvraMessage>(
      KoxLibUtils::getMsgUUID(), textMember(message, "msgId"), "unSupport",
      textMember(message, "senderId"), receiverOf(message),
      OvraMessageContent(content ? *content : Json(nullptr)),
      platform::loose::intOf(message.value("msgFrom", Json(0))),
      platform::loose::intOf(message.value("status", Json(0))),
      platform::loose::doubleOf(message.value("sendTime", Json(0))));
}

void KoxClient::handleChatMessage(const std::string& text) {
  const auto bar = text.find('|');
  if (bar == std::string::npos) {
    KOX_DEBUG("接收消息的格式不正确");
    return;
  }
  auto parsed = platform::parseJsonOptional(std::string_view(text).substr(bar + 1));
  if (!parsed || !recvMessageCheck(&*parsed)) {
    KOX_DEBUG("接收消息的格式不正确");
    return;
  }
  const Json& json = *parsed;
  const Json* typeValue = platform::jsonMember(json, "type");
  std::string type = typeValue && typeValue->is_string() ? typeValue->get<std::string>() : "?";
  if (type.empty()) type = "text";
  static const char* const kKnown[] = {"text",  "customize", "image", "voice",
                                       "video", "file",      "lbs",   "private"};
  bool known = false;
  for (const char* k : kKnown) known = known || type == k;
  if (!known) type = "unSupport";
  const std::int64_t status = platform::loose::integerOf(json.value("status", Json(0)));
  if (isUnSupportMessageState(status)) type = "unSupport";

  const Json content = KoxLibUtils::dictionaryWithJsonString(json["content"]).value_or(Json());
  if (type == "text" || type == "customize") return dispatchOnline(json, type, content);
  deliver(decodeMessage(json, type, content));
}

std::shared_ptr<OvraMessage> KoxClient::envelope(const Json& json, std::string type,
                                                 OvraMessageContent content) const {
  return std::make_shared<OvraMessage>(textMember(json, "messageUUID"), textMember(json, "msgId"),
                                       std::move(type), textMember(json, "senderId"),
                                       receiverOf(json), std::move(content),
                                       platform::loose::intOf(json["msgFrom"]),
                                       platform::loose::intOf(json.value("status", Json(0))),
                                       platform::loose::doubleOf(json.value("sendTime", Json(0))));
}

std::shared_ptr<OvraMessage> KoxClient::decodeMessage(const Json& json, const std::string& type,
                                                      const Json& content) {
  const Json empty = Json::object();
  const Json& c = content.is_object() ? content : empty;
  auto sub = [&](std::string_view key) -> const Json& {
    const Json* inner = platform::jsonObject(c, key);
    return inner ? *inner : empty;
  };
  auto intOf = [](const Json& object, std::string_view key) {
    const Json* value = platform::jsonMember(object, key);
    return value ? platform::loose::intOf(*value) : 0;
  };
  using Content = std::shared_ptr<KoxMessageContent>;
  if (type == "image") {
    const Json& thumb = sub("thumbnailImage");
    const std::string thumbId = textMember(thumb, "fileId");
    const std::string originId = textMember(sub("originImage"), "fileId");
    int width = 0, height = 0;
    if (thumb.contains("width") && thumb.contains("height")) {
      width = intOf(thumb, "width");
      height = intOf(thumb, "height");
    }
    const std::string uri =
        genFileUrlWithFileId(KoxLibUtils::isBlankString(thumbId) ? originId : thumbId);
    Content image = KoxImageMessage::initMessageWithImageURI(uri, nullptr, width, height, 0,
                                                             genFileUrlWithFileId(originId),
                                                             jsonText(c), textMember(c, "extra"));
    return envelope(json, "image", image);
  }
  if (type == "voice") {
    Content voice = KoxVoiceMessage::initMessageWithContent(
        c.contains("fileId") ? genFileUrlWithFileId(textMember(c, "fileId")) : std::string(),
        intOf(c, "duration"), intOf(c, "size"), "", "");
    return envelope(json, "voice", voice);
  }
  if (type == "video") {
    const Json& video = sub("video");
    Content clip = KoxVideoMessage::initMessageWithContent(
        genFileUrlWithFileId(textMember(video, "fileId")),
        genFileUrlWithFileId(textMember(sub("thumbnailImage"), "fileId")), intOf(video, "duration"),
        intOf(video, "width"), intOf(video, "height"), intOf(video, "size"), jsonText(c),
        textMember(c, "extra"));
    return envelope(json, "video", clip);
  }
  // "file" and "lbs" read their keys only from content sent as JSON text.
  const Json* raw = platform::jsonMember(json, "content");
  const Json& textual = raw && raw->is_string() ? c : empty;
  if (type == "file") {
    const Json* size = platform::jsonMember(textual, "size");
    Content file = KoxFileMessage::initMessageWithContent(
        textMember(textual, "url"), size ? platform::loose::integerOf(*size) : 0,
        textMember(textual, "type"), textMember(textual, "name"), textMember(textual, "extra"));
    return envelope(json, "file", file);
  }
  if (type == "lbs") {
    auto number = [&](std::string_view key) {
      const Json* value = platform::jsonMember(textual, key);
      return value ? platform::loose::doubleOf(*value) : 0.0;
    };
    Content place = KoxLbsMessage::initMessageWithContent(number("latitude"), number("longitude"),
                                                          textMember(textual, "poi"),
                                                          textMember(textual, "extra"));
    return envelope(json, "lbs", place);
  }
  return createUnSupportMsg(json);
}

void KoxClient::dispatchOnline(const Json& json, const std::string& type, const Json& content) {
  const Json* extraValue = content.is_object() ? platform::jsonMember(content, "extra") : nullptr;
  // The usual string is read in place; other kinds take their loose text form.
  std::string looseExtra;
  if (extraValue && !extraValue->is_null() && !extraValue->is_string()) {
    looseExtra = platform::loose::textOf(*extraValue);
  }
  const std::string& extra = extraValue && extraValue->is_string()
                                 ? extraValue->get_ref<const std::string&>()
                                 : looseExtra;
  if (type == "customize") {
    if (extra.empty()) return;
    auto payload = platform::parseJsonOptional(extra);
    auto decoded = OnlineMessageDecoder::decodeCustomize(
        payload && payload->is_object() ? *payload : Json::object(), extra);
    if (!decoded) return;
    return deliver(envelope(json, decoded->type, decoded->content));
  }
  if (extra.empty()) return deliver(nullptr);
  static const Json kNoPayload = Json::object();
  const auto parsed = platform::parseJsonOptional(extra);
  const Json& payload = parsed && parsed->is_object() ? *parsed : kNoPayload;
  const std::string event = textMember(payload, "event");
  auto withId = [&](std::shared_ptr<OvraMessage> message) {
    if (message) message->msg_id = textMember(payload, "messageUniqueId");
    return message;
  };
  if (event != "chatMessage") {
    auto decoded = OnlineMessageDecoder::decodeEvent(event, payload, extra);
    if (!decoded) return deliver(nullptr);
    return deliver(withId(envelope(json, decoded->type, decoded->content)));
  }
  auto decoded = OnlineMessageDecoder::decodeChatMessage(payload, extra);
  std::shared_ptr<OvraMessage> message;
  if (decoded) {
    message = withId(envelope(json, decoded->type, decoded->content));
    if (!OnlineMessageDecoder::isSystemNotice(payload)) {
      const Json* sender = platform::jsonMember(payload, "sender");
      message->senderId = sender ? platform::loose::textOf(*sender) : std::string();
    }
  }
  deliverWithType(message,
                  static_cast<std::int32_t>(OnlineMessageDecoder::messageTypeCode(payload)));
}

void KoxClient::deliver(std::shared_ptr<OvraMessage> message) {
  queueDelivery(
      [message](KoxClientReceiveMessageDelegate& receiver) { receiver.onReceived(message, 0); });
}

void KoxClient::deliverWithType(std::shared_ptr<OvraMessage> message, std::int32_t messageType) {
  queueDelivery([message, messageType](KoxClientReceiveMessageDelegate& receiver) {
    receiver.onReceivedWithMessageType(message, messageType);
    receiver.onReceived(message, 0);
  });
}

void KoxClient::queueDelivery(Delivery delivery) {
  deliveries_.push_back(std::move(delivery));
  // Messages decoded while a hop is on its way ride along with it: one worker wake per burst
  // instead of one per message, in the same order.
  if (deliveryHopPending_) return;
  deliveryHopPending_ = true;
  std::weak_ptr<KoxClient> weak = weak_from_this();
  platform::asyncThenMain(
      *deliveryQueue_, [] {},
      [weak] {
        if (auto self = weak.lock()) self->flushDeliveries();
      });
}

void KoxClient::flushDeliveries() {
  deliveryHopPending_ = false;
  std::vector<Delivery> batch;
  batch.swap(deliveries_);
  for (const auto& delivery : batch) {
    if (auto receiver = recvMsgDelagate_.lock()) delivery(*receiver);
  }
}

// --- Sending -------------------------------------------------------------------------------

void KoxClient::setSendPushExtra(std::int64_t kind) {
  static const char* const kSources[] = {"", "Pliv", "Xov", "Wusk", "Ostrel"};
  if (kind < 0 || kind > 4) return;
  sendPushSource_ = kSources[kind];
}

std::optional<Json> KoxClient::directContent(const OvraMessage& message, std::string& kind) {
  auto object = message.contentObject();
  if (auto text = std::dynamic_pointer_cast<KoxTextMessage>(object)) {
    kind = "text";
    return Json{{"content", text->content}, {"extra", text->extra}};
  }
  if (auto notify = std::dynamic_pointer_cast<KoxNotifyMessage>(object)) {
    kind = message.type;
    auto parsed = platform::parseJsonOptional(notify->content);
    return parsed && parsed->is_object() ? *parsed : Json::object();
  }
  if (auto custom = std::dynamic_pointer_cast<KoxCustomizeMessage>(object)) {
    kind = message.type;
    Json body;
    if (custom->templateName == "default") {
      body = {{"imgUrl", custom->imgUrl},
              {"shareTitle", custom->shareTitle},
              {"title", custom->title},
              {"content", custom->content}};
    } else {
      auto parsed = platform::parseJsonOptional(custom->content);
      body = parsed && parsed->is_object() ? *parsed : Json::object();
    }
    return Json{{"template", custom->templateName}, {"body", body}, {"extra", custom->extra}};
  }
  return std::nullopt;
}

Json KoxClient::pushObject(const KoxMessageSendOption& option, const std::string& fallbackContent) {
  Json push;
  if (option.pushOption) {
    const auto& p = *option.pushOption;
    push = {{"pushEnable", p.pushEnable},
            {"pushTitle", p.pushTitle},
            {"pushContent", p.pushContent},
            {"extra", p.pushData.is_object() ? p.pushData : Json::object()}};
  } else {
    push = {{"pushEnable", false},
            {"pushTitle", ""},
            {"pushContent", fallbackContent},
            {"extra", Json::object()}};
  }
  if (!KoxLibUtils::isBlankString(sendPushSource_))
    push["extra"]["customer_lumvo"] = sendPushSource_;
  return push;
}

bool KoxClient::sessionLive() {
  return mqttManager_->state() == JuxMQTTSessionManagerState::Connected ||
         mqttManager_->state() == JuxMQTTSessionManagerState::Reconnected;
}

void KoxClient::sendMessage(const KoxMessageSendOption& option, KoxProgressBlock progress,
                            KoxSendSuccessBlock success, KoxSendErrorBlock error) {
  std::shared_ptr<OvraMessage> message = option.content;
  if (!message) return;
  std::string kind;
  auto content = directContent(*message, kind);
  if (!content) {
    sendMedia(option, std::move(progress), std::move(success), std::move(error));
    return;
  }
  const Json* text = platform::jsonMember(*content, "content");
  const std::string pushText = text && text->is_string() ? text->get<std::string>() : "";
  if (!sessionLive()) {
    // One outcome per send: a send that cannot go out is not kept waiting for an ack.
    if (error) error(message, 4004, "当前网络不畅通");
    return;
  }
  Json record = messageRecord(connectOption_ ? connectOption_->appId : std::string(), userId_,
                              *message, kind, *content, pushObject(option, pushText));
  if (!option.targetId.empty()) {
    record["receiverId"] = option.targetId;
    record["targetId"] = option.targetId;
  }
  const std::string origin = messageOrigin(*message);
  std::string published;
  if (!origin.empty()) {
    const std::string payload = messagePayload(origin, record);
    KOX_DEBUG("发送Text的消息:", payload);
    if (mqttManager_->sendData(payload, publishTopic_, 2, false) < 0) {
      // Refused by the transport (outgoing queue full): no ack can ever come for it.
      if (error) error(message, 4004, "当前网络不畅通");
      return;
    }
    published = payload;
  }
  KOX_DEBUG("addObjectAtIndex mutableSendingDictionary objectMessageUUID=", message->messageUUID,
            " count=", pending_.size());
  pending_.push_back(
      {message, std::move(progress), std::move(success), std::move(error), std::move(published)});
}

namespace {

constexpr double kThumbnailShortSide = 198;
constexpr std::size_t kMaxMediaFileBytes = std::size_t{256} << 20;

// An encoded picture with its pixel size.
struct MediaPicture {
  std::string bytes;
  double width = 0;
  double height = 0;
};

// What a media send commits and publishes; lives in the commit closure only.
struct MediaPlan {
  std::string kind;
  std::string bytes;
  std::optional<MediaPicture> thumbnail;
  double width = 0;  // the full picture (image) or the video's pixel size
  double height = 0;
  std::string localPath;
  std::string extra;
  int duration = 0;
};

std::string readMediaFile(const std::string& path) {
  if (path.empty()) return {};
  std::string_view local = path;
  if (local.rfind("file://", 0) == 0) local.remove_prefix(7);
  auto bytes = platform::readFile(std::string(local), kMaxMediaFileBytes);
  return bytes ? *bytes : std::string();
}

std::string withoutDashes(std::string text) {
  std::erase(text, '-');
  return text;
}

Json fileDescription(const std::string& fileId, const std::string& fileKey,
                     const MediaPicture& picture) {
  const std::string type = KoxLibUtils::typeForImageData(picture.bytes);
  return {{"size", std::to_string(picture.bytes.size())},
          {"name", fileId + "." + type},
          {"fileKey", fileKey},
          {"type", type},
          {"fileId", fileId},
          {"width", picture.width},
          {"height", picture.height}};
}

std::string storageFolder(const std::string& kind) {
  if (kind == "image") return "img";
  if (kind == "video" || kind == "voice") return "audio";
  return "file";
}

std::string kindLabel(const std::string& kind) {
  if (kind == "image") return "[图片]";
  if (kind == "voice") return "[语音]";
  if (kind == "video") return "[视频]";
  return "";
}

// The content object of a committed media send.
Json mediaContent(const MediaPlan& plan, const std::string& thumbnailId, const std::string& fileId,
                  const Json& firstEntry) {
  Json content = Json::object();
  if (plan.kind == "image" || plan.kind == "video") {
    if (plan.thumbnail) {
      content["thumbnailImage"] = fileDescription(thumbnailId, "thumbnailImage", *plan.thumbnail);
    }
  }
  if (plan.kind == "image" && !plan.bytes.empty()) {
    content["originImage"] =
        fileDescription(fileId, "originImage", MediaPicture{plan.bytes, plan.width, plan.height});
  }
  if (plan.kind == "video" && !plan.bytes.empty()) {
    content["video"] = {{"size", std::to_string(plan.bytes.size())},
                        {"name", fileId + ".mp4"},
                        {"fileKey", "video"},
                        {"type", "mp4"},
                        {"fileId", fileId},
                        {"width", plan.width},
                        {"height", plan.height},
                        {"duration", plan.duration}};
  }
  if (plan.kind == "voice") {
    for (const char* key : {"fileId", "size"}) {
      if (const Json* value = platform::jsonMember(firstEntry, key)) content[key] = *value;
    }
    content["duration"] = plan.duration;
  }
  if (!plan.extra.empty()) content["extra"] = plan.extra;
  return content;
}

}  // namespace

void KoxClient::publishMedia(const KoxMessageSendOption& option, const std::string& kind,
                             Json content, const std::string& localPath, KoxProgressBlock progress,
                             KoxSendSuccessBlock success, KoxSendErrorBlock error) {
  std::shared_ptr<OvraMessage> message = option.content;
  if (!sessionLive()) {
    // The session dropped during the commit: one outcome, nothing kept.
    if (error) error(message, 4004, "当前网络不畅通");
    return;
  }
  if (!KoxLibUtils::isBlankString(localPath) && kind != "text" && kind != "private") {
    content["localFileURL"] = localPath;
  }
  Json record = messageRecord(connectOption_ ? connectOption_->appId : std::string(), userId_,
                              *message, kind, content, pushObject(option, kindLabel(kind)));
  if (!option.targetId.empty()) record["receiverId"] = option.targetId;
  const std::string origin = messageOrigin(*message);
  if (origin.empty()) {
    if (error) error(message, 4004, "上传文件失败");
    return;
  }
  const std::string payload = messagePayload(origin, record);
  KOX_DEBUG("发送file的消息:", payload);
  if (mqttManager_->sendData(payload, publishTopic_, 2, false) < 0) {
    if (error) error(message, 4004, "当前网络不畅通");
    return;
  }
  // Kept like a direct send so the ack reports progress and success once.
  pending_.push_back({message, std::move(progress), std::move(success), std::move(error), payload});
}

void KoxClient::sendMedia(const KoxMessageSendOption& option, KoxProgressBlock progress,
                          KoxSendSuccessBlock success, KoxSendErrorBlock error) {
  std::shared_ptr<OvraMessage> message = option.content;
  auto object = message->contentObject();
  MediaPlan plan;
  // The shorter side becomes 198; an undecodable picture (no pixel size) gets no thumbnail.
  auto thumbnailOf = [this](const KoxImageMessage::ImageData& picture) {
    std::optional<MediaPicture> out;
    if (picture.width <= 0 || picture.height <= 0 || !thumbnailEncoder_) return out;
    const double k = kThumbnailShortSide / std::min(picture.width, picture.height);
    const int width = static_cast<int>(std::lround(picture.width * k));
    const int height = static_cast<int>(std::lround(picture.height * k));
    if (auto bytes = thumbnailEncoder_(picture, width, height); bytes && !bytes->empty()) {
      out =
          MediaPicture{std::move(*bytes), static_cast<double>(width), static_cast<double>(height)};
    }
    return out;
  };
  if (auto image = std::dynamic_pointer_cast<KoxImageMessage>(object)) {
    plan.kind = "image";
    plan.bytes = readMediaFile(image->localImageURL);
    plan.localPath = image->localImageURL;
    plan.extra = image->extra;
    auto picture = image->image ? image->image : KoxImageMessage::imageFromData(plan.bytes);
    if (picture) {
      plan.width = picture->width;
      plan.height = picture->height;
      if (KoxLibUtils::typeForImageData(plan.bytes) == "gif") {
        plan.thumbnail = MediaPicture{plan.bytes, plan.width, plan.height};
      } else {
        plan.thumbnail = thumbnailOf(*picture);
      }
    }
  } else if (auto voice = std::dynamic_pointer_cast<KoxVoiceMessage>(object)) {
    plan.kind = "voice";
    plan.bytes = readMediaFile(voice->voiceUrl);
    plan.localPath = voice->voiceUrl;
    plan.extra = voice->extra;
    plan.duration = voice->duration;
  } else if (auto video = std::dynamic_pointer_cast<KoxVideoMessage>(object)) {
    plan.kind = "video";
    const std::string cached = KoxLibUtils::videoPathWithFileName(message->messageUUID);
    plan.bytes = !cached.empty() && platform::isRegularFile(cached)
                     ? readMediaFile(cached)
                     : readMediaFile(video->localVideoURL);
    plan.localPath = video->localVideoURL;
    plan.extra = video->extra;
    plan.width = video->videoWidth;
    plan.height = video->videoHeight;
    plan.duration = video->duration;
    auto frame = KoxImageMessage::imageFromData(readMediaFile(video->thumbnailImageURL));
    if (!frame) {
      auto grabbed = KoxLibUtils::thumbnailImageRequestWithVideoUrl(video->localVideoURL);
      if (grabbed) frame = KoxImageMessage::imageFromData(std::move(*grabbed));
    }
    if (frame) plan.thumbnail = thumbnailOf(*frame);
  } else if (std::dynamic_pointer_cast<KoxFileMessage>(object)) {
    plan.kind = "file";
  } else if (std::dynamic_pointer_cast<KoxLbsMessage>(object)) {
    plan.kind = "lbs";
  } else {
    plan.kind = "text";
  }

  if (!bConnected_) KOX_DEBUG("未连接服务器");
  const float size = static_cast<float>(static_cast<double>(plan.bytes.size()) / 1000.0 / 1024.0);
  if (static_cast<double>(size) > fileSize_) {
    if (error) error(message, 4030, "视频过大，无法发送，请使用APP直接录制");
    return;
  }
  if (!sessionLive() || !connectOption_) {
    // One outcome per send: nothing is committed for a send that cannot be published.
    if (error) error(message, 4004, "当前网络不畅通");
    return;
  }
  const std::string thumbnailId = withoutDashes(KoxLibUtils::getMsgUUID());
  const std::string fileId = withoutDashes(KoxLibUtils::getMsgUUID());
  const std::string folder = storageFolder(plan.kind);
  // "yyyy": the calendar year (the week-based year is wrong around new year).
  const std::string day = KoxLibUtils::getNowTimestampWithDateFormat("yyyyMMdd");
  againGetOssTokenCount_ = 0;

  // The worker builds the entries (hashing the bytes); the request starts on the main queue.
  auto shared = std::make_shared<const MediaPlan>(std::move(plan));
  const std::string uuid = message->messageUUID;
  auto buildEntries = [shared, uuid, thumbnailId, fileId, folder, day] {
    auto entry = [&uuid](const std::string& id, const std::string& bytes, const std::string& type,
                         const std::string& path) {
      return Json{{"messageUuid", uuid},
                  {"fileId", id},
                  {"name", id + "." + KoxLibUtils::typeForImageData(bytes)},
                  {"size", std::to_string(bytes.size())},
                  {"type", type},
                  {"path", path},
                  {"hash", KoxLibUtils::dataConversionMD5(bytes)}};
    };
    Json entries = Json::array();
    if (!shared->bytes.empty())
      entries.push_back(entry(fileId, shared->bytes, folder, day + "/" + folder));
    if (shared->thumbnail) {
      entries.push_back(entry(thumbnailId, shared->thumbnail->bytes, "img", day + "/img"));
    }
    return entries;
  };
  std::weak_ptr<KoxClient> weak = weak_from_this();
  auto commit = [weak, shared, option, thumbnailId, fileId, progress = std::move(progress),
                 success = std::move(success), error = std::move(error)](Json entries) mutable {
    auto self = weak.lock();
    if (!self || !self->connectOption_) return;
    const KoxConnectOption& connect = *self->connectOption_;
    platform::HttpParams query = signedParams(connect.appId, connect.userId, connect.accessToken);
    query.emplace_back("deviceId", self->deviceId());
    const std::size_t sent = entries.size();
    Json firstEntry = sent > 0 ? entries[0] : Json::object();
    auto request = std::make_shared<KoxUploadFileInfoRequest>(std::move(entries));
    request->userId = connect.userId;
    request->parameter = platform::encodeQuery(query);
    auto fail = std::make_shared<KoxSendErrorBlock>(error);
    request->startWithCompletionBlockWithSuccess(
        [weak, shared, option, thumbnailId, fileId, sent, firstEntry, progress, success,
         fail](const KoxBaseRequest& done) {
          auto client = weak.lock();
          if (!client) return;
          const Json& reply = done.responseJSONObject();
          const Json* data = platform::jsonMember(reply, "data");
          const bool ok = replySucceeded(reply) && data && data->is_array() && data->size() == sent;
          if (!ok) {
            if (*fail) (*fail)(option.content, 4004, "上传文件失败");
            return;
          }
          client->publishMedia(option, shared->kind,
                               mediaContent(*shared, thumbnailId, fileId, firstEntry),
                               shared->localPath, progress, success, *fail);
        },
        [option, fail](const KoxBaseRequest& done) {
          KOX_DEBUG("file commit failed ", done.errorDescription());
          if (*fail) (*fail)(option.content, 4004, "上传文件失败");
        });
  };
  platform::asyncThenMain(*uploadQueue_, std::move(buildEntries), std::move(commit));
}

void KoxClient::revokeMessage(const KoxMessageRevokeOption& option, KoxProgressBlock progress,
                              KoxSendSuccessBlock success, KoxSendErrorBlock error) {
  if (option.msgId.empty()) {
    if (error) error(nullptr, 4010, "消息ID不存在,请稍后撤回");
    return;
  }
  const std::string appId = connectOption_ ? connectOption_->appId : std::string();
  const std::string payload =
      "[REVOKE]|" + appId + "|" + userId_ + "|" + option.targetId + "|" + option.msgId;
  KOX_DEBUG("发送Text的消息:", payload);
  mqttManager_->sendData(payload, publishTopic_, 2, false);
  if (!option.content) return;
  pending_.push_back(
      {option.content, std::move(progress), std::move(success), std::move(error), payload});
}

void KoxClient::getUserInfo(const std::string& contactUserId,
                            std::function<void(std::shared_ptr<KoxContactDetail>)> success,
                            KoxErrorBlock error) {
  if (!bConnected_ || !connectOption_) {
    KOX_DEBUG("未连接服务器");
    return;
  }
  if (KoxLibUtils::isBlankString(contactUserId)) {
    KOX_DEBUG("contactId is nil");
    return;
  }
  const KoxConnectOption& option = *connectOption_;
  Json query = signedBody(option.appId, option.userId, option.accessToken,
                          {{"contactUserId", contactUserId}, {"deviceId", deviceId()}});
  auto request = std::make_shared<getUserInfoRequest>(std::move(query));
  request->startWithCompletionBlockWithSuccess(
      [success, error](const KoxBaseRequest& done) {
        const Json& reply = done.responseJSONObject();
        const Json* data = platform::jsonMember(reply, "data");
        if (replySucceeded(reply) && data && !data->is_null()) {
          if (success) success(KoxContactDetail::fromJson(*data));
          return;
        }
        if (error) error(4003, textMember(reply, "description"));
      },
      [error](const KoxBaseRequest& done) {
        KOX_DEBUG(done.errorDescription());
        if (error) error(4003, done.errorDescription());
      });
}

// --- Small operations ----------------------------------------------------------------------

bool KoxClient::isGroupId(const std::optional<std::string>& targetId) {
  return targetId && targetId->rfind("g-", 0) == 0;
}

std::string KoxClient::genFileUrlWithFileId(const std::string& fileId) {
  if (KoxLibUtils::isBlankString(fileId)) {
    KOX_DEBUG("strFileId is Null");
    return {};
  }
  const std::string appId = connectOption_ ? connectOption_->appId : std::string();
  const std::string token = connectOption_ ? connectOption_->accessToken : std::string();
  const std::string apiUrl = initOption_ ? initOption_->apiUrl : std::string();
  const std::string base = apiUrl + (isApiVersion2_ ? "/im/file/download" : "/file/download");
  platform::HttpParams query = signedParams(appId, userId_, token);
  query.emplace_back("fileId", fileId);
  query.emplace_back("deviceId", deviceId());
  return base + "?" + platform::encodeQuery(query);
}

namespace {

std::string percentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      if (auto byte = platform::hexDecode(text.substr(i + 1, 2))) {
        out += *byte;
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// The value of the last query item called name; "" when there is none.
std::string queryItem(std::string_view url, std::string_view name) {
  const auto question = url.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = url.substr(question + 1);
  query = query.substr(0, query.find('#'));
  std::string found;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    const auto equals = item.find('=');
    if (percentDecode(item.substr(0, equals)) == name) {
      found = equals == std::string_view::npos ? "" : percentDecode(item.substr(equals + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return found;
}

}  // namespace

std::string KoxClient::updateWithFileUrl(const std::string& url) {
  const std::string fileId = queryItem(url, "fileId");
  if (KoxLibUtils::isBlankString(fileId)) return {};
  return genFileUrlWithFileId(fileId);
}

void KoxClient::sendATMessageRead(const KoxATMessageReadOption& option) {
  std::string payload;
  if (option.groupId.size() > 2 && option.groupId.rfind("g-", 0) == 0 && !option.msgId.empty()) {
    const std::string appId = connectOption_ ? connectOption_->appId : std::string();
    payload = "[AT ACK]|" + appId + "|" + userId_ + "|" + option.groupId + "|" + option.msgId;
  }
  KOX_DEBUG("ACK ", payload, " Topic:", publishTopic_);
  mqttManager_->sendData(payload, publishTopic_, 2, false);
}

void KoxClient::logReport(const std::string& title, const std::string& content) {
  if (!initOption_) {
    KOX_DEBUG("未初始化sdk");
    return;
  }
  if (!connectOption_ || connectOption_->appId.empty() || connectOption_->userId.empty()) return;
  if (KoxLibUtils::isBlankString(KoxRequestConfig::shared().baseUrl())) {
    KOX_DEBUG("设置apiURL ", initOption_->apiUrl);
    KoxRequestConfig::shared().setBaseUrl(initOption_->apiUrl);
  }
  const std::string reportTime = KoxLibUtils::getNowTimestampWithSec() + "000";
  Json body = {
      {"appId", connectOption_->appId},
      {"userId", connectOption_->userId},
      {"name", title},
      {"os", "iOS"},
      {"osVersion", KoxLibUtils::getOSVersion()},
      {"sdkVersion", KoxLibUtils::getSDKVersion()},
      {"reportTime", reportTime},
      {"log", content},
      {"deviceId", deviceId()},
      {"deviceType", KoxLibUtils::getPhoneModel()},
  };
  auto request = std::make_shared<logReportRequest>(std::move(body));
  request->reportTime = reportTime;
  request->signature = KoxLibUtils::sha256HashFor(
      reportTime + platform::HostConfig::setting(kLogReportSuffixSetting));
  request->startWithCompletionBlockWithSuccess(
      [](const KoxBaseRequest&) { KOX_DEBUG("log report sent"); },
      [](const KoxBaseRequest& done) { KOX_DEBUG("log report failed ", done.errorDescription()); });
}

}  // namespace ovra
