/*
 * Runs the messaging client from login to message acknowledgement. initWithOption stores the API
 * address, connect signs in over HTTP, and the login reply supplies the broker credentials and
 * topics with which the MQTT session is opened. Messages, pings and sync requests are then
 * published as text to the one topic chosen at login, and incoming data is handed to the
 * downstream handler. Published sends wait in pending_ for an answer, a repeat or a time-out. HTTP
 * and MQTT callbacks that need the client hold it weakly, and the calls that start work belong on
 * the main queue.
 */
#include "OvraClientLib/Src/KoxClient.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxRequestConfig.h"
#include "OvraClientLib/Common/NetWork/Request/KoxSignedParams.h"
#include "OvraClientLib/Common/NetWork/Request/UploadDeviceTokenRequest.h"
#include "OvraClientLib/Common/NetWork/Request/UserLoginRequest.h"
#include "OvraClientLib/Common/NetWork/Request/UserLogoutRequest.h"
#include "OvraClientLib/Common/NetWork/Request/getUserInfoRequest.h"
#include "OvraClientLib/Common/NetWork/Request/logReportRequest.h"
#include "OvraClientLib/Common/Utils/ConsistentHash/conhash.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/Src/KoxDownstream.h"
#include "OvraClientLib/Src/KoxHDeviceIdentifier.h"
#include "OvraClientLib/Src/KoxServerUrlSave.h"
#include "OvraClientLib/Src/Message/KoxOutgoingMessage.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/MainQueueCheck.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Http.h"
#include "platform/net/Query.h"

namespace ovra {

namespace {

using platform::Json;
using platform::loose::textMember;

constexpr const char* kUdidFailed = "获取设备UDID失败";
// The first try counts: 3 means one login and at most two repeats.
constexpr int kLoginAttempts = 3;
// Places each topic takes on the hash ring. Another value would spread users differently, so some
// would change topic at their next login.
constexpr std::uint32_t kVirtualNodes = 16;

// A function-local static exists from its first use, whatever the order in which other statics are
// initialised. resetForTesting swaps the client held in it.
std::shared_ptr<KoxClient>& sharedSlot() {
  static std::shared_ptr<KoxClient> client;
  return client;
}

// The content of a login or logout report: result and description only.
std::string resultReport(const Json& reply) {
  // The reply is not copied whole because a login reply also carries the broker's user name and
  // password under "data".
  Json report = Json::object();
  if (const Json* result = platform::jsonMember(reply, "result")) report["result"] = *result;
  report["description"] = textMember(reply, "description");
  return platform::dumpJson(report);
}

// A request body for a log report: its diagnostic fields, without the named secrets.
std::string bodyReport(Json body, std::initializer_list<const char*> secrets) {
  // The body came in by value, so erasing here leaves the caller's copy intact; tryConnect still
  // sends its signature and device token after this report. Erasing a key that is absent does
  // nothing.
  for (const char* key : secrets) body.erase(key);
  return platform::dumpJson(body);
}

std::string descriptionReport(std::string_view description) {
  return platform::dumpJson(Json{{"description", std::string(description)}});
}

}  // namespace

// Creates the client on first use. It has to be owned by a shared_ptr, because weak_from_this,
// which the callbacks rely on, yields an empty pointer otherwise. The empty factory makes the
// constructor choose the Mosquitto transport.
KoxClient& KoxClient::sharedKoxClient() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<KoxClient>(PassKey{}, platform::MqttTransportFactory{});
  return *slot;
}

void KoxClient::resetForTesting(platform::MqttTransportFactory factory) {
  // A reference obtained earlier from sharedKoxClient dangles after this unless something else
  // still owns the old client. Replies on their way to the old client find their weak pointer
  // expired and do nothing.
  sharedSlot() = std::make_shared<KoxClient>(PassKey{}, std::move(factory));
}

// weak_from_this is still empty while the constructor runs, so the session manager gets its
// delegate later, in InnerConnect. The downstream handler and the media sender take a plain
// reference, which holds because this object owns them both.
KoxClient::KoxClient(PassKey, platform::MqttTransportFactory factory) {
  if (!factory) factory = platform::makeMosquittoTransport;
  mqttManager_ = JuxMQTTSessionManager::create(std::move(factory));
  downstream_ = std::make_unique<KoxDownstream>(*this);
  media_ = std::make_unique<KoxMediaSender>(*this);
  KoxLibUtils::setDeviceIdentifierSource([] { return KoxHDeviceIdentifier::deviceIdentifier(); });
}

// Defined here, where the types held by unique_ptr are complete, as their deletion requires.
KoxClient::~KoxClient() = default;

bool KoxClient::waitForUploadsForTesting(platform::Duration timeout) {
  return media_->waitForUploads(timeout);
}

void KoxClient::setThumbnailEncoder(ThumbnailEncoder encoder) {
  media_->setThumbnailEncoder(std::move(encoder));
}

// --- Start-up and login ------------------------------------------------------------------

void KoxClient::initWithOption(const KoxInitOption& option) {
  OVRA_CHECK_MAIN_QUEUE();
  // Blank or different, the saved URL becomes this start's.
  auto& saved = KoxServerUrlSave::shareServerUrlSave();
  saved.IMloginDomainName = option.apiUrl;
  // A failed save is only logged: this run goes on with the new address, which is already set in
  // memory.
  if (!saved.saveData()) KOX_DEBUG("服务器地址保存失败");
  initOption_ = option;
  isApiVersion2_ = option.isApiVersion2;
  std::weak_ptr<KoxClient> weak = weak_from_this();
  // The flag is read through the client each time it is asked for, not copied now. Once the client
  // is gone the source answers false instead of touching a destroyed object.
  KoxRequestConfig::shared().setApiVersion2Source([weak] {
    auto self = weak.lock();
    return self && self->isApiVersion2();
  });
  KoxLibUtils::setLogEnable(option.debug);
}

void KoxClient::setKoxConnectionStatusChangeDelegate(
    std::weak_ptr<KoxConnectionStatusChangeDelegate> d) {
  // Delegates are held weakly: the host keeps them alive, and one it lets go is no longer called.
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

// Starts a chain of up to kLoginAttempts logins. Each call raises connectGeneration_, so login
// replies that belong to an earlier call are dropped when they arrive. Run initWithOption first,
// since without it the base URL is set to empty.
void KoxClient::connect(const KoxConnectOption& option, KoxSuccessBlock success,
                        KoxErrorBlock error, KoxTokenIncorrectBlock /*tokenIncorrect*/) {
  OVRA_CHECK_MAIN_QUEUE();
  connectOption_ = option;
  KoxRequestConfig::shared().setBaseUrl(initOption_ ? initOption_->apiUrl : std::string());
  mReconnectTimes_ = kLoginAttempts;
  const std::uint64_t generation = ++connectGeneration_;
  // Checked before the chain starts, so a missing device id reaches the caller at once with 4016
  // and no login request is sent.
  if (KoxLibUtils::isBlankString(KoxLibUtils::getFirstDeviceUDID())) {
    if (error) error(4016, kUdidFailed);
    return;
  }
  // Attempts 1 and 2 fail silently into the next one; only the third reaches the caller.
  std::weak_ptr<KoxClient> weak = weak_from_this();
  // The chain holds itself only weakly; the request in flight keeps the next step alive.
  auto attempt = std::make_shared<std::function<void(int)>>();
  // A shared_ptr captured by the very function it owns would form a cycle and leak.
  std::weak_ptr<std::function<void(int)>> weakAttempt = attempt;
  *attempt = [weak, generation, success, error, weakAttempt](int number) {
    auto self = weak.lock();
    auto chain = weakAttempt.lock();
    if (!self || !chain) return;
    AttemptError next = [weak, generation, error, chain, number](std::int64_t code,
                                                                 const std::string& message) {
      auto client = weak.lock();
      // A newer connect has taken over, so this chain stops without a further attempt and without
      // calling error.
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

// Makes one login attempt. The counter lowered here feeds only the debug lines; the attempt number
// carried by the chain decides when to stop. error is supplied by connect and so is called
// untested, unlike the caller's own blocks.
void KoxClient::tryConnect(std::uint64_t generation, KoxSuccessBlock success, AttemptError error) {
  --mReconnectTimes_;
  if (KoxLibUtils::isBlankString(KoxLibUtils::getFirstDeviceUDID())) {
    error(4016, kUdidFailed);
    return;
  }
  const KoxConnectOption& option = *connectOption_;
  Json body = KoxSignedParams::body(
      option.appId, option.userId, option.accessToken,
      {
          {"deviceId", deviceId()},
          {"sdkVersion", KoxLibUtils::kFixedSDKVersion},
          {"osVersion", KoxLibUtils::getOSVersion()},
          {"vendor", KoxLibUtils::getDeviceVendor()},
          {"model", KoxLibUtils::getPhoneModel()},
          {"kickout", option.kickout ? "true" : "false"},
          {"userType", std::to_string(option.userType)},
          {"status", option.status},
          {"deviceToken", pushToken_ ? pushToken_->getDeviceTokenWithNSString() : std::string()},
          {"bundleId", platform::HostConfig::bundleId()},
      });
  logReport("调用连接方法", bodyReport(body, {"signature", "deviceToken"}));
  KOX_DEBUG("request Url:", KoxRequestConfig::shared().baseUrl(), "/user/login attempts left ",
            mReconnectTimes_);

  // The body is moved away here, so anything that reports or logs it has to come before this line.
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

// An HTTP success is not yet a login: the reply's own result decides. The MQTT session is started
// before the push token is uploaded, and success waits for that upload where one is needed. A
// failed upload goes to the same error block as a refused login, so it uses up an attempt and the
// whole login is repeated.
void KoxClient::handleLoginReply(std::uint64_t /*generation*/, const Json& reply,
                                 const KoxSuccessBlock& success, const AttemptError& error) {
  if (!KoxSignedParams::replySucceeded(reply)) {
    logReport("调用连接方法失败", resultReport(reply));
    const std::string description = textMember(reply, "description");
    KOX_DEBUG("请求连接服务器返回失败 : ", description, " 剩余连接次数:", mReconnectTimes_);
    error(4003, description);
    return;
  }
  logReport("调用连接方法成功", resultReport(reply));
  // Set before the MQTT start, because startMqttFromLogin hashes userId_ to choose the publish
  // topic.
  userId_ = connectOption_->userId;
  if (const Json* data = platform::jsonObject(reply, "data")) startMqttFromLogin(*data);
  if (!pushToken_ || pushToken_->getUploadedDeviceToken()) {
    // This records an accepted login, not a live broker session; sessionLive answers that
    // question.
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

// Tells the service about the logout and logs the outcome. Unlike disconnect it leaves the MQTT
// session, the ping timer and bConnected_ as they are, and the host gets no callback.
void KoxClient::userLogout(bool isReceivePush) {
  OVRA_CHECK_MAIN_QUEUE();
  if (!bConnected_ || !connectOption_) {
    KOX_DEBUG("未连接服务器");
    return;
  }
  const KoxConnectOption& connect = *connectOption_;
  Json body = KoxSignedParams::body(
      connect.appId, userId_, connect.accessToken,
      {{"isReceivePush", isReceivePush ? "true" : "false"}, {"deviceId", deviceId()}});
  auto request = std::make_shared<UserLogoutRequest>(std::move(body));
  request->startWithCompletionBlockWithSuccess(
      [](const KoxBaseRequest& done) {
        KOX_DEBUG("userLogout result ", textMember(done.responseJSONObject(), "result"));
      },
      [](const KoxBaseRequest& done) { KOX_DEBUG("userLogout failed ", done.errorDescription()); });
}

void KoxClient::setDeviceTokenData(const std::string& data) {
  OVRA_CHECK_MAIN_QUEUE();
  // Kept even before the first connect, so that the login body and the upload after the login can
  // carry it.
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

// Reports a refusal by the service and a failed transfer alike with code -1; only the text tells
// them apart. handleLoginReply ignores that code and passes 4003 on.
void KoxClient::uploadDeviceToken(const std::string& appId, const std::string& userId,
                                  const std::string& accessToken, KoxSuccessBlock success,
                                  KoxErrorBlock error) {
  Json body = KoxSignedParams::body(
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
        if (KoxSignedParams::replySucceeded(done.responseJSONObject())) {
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

// Chooses one publish topic for this user and opens the broker session. The choice is a consistent
// hash of userId_ over the offered topics: the same list gives the same topic again, and dropping
// one topic moves mainly the users who were on it. Three topics, for example, take 3 x 16 = 48
// places on the ring. If a needed part of the reply is absent, it returns before publishTopic_ is
// touched.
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
  // Sized once and not grown afterwards: the ring is given pointers to these elements, and a
  // reallocation would leave them dangling. The vector also has to outlive the ring, which is
  // released below.
  std::vector<ring_node> nodes(topics.size());
  auto ring = conhash_init(nullptr);
  for (std::size_t i = 0; i < topics.size(); ++i) {
    conhash_set_node(&nodes[i], topics[i], kVirtualNodes);
    if (conhash_add_node(ring.get(), &nodes[i]) != 0) KOX_DEBUG("gateway 无法加入: ", topics[i]);
  }
  const ring_node* chosen = conhash_lookup(ring.get(), userId_.c_str());
  std::optional<std::string> topic;
  // Copied out before the ring is released, so the topic does not depend on the ring's memory.
  // When the lookup finds nothing, topic stays empty and no connection is opened.
  if (chosen) topic = chosen->identifier;
  conhash_fini(std::move(ring));
  if (!topic) return;
  KOX_DEBUG("使用的gateway = [", *topic, "]");
  // Stored before connecting, because pings, sync requests and sends all publish to it once the
  // session stands.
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
  // Delegate and subscriptions are in place before connectTo, so that the first state change and
  // the first subscription round are not missed.
  mqttManager_->setDelegate(weak_from_this());
  JuxMQTTSessionManager::Subscriptions wanted;
  // 2 is MQTT's "exactly once" quality of service. The topic is the key, so one listed twice is
  // subscribed once.
  for (const auto& topic : subTopics) wanted[topic] = 2;
  KOX_DEBUG("subTopic count = ", wanted.size());
  mqttManager_->setSubscriptions(std::move(wanted));
  KOX_DEBUG("pushTopic = ", pushTopic);

  // Every login that reaches the broker step passes here, so the previous timer is stopped first;
  // two running timers would double the pings.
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
  // With a clean session the broker keeps neither subscriptions nor undelivered messages from the
  // last connection. What was missed has to be fetched, hence the sync request after each connect
  // and reconnect.
  parameters.clean = true;
  parameters.auth = true;
  parameters.user = userName;
  parameters.pass = passWord;
  // The broker itself publishes the will to the publish topic when the connection ends without a
  // proper MQTT disconnect.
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
  // The password is left out here, as it is from the debug line above; keep it so when adding
  // fields.
  logReport("调用MQTT连接", platform::dumpJson(Json{{"clientEndPoint", host},
                                                    {"userName", userName},
                                                    {"clientId", clientId},
                                                    {"pushTopic", pushTopic},
                                                    {"subTopics", subTopics}}));

  mqttManager_->connectTo(parameters, [weak](const std::optional<JuxMQTTError>& error) {
    auto self = weak.lock();
    if (!self) return;
    // An error object whose code is 0 counts as a successful connection.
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
  // Control strings only: the next ping or sync request carries the same again.
  if (mqttManager_->sendData(text, publishTopic_, qos, false) < 0) KOX_DEBUG("mqtt 发送失败");
}

// Sends whose acknowledgement went down with the old connection (held by the broker, or
// answered before this client was subscribed again) are published again once the new
// subscriptions stand, so their answers are routed here; the service keys on the message
// UUID, and the first acknowledgement settles the send.
void KoxClient::republishPending(platform::TimePoint lastPublishedBy) {
  const platform::TimePoint now = platform::MainQueue::current().now();
  for (PendingSend& entry : pending_.entriesToPublish()) {
    // An entry without a payload has nothing to repeat, and one published after the bound is still
    // within its wait. With a bound of 12:00:00, an entry last published at 11:59:58 goes out
    // again and one from 12:00:01 is left alone.
    if (entry.payload.empty() || entry.lastPublished > lastPublishedBy) continue;
    // Refused or not, the next try comes with the next wait or reconnection.
    entry.lastPublished = now;
    if (mqttManager_->sendData(entry.payload, publishTopic_, 2, false) < 0) {
      KOX_DEBUG("mqtt 重发失败 ", entry.message ? entry.message->messageUUID : std::string());
    }
  }
}

// Sets the single acknowledgement timer to the earliest moment at which a pending send must be
// repeated or given up. Call it after adding to pending_, or the new send may have no timer
// watching it. With nothing pending the timer is stopped.
void KoxClient::watchAcks() {
  const auto due = pending_.nextDue(kAckRepeatAfter, kAckGiveUpAfter);
  if (!due) {
    ackTimer_.cancel();
    return;
  }
  auto& queue = platform::MainQueue::current();
  // A moment already past would give a negative wait, so it is cut to zero: due in 5 s waits 5 s,
  // due 3 s ago runs as soon as the queue allows.
  const platform::Duration wait = std::max(platform::Duration::zero(), *due - queue.now());
  ackTimer_ = queue.after(wait, [this] { ackWaitOver(); });
}

// Without a bound a send the broker took but the service never answered (a service away, or
// a delivery lost on its way) would wait for ever, its row spinning: every send ends in one
// outcome. The repeat is what a reconnection does too.
void KoxClient::ackWaitOver() {
  const platform::TimePoint now = platform::MainQueue::current().now();
  // Expired sends leave pending_ before their error blocks run. A late answer therefore finds no
  // entry to settle a second time, and a block that sends again does not alter a list being
  // walked. The limit counts from the first publication, so repeats do not extend it.
  for (PendingSend& lost : pending_.takeFirstPublishedBy(now - kAckGiveUpAfter)) {
    KOX_DEBUG("mqtt 回执超时 ", lost.message ? lost.message->messageUUID : std::string());
    if (lost.errorBlock) lost.errorBlock(lost.message, 4004, "当前网络不畅通");
  }
  if (sessionLive()) {
    // The bound spares recent sends: only those whose last publication is at least kAckRepeatAfter
    // old go out again.
    republishPending(now - kAckRepeatAfter);
  } else {
    // The reconnection publishes them again; until then the wait starts over.
    for (PendingSend& entry : pending_.entriesToPublish()) {
      // Without this the entry would stay overdue, and watchAcks would arm a zero wait over and
      // over until the connection returned.
      if (entry.lastPublished <= now - kAckRepeatAfter) entry.lastPublished = now;
    }
  }
  watchAcks();
}

void KoxClient::sendMQTTMessagePing() {
  const std::string appId = connectOption_ ? connectOption_->appId : std::string();
  // Fields are joined by "|" in a fixed order: app a, user u and device d give "[PING]|a|u|d".
  const std::string ping = "[PING]|" + appId + "|" + userId_ + "|" + deviceId();
  // Before the broker accepted the connection there is nothing to ping on (a ping asked for
  // while logging in would fail in the transport); the accepted connect pings at once, and
  // pings of the timer while reconnecting would only pile up in the outgoing queue.
  if (!sessionLive()) {
    KOX_DEBUG("PING skipped, not connected");
    return;
  }
  KOX_DEBUG("PING ", ping, " Topic:", publishTopic_);
  publish(ping, 1);
}

// Announces the sync and requests it at once. After a connect the two steps are split: the state
// change announces it, and sessionManagerDidSubscribe sends the request.
void KoxClient::syncRequestSessionUnreadCount() {
  tellConnect([](auto& d) { d.onDataSyncing(); });
  publishSyncRequest();
}

void KoxClient::publishSyncRequest() {
  // Counting starts afresh with each request, so nothing carries over from an earlier or
  // broken-off sync.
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
  // App a, user u and target g-1 being added give "[SESSION REPORT]|a|u|g-1|ADD".
  publish("[SESSION REPORT]|" + appId + "|" + user + "|" + targetId + "|" +
              (addOrRemove ? "ADD" : "REMOVE"),
          2);
}

// Unlike the other control strings, this one takes nothing from the connect option: the caller
// supplies every field except the constant 1.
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
      // Only a flag is set here; sessionManagerDidSubscribe consumes it. The host hears
      // onDataSyncing before onConnected, and the reconnect branch keeps the same order.
      syncWhenSubscribed_ = true;
      tellConnect([](auto& d) { d.onConnected(); });
      break;
    case JuxMQTTSessionManagerState::Reconnected:
      tellConnect([](auto& d) { d.onDataSyncing(); });
      syncWhenSubscribed_ = true;
      // A first connection sets the sync flag alone. A reconnection may also have sends whose
      // answers were lost with the old connection, so it asks for those to be published again.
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
  // exchange clears the flag as it reads it, so another subscription round on the same connection
  // does not sync again. The sync request goes out ahead of the repeated sends.
  if (std::exchange(syncWhenSubscribed_, false)) publishSyncRequest();
  if (std::exchange(republishWhenSubscribed_, false)) republishPending();
}

void KoxClient::sessionManagerDidReconnecting(JuxMQTTSessionManager& /*sessionManager*/,
                                              std::int32_t retryCount, std::int32_t interval) {
  KOX_DEBUG("didReconnecting ", retryCount, " ", interval);
  tellConnect([&](auto& d) { d.onReConnecting(retryCount, interval); });
  logReport("断开重连中", descriptionReport("断开重连中"));
  // An interval of 32 reports just onReConnecting, while one of 64 reports onDisConnected right
  // after it. This repeats for each further retry at 64 or more, so the host can hear it several
  // times in one outage.
  if (interval >= 64) tellConnect([](auto& d) { d.onDisConnected(); });
}

// Logs out at the service first and closes the local session only once the reply accepts it. On a
// refusal or a failed request the ping timer, the MQTT session and bConnected_ stay as they were,
// so the host can call again. connectOption_ and userId_ are kept after a success too.
void KoxClient::disconnect(const std::optional<OvraDisConnectOption>& option,
                           KoxSuccessBlock success, KoxErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  if (!connectOption_) {
    KOX_DEBUG("未链接服务器");
    if (error) error(4003, "未链接服务器");
    return;
  }
  const KoxConnectOption& connect = *connectOption_;
  Json body = KoxSignedParams::body(
      connect.appId, connect.userId, connect.accessToken,
      {{"deviceId", deviceId()}, {"isReceivePush", option && option->isReceivePush ? 1 : 0}});
  logReport("调用断开连接方法", bodyReport(body, {"signature"}));
  KOX_DEBUG("request Url:", KoxRequestConfig::shared().baseUrl(), "/user/logout");

  auto request = std::make_shared<UserLogoutRequest>(std::move(body));
  std::weak_ptr<KoxClient> weak = weak_from_this();
  request->startWithCompletionBlockWithSuccess(
      [weak, success, error](const KoxBaseRequest& done) {
        auto self = weak.lock();
        if (!self) return;
        const Json& reply = done.responseJSONObject();
        if (!KoxSignedParams::replySucceeded(reply)) {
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

// --- Downstream --------------------------------------------------------------------------

void KoxClient::handleMessage(const std::string& data, const std::string& /*topic*/,
                              bool /*retained*/) {
  // Only the text is passed on; the topic it came from and the retained flag play no part.
  downstream_->handleMessage(data);
}

bool KoxClient::recvMessageCheck(const Json* dictionary) {
  return KoxDownstream::recvMessageCheck(dictionary);
}

bool KoxClient::isUnSupportMessageState(std::int64_t status) {
  return KoxDownstream::isUnSupportMessageState(status);
}

std::shared_ptr<OvraMessage> KoxClient::createUnSupportMsg(const Json& message) {
  return KoxDownstream::createUnSupportMsg(message);
}

// --- Sending -------------------------------------------------------------------------------

void KoxClient::setSendPushExtra(std::int64_t kind) {
  static const char* const kSources[] = {"", "Pliv", "Xov", "Wusk", "Ostrel"};
  // The upper bound is the last index of kSources and has to change with it. A kind of 2 selects
  // "Xov", 0 clears an earlier choice, and a number out of range leaves the current choice in
  // place.
  if (kind < 0 || kind > 4) return;
  sendPushSource_ = kSources[kind];
}

// Connected stands after a first connect and Reconnected after a drop; messages can be published
// in both. Testing only the first would refuse sends after any reconnection.
bool KoxClient::sessionLive() {
  return mqttManager_->state() == JuxMQTTSessionManagerState::Connected ||
         mqttManager_->state() == JuxMQTTSessionManagerState::Reconnected;
}

// Publishes a message, or hands it to the media sender when it has no direct content. Checks run
// from the cheapest to the publication itself, and each refusal with a message at hand ends in the
// error block. A null content returns without any callback. Once published, the send stays in
// pending_ and is settled from there.
void KoxClient::sendMessage(const KoxMessageSendOption& option, KoxProgressBlock progress,
                            KoxSendSuccessBlock success, KoxSendErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  std::shared_ptr<OvraMessage> message = option.content;
  if (!message) return;
  if (KoxOutgoingMessage::origin(*message).empty()) {
    // Nothing could ever be published for it: refused before a file is read or committed,
    // a message published or an acknowledgement waited for.
    if (error) error(message, 4004, KoxOutgoingMessage::kUnknownOriginText);
    return;
  }
  std::string kind;
  auto content = KoxOutgoingMessage::directContent(*message, kind);
  if (!content) {
    // The blocks are moved into the media sender, which answers for the outcome from now on; they
    // are empty here afterwards.
    media_->sendMedia(option, std::move(progress), std::move(success), std::move(error));
    return;
  }
  const Json* text = platform::jsonMember(*content, "content");
  // Only a "content" member that is text becomes the push text; other kinds of content give an
  // empty one.
  const std::string pushText = text && text->is_string() ? text->get<std::string>() : "";
  if (!sessionLive()) {
    // One outcome per send: a send that cannot go out is not kept waiting for an ack.
    if (error) error(message, 4004, "当前网络不畅通");
    return;
  }
  Json record = KoxOutgoingMessage::record(
      connectOption_ ? connectOption_->appId : std::string(), userId_, *message, kind, *content,
      KoxOutgoingMessage::pushObject(option, pushText, sendPushSource_));
  // A target named in the option replaces what the record holds. Both fields are written together
  // so that they cannot name different targets.
  if (!option.targetId.empty()) {
    record["receiverId"] = option.targetId;
    record["targetId"] = option.targetId;
  }
  std::string payload = KoxOutgoingMessage::payload(KoxOutgoingMessage::origin(*message), record);
  KOX_DEBUG("发送Text的消息:", payload);
  if (mqttManager_->sendData(payload, publishTopic_, 2, false) < 0) {
    // Refused by the transport (outgoing queue full): no ack can ever come for it.
    if (error) error(message, 4004, "当前网络不畅通");
    return;
  }
  // Added only after the transport has taken the payload; an entry made earlier could report a
  // refused send twice, once here and once at its time-out. The payload is moved in last because
  // republishPending needs the exact text again.
  pending_.add(
      {message, std::move(progress), std::move(success), std::move(error), std::move(payload)});
  watchAcks();
}

// Publishes the request to withdraw a message and, where the option carries the message object,
// tracks it in pending_ as a send is tracked, with the same repeat and time-out. An empty message
// id is refused with 4010 and a null message, so error blocks have to accept null.
void KoxClient::revokeMessage(const KoxMessageRevokeOption& option, KoxProgressBlock progress,
                              KoxSendSuccessBlock success, KoxSendErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  if (option.msgId.empty()) {
    if (error) error(nullptr, 4010, "消息ID不存在,请稍后撤回");
    return;
  }
  const std::string appId = connectOption_ ? connectOption_->appId : std::string();
  // App a, user u, target g-1 and message 7 give "[REVOKE]|a|u|g-1|7".
  const std::string payload =
      "[REVOKE]|" + appId + "|" + userId_ + "|" + option.targetId + "|" + option.msgId;
  KOX_DEBUG("发送Text的消息:", payload);
  if (mqttManager_->sendData(payload, publishTopic_, 2, false) < 0) {
    // Refused by the transport, as a send: no ack can ever come for it.
    if (error) error(option.content, 4004, "当前网络不畅通");
    return;
  }
  // Without the message object there is nothing to track: the request has gone out, but no answer
  // is waited for.
  if (!option.content) return;
  pending_.add(
      {option.content, std::move(progress), std::move(success), std::move(error), payload});
  watchAcks();
}

// Looks up one user's profile. Without a login or with a blank id it only logs, and neither block
// is called. The reply handlers do not capture the client, so the answer is delivered even if the
// client has been replaced meanwhile.
void KoxClient::getUserInfo(const std::string& contactUserId,
                            std::function<void(std::shared_ptr<KoxContactDetail>)> success,
                            KoxErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  if (!bConnected_ || !connectOption_) {
    KOX_DEBUG("未连接服务器");
    return;
  }
  if (KoxLibUtils::isBlankString(contactUserId)) {
    KOX_DEBUG("contactId is nil");
    return;
  }
  const KoxConnectOption& option = *connectOption_;
  Json query = KoxSignedParams::body(option.appId, option.userId, option.accessToken,
                                     {{"contactUserId", contactUserId}, {"deviceId", deviceId()}});
  auto request = std::make_shared<getUserInfoRequest>(std::move(query));
  request->startWithCompletionBlockWithSuccess(
      [success, error](const KoxBaseRequest& done) {
        const Json& reply = done.responseJSONObject();
        const Json* data = platform::jsonMember(reply, "data");
        if (KoxSignedParams::replySucceeded(reply) && data && !data->is_null()) {
          // fromJson gives null for data that is not an object, so a success block has to expect a
          // null pointer.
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
  // rfind with position 0 compares only the start of the text: "g-12" is a group, "xg-12" is not,
  // and an absent id is not one either.
  return targetId && targetId->rfind("g-", 0) == 0;
}

// Builds a download address signed with the current login. The user id comes from the last
// accepted login, while app id and token come from the latest connect call.
std::string KoxClient::genFileUrlWithFileId(const std::string& fileId) {
  if (KoxLibUtils::isBlankString(fileId)) {
    KOX_DEBUG("strFileId is Null");
    return {};
  }
  const std::string appId = connectOption_ ? connectOption_->appId : std::string();
  const std::string token = connectOption_ ? connectOption_->accessToken : std::string();
  const std::string apiUrl = initOption_ ? initOption_->apiUrl : std::string();
  // An apiUrl ending in "/v1" gives ".../v1/im/file/download" with API version 2 and
  // ".../v1/file/download" without it.
  const std::string base = apiUrl + (isApiVersion2_ ? "/im/file/download" : "/file/download");
  platform::HttpParams query = KoxSignedParams::query(appId, userId_, token);
  // Appended after the signed parameters have been made, so query() does not see these two.
  query.emplace_back("fileId", fileId);
  query.emplace_back("deviceId", deviceId());
  return base + "?" + platform::encodeQuery(query);
}

// Keeps only the fileId of an older address and builds a new one around it, so a stored address
// can be renewed after the token or the API address has changed. An address without a fileId gives
// "".
std::string KoxClient::updateWithFileUrl(const std::string& url) {
  const std::string fileId = platform::queryItem(url, "fileId");
  if (KoxLibUtils::isBlankString(fileId)) return {};
  return genFileUrlWithFileId(fileId);
}

void KoxClient::sendATMessageRead(const KoxATMessageReadOption& option) {
  OVRA_CHECK_MAIN_QUEUE();
  std::string payload;
  if (option.groupId.size() > 2 && option.groupId.rfind("g-", 0) == 0 && !option.msgId.empty()) {
    const std::string appId = connectOption_ ? connectOption_->appId : std::string();
    payload = "[AT ACK]|" + appId + "|" + userId_ + "|" + option.groupId + "|" + option.msgId;
  }
  KOX_DEBUG("ACK ", payload, " Topic:", publishTopic_);
  if (mqttManager_->sendData(payload, publishTopic_, 2, false) < 0) KOX_DEBUG("ACK 发送失败");
}

// Sends one diagnostic entry. It needs a start option and a connect option with app and user id,
// and otherwise returns without sending. The outcome goes only to the debug lines, so a lost
// report does not disturb the operation it describes.
void KoxClient::logReport(const std::string& title, const std::string& content) {
  OVRA_CHECK_MAIN_QUEUE();
  if (!initOption_) {
    KOX_DEBUG("未初始化sdk");
    return;
  }
  if (!connectOption_ || connectOption_->appId.empty() || connectOption_->userId.empty()) return;
  if (KoxLibUtils::isBlankString(KoxRequestConfig::shared().baseUrl())) {
    KOX_DEBUG("设置apiURL ", initOption_->apiUrl);
    // A blank base URL is filled from the start option, so that a report made before connect has
    // set one still has an address.
    KoxRequestConfig::shared().setBaseUrl(initOption_->apiUrl);
  }
  // The appended zeros turn seconds into milliseconds: 1700000000 becomes 1700000000000. The same
  // text goes into the body, the request and the hash, so it is made once; a second clock reading
  // could break their agreement.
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
  // Hashes the report time followed directly by the configured suffix. The suffix is used only for
  // the hash and is not written into the body.
  request->signature = KoxLibUtils::sha256HashFor(
      reportTime + platform::HostConfig::setting(kLogReportSuffixSetting));
  request->startWithCompletionBlockWithSuccess(
      // An HTTP 200 can still carry a refusal (a wrong key): the reply's result decides.
      [](const KoxBaseRequest& done) {
        const Json& reply = done.responseJSONObject();
        if (KoxSignedParams::replySucceeded(reply)) {
          KOX_DEBUG("log report sent");
        } else {
          KOX_DEBUG("log report refused ", textMember(reply, "result"), " ",
                    textMember(reply, "description"));
        }
      },
      [](const KoxBaseRequest& done) { KOX_DEBUG("log report failed ", done.errorDescription()); });
}

}  // namespace ovra
