#include "OvraClientLib/Src/MQTT/JuxMQTTSessionManager.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ovra {

namespace {

using State = JuxMQTTSessionManagerState;

constexpr double kFirstRetryInterval = 1.0;

bool isAccepted(State state) { return state == State::Connected || state == State::Reconnected; }

// 3.1.1 grants 0, 1 or 2 and refuses with 0x80; some brokers refuse with an MQTT 5 reason
// code (0x87, 0x8F, ...) even on a 3.1.1 session. Anything but a QoS is a refusal.
bool isRefusedGrant(int qos) { return qos < 0 || qos > 2; }

}  // namespace

// One per connect attempt, so events a transport still delivers for an older attempt reach
// a listener that is no longer the current one and are dropped by the manager.
class JuxMQTTSessionManager::SessionListener : public platform::MqttListener {
 public:
  SessionListener(std::weak_ptr<JuxMQTTSessionManager> manager, std::uint64_t attempt,
                  std::uint64_t session)
      : manager_(std::move(manager)), attempt_(attempt), session_(session) {}

  void onConnected(bool sessionPresent) override {
    if (auto m = manager_.lock()) m->handleConnected(attempt_, sessionPresent);
  }
  void onRefused(int code) override {
    if (auto m = manager_.lock())
      m->handleFailure(attempt_, {code, "connection refused, return code " + std::to_string(code)});
  }
  void onClosed() override {
    if (auto m = manager_.lock()) m->handleClosed(attempt_);
  }
  void onError(const std::string& text) override {
    if (auto m = manager_.lock()) m->handleFailure(attempt_, {kJuxMQTTErrorConnection, text});
  }
  void onProtocolError(const std::string& text) override {
    if (auto m = manager_.lock()) m->handleFailure(attempt_, {kJuxMQTTErrorProtocol, text});
  }
  void onClosedByBroker() override {
    if (auto m = manager_.lock()) m->handleClosedByBroker(attempt_);
  }
  void onDelivered(int mid) override {
    if (auto m = manager_.lock()) m->handleDelivered(session_, mid);
  }
  void onReceived(const std::string& topic, const std::string& payload, int qos,
                  bool retained) override {
    if (auto m = manager_.lock()) m->handleReceived(session_, topic, payload, retained);
  }

 private:
  std::weak_ptr<JuxMQTTSessionManager> manager_;
  std::uint64_t attempt_;
  std::uint64_t session_;
};

std::shared_ptr<JuxMQTTSessionManager> JuxMQTTSessionManager::create(
    platform::MqttTransportFactory factory, JuxMQTTSessionManagerSettings settings) {
  auto manager = std::make_shared<JuxMQTTSessionManager>(PassKey{}, std::move(factory), settings);
  std::weak_ptr<JuxMQTTSessionManager> weak = manager;
  manager->reconnectTimer_ =
      std::make_unique<JuxReconnectTimer>(kFirstRetryInterval, settings.maxConnectionRetryInterval,
                                          [weak](std::int32_t retryTimes, std::int32_t interval) {
                                            if (auto self = weak.lock())
                                              self->onReconnectTimer(retryTimes, interval);
                                          });
  if (settings.connectInForeground) {
    manager->foregroundReconnection_ = std::make_unique<JuxForegroundReconnection>(weak);
  }
  return manager;
}

JuxMQTTSessionManager::JuxMQTTSessionManager(PassKey, platform::MqttTransportFactory factory,
                                             JuxMQTTSessionManagerSettings settings)
    : factory_(std::move(factory)), settings_(settings) {}

JuxMQTTSessionManager::~JuxMQTTSessionManager() = default;

void JuxMQTTSessionManager::setDelegate(std::weak_ptr<MQTTSessionManagerDelegate> delegate) {
  delegate_ = std::move(delegate);
}

void JuxMQTTSessionManager::connectTo(const JuxMQTTConnectParameters& parameters,
                                      JuxMQTTConnectHandler connectHandler) {
  auto keepAlive = shared_from_this();
  const bool hadSession = transport_ != nullptr;
  // The old session goes first, so its broker connection never outlives a replacement (the
  // broker would publish its will) and its attempt chain ends here.
  if (hadSession) disconnectWithDisconnectHandler();
  if (!transport_ || parameters != parameters_) {
    parameters_ = parameters;
    transport_.reset();
    transport_ = factory_ ? factory_() : nullptr;
    ++session_;
    reconnectFlag_ = false;
  }
  setForegroundReconnectionEnabled(true);
  if (hadSession) {
    reconnect(std::move(connectHandler));
  } else {
    connectToInternal(std::move(connectHandler));
  }
}

int JuxMQTTSessionManager::sendData(const std::string& data, const std::string& topic, int qos,
                                    bool retain) {
  // The transport would keep a publish made while the connection is down and send it right
  // after the next CONNACK, ahead of the SUBSCRIBE that routes its answer.
  if (!transport_ || !isAccepted(state_)) return -1;
  return transport_->publish(topic, data, qos, retain);
}

void JuxMQTTSessionManager::disconnectWithDisconnectHandler(
    JuxMQTTDisconnectHandler disconnectHandler) {
  auto keepAlive = shared_from_this();
  ++attempt_;
  attemptInFlight_ = false;
  connectHandler_ = {};
  listener_.reset();
  updateState(State::Closing);
  if (transport_) transport_->disconnect();
  reconnectFlag_ = false;
  reconnectTimer_->stop();
  // Reported here rather than on the transport's closed event, which arrives later through
  // the queue: callers rely on state 6 having been reported when this returns.
  updateState(State::Closed);
  if (disconnectHandler) disconnectHandler(std::nullopt);
}

void JuxMQTTSessionManager::connectToLast(JuxMQTTConnectHandler connectHandler) {
  if (isAccepted(state_)) return;
  reconnectTimer_->resetRetryInterval();
  if (attemptInFlight_) abandonAttempt();
  reconnect(std::move(connectHandler));
}

// The running attempt is ended before a new one starts on the same transport: with its
// listener gone, its late events (and the transport's close of it) reach nobody, and a new
// connect cannot be taken for the old one's close.
void JuxMQTTSessionManager::abandonAttempt() {
  ++attempt_;
  attemptInFlight_ = false;
  connectHandler_ = {};
  listener_.reset();
  if (transport_) transport_->disconnect();
}

void JuxMQTTSessionManager::reconnect(JuxMQTTConnectHandler connectHandler) {
  auto keepAlive = shared_from_this();
  const auto attempt = attempt_;
  updateState(State::Starting);
  if (attempt != attempt_) return;  // the delegate started or ended something meanwhile
  connectToInternal(std::move(connectHandler));
}

void JuxMQTTSessionManager::triggerDelayedReconnect() { reconnectTimer_->schedule(); }

void JuxMQTTSessionManager::connectToInternal(JuxMQTTConnectHandler connectHandler) {
  if (!transport_ || state_ != State::Starting || attemptInFlight_) return;
  auto keepAlive = shared_from_this();
  const auto attempt = ++attempt_;
  if (!reconnectFlag_) {
    updateState(State::Connecting);
    if (attempt != attempt_ || !transport_) return;
  }
  attemptInFlight_ = true;
  connectHandler_ = std::move(connectHandler);
  listener_ = std::make_shared<SessionListener>(weak_from_this(), attempt, session_);
  transport_->setListener(listener_);
  transport_->connect(transportOptions());
}

void JuxMQTTSessionManager::updateState(JuxMQTTSessionManagerState newState) {
  state_ = newState;
  if (!isAccepted(newState)) heldTimer_.cancel();
  tellDelegate(
      [&](MQTTSessionManagerDelegate& d) { d.sessionManagerDidChangeState(*this, newState); });
}

platform::MqttOptions JuxMQTTSessionManager::transportOptions() const {
  const auto& p = parameters_;
  platform::MqttOptions o;
  o.host = p.host;
  o.port = static_cast<int>(p.port);
  o.clientId = p.clientId;
  o.cleanSession = p.clean;
  o.keepAliveSeconds = std::clamp(p.keepalive, 0, 65535);  // 16 bits on the wire
  o.protocolLevel = p.protocolLevel;
  if (p.auth) {
    o.username = p.user;
    o.password = p.pass;
  }
  o.will = p.will;
  o.willTopic = p.willTopic;
  o.willPayload = p.willMsg;
  o.willQos = p.willQos;
  o.willRetain = p.willRetainFlag;
  o.tls = p.tls;
  o.caFile = p.caFile;
  o.inflightWindow = settings_.maxWindowSize;
  o.maxQueuedMessages = settings_.maxMessages;
  o.maxQueuedBytes = settings_.maxSize;
  return o;
}

void JuxMQTTSessionManager::setSubscriptions(Subscriptions subscriptions) {
  const Subscriptions confirmed = effectiveSubscriptions_;
  internalSubscriptions_ = std::move(subscriptions);
  if (!isAccepted(state_) || !transport_) return;
  std::weak_ptr<JuxMQTTSessionManager> weak = weak_from_this();
  const auto attempt = attempt_;
  for (const auto& [topic, qos] : confirmed) {
    if (internalSubscriptions_.count(topic)) continue;
    transport_->unsubscribe({topic}, [weak, attempt, topic = topic](bool ok) {
      auto self = weak.lock();
      if (!self || !ok || !self->isCurrentConnection(attempt)) return;
      self->effectiveSubscriptions_.erase(topic);
    });
  }
  for (const auto& [topic, qos] : internalSubscriptions_) {
    if (confirmed.count(topic)) continue;
    transport_->subscribe(
        {{topic, qos}}, [weak, attempt, topic = topic](bool ok, std::vector<int> granted) {
          auto self = weak.lock();
          if (!self || !ok || granted.empty() || !self->isCurrentConnection(attempt)) return;
          if (isRefusedGrant(granted.front()) || !self->internalSubscriptions_.count(topic)) return;
          self->effectiveSubscriptions_[topic] = granted.front();
        });
  }
}

bool JuxMQTTSessionManager::isCurrentConnection(std::uint64_t attempt) const {
  return attempt == attempt_ && isAccepted(state_);
}

bool JuxMQTTSessionManager::resubscribeAfterConnect(std::uint64_t attempt, bool sessionPresent) {
  const bool sessionKept = !parameters_.clean && reconnectFlag_ && sessionPresent;
  reconnectFlag_ = true;
  if (sessionKept) return true;
  effectiveSubscriptions_.clear();
  if (!transport_) return false;
  if (internalSubscriptions_.empty()) return true;
  std::vector<platform::MqttSubscription> request;
  for (const auto& [topic, qos] : internalSubscriptions_) request.push_back({topic, qos});
  std::weak_ptr<JuxMQTTSessionManager> weak = weak_from_this();
  transport_->subscribe(request, [weak, attempt, request](bool ok, std::vector<int> granted) {
    auto self = weak.lock();
    if (!self || !self->isCurrentConnection(attempt)) return;
    const bool noneGranted = std::all_of(granted.begin(), granted.end(), isRefusedGrant);
    // Some topics granted: the session works for those (a refused one is left out).
    if (!ok || noneGranted) return self->handleSubscribeFault(attempt);
    for (std::size_t i = 0; i < request.size() && i < granted.size(); ++i) {
      const auto& topic = request[i].topic;
      if (isRefusedGrant(granted[i]) || !self->internalSubscriptions_.count(topic)) continue;
      self->effectiveSubscriptions_[topic] = granted[i];
    }
    self->tellSubscribed();
  });
  return false;
}

void JuxMQTTSessionManager::tellSubscribed() {
  tellDelegate([&](MQTTSessionManagerDelegate& d) { d.sessionManagerDidSubscribe(*this); });
}

// A connection without its subscriptions would look alive yet never receive: it is closed
// and retried with the usual back-off, like a connection the broker dropped.
void JuxMQTTSessionManager::handleSubscribeFault(std::uint64_t attempt) {
  if (!isCurrentConnection(attempt)) return;
  auto keepAlive = shared_from_this();
  ++attempt_;  // the closing connection's late events are dropped
  listener_.reset();
  if (transport_) transport_->disconnect();
  lastErrorCode_ = JuxMQTTError{kJuxMQTTErrorSubscribe, "subscription refused or failed"};
  reconnectTimer_->schedule();
  updateState(State::Closed);
}

void JuxMQTTSessionManager::onReconnectTimer(std::int32_t retryTimes, std::int32_t interval) {
  auto keepAlive = shared_from_this();
  const auto attempt = attempt_;
  tellDelegate([&](MQTTSessionManagerDelegate& d) {
    d.sessionManagerDidReconnecting(*this, retryTimes, interval);
  });
  if (attempt != attempt_) return;
  reconnect();
}

void JuxMQTTSessionManager::handleConnected(std::uint64_t attempt, bool sessionPresent) {
  if (attempt != attempt_ || !attemptInFlight_) return;
  auto keepAlive = shared_from_this();
  attemptInFlight_ = false;
  auto handler = std::exchange(connectHandler_, {});
  lastErrorCode_.reset();
  reconnectTimer_->stop();
  const State accepted = reconnectFlag_ ? State::Reconnected : State::Connected;
  // Started before the report, so a delegate that ends the connection from it cancels it.
  heldTimer_ = platform::MainQueue::current().after(
      kHeldBeforeBackOffRestarts, [this] { reconnectTimer_->resetRetryInterval(); });
  // SUBSCRIBE goes out before anyone hears of the connection: delegates publish from the
  // state report, and a broker that routes sessions concurrently (a cluster) would route the
  // answer before the subscription exists and drop it.
  const bool subscribed = resubscribeAfterConnect(attempt, sessionPresent);
  updateState(accepted);
  if (attempt != attempt_) return;
  if (subscribed) tellSubscribed();
  if (handler) handler(std::nullopt);
}

void JuxMQTTSessionManager::handleFailure(std::uint64_t attempt, JuxMQTTError error) {
  if (attempt != attempt_) return;
  auto keepAlive = shared_from_this();
  attemptInFlight_ = false;
  auto handler = std::exchange(connectHandler_, {});
  reconnectTimer_->schedule();
  lastErrorCode_ = error;
  updateState(State::Error);
  if (attempt != attempt_) return;
  if (handler) handler(error);
}

void JuxMQTTSessionManager::handleClosed(std::uint64_t attempt) {
  if (attempt != attempt_) return;
  auto keepAlive = shared_from_this();
  attemptInFlight_ = false;
  connectHandler_ = {};
  updateState(State::Closed);
}

void JuxMQTTSessionManager::handleClosedByBroker(std::uint64_t attempt) {
  if (attempt != attempt_) return;
  auto keepAlive = shared_from_this();
  attemptInFlight_ = false;
  connectHandler_ = {};
  if (state_ != State::Closing) reconnectTimer_->schedule();
  updateState(State::Closed);
}

void JuxMQTTSessionManager::handleReceived(std::uint64_t session, const std::string& topic,
                                           const std::string& payload, bool retained) {
  if (session != session_) return;
  auto keepAlive = shared_from_this();
  tellDelegate([&](MQTTSessionManagerDelegate& d) {
    d.sessionManagerDidReceiveMessage(*this, payload, topic, retained);
  });
  tellDelegate([&](MQTTSessionManagerDelegate& d) { d.handleMessage(payload, topic, retained); });
}

void JuxMQTTSessionManager::handleDelivered(std::uint64_t session, int mid) {
  if (session != session_) return;
  auto keepAlive = shared_from_this();
  const auto msgID = static_cast<std::uint16_t>(mid);
  tellDelegate(
      [&](MQTTSessionManagerDelegate& d) { d.sessionManagerDidDeliverMessage(*this, msgID); });
  tellDelegate([&](MQTTSessionManagerDelegate& d) { d.messageDelivered(msgID); });
}

void JuxMQTTSessionManager::setForegroundReconnectionEnabled(bool enabled) {
  if (foregroundReconnection_) foregroundReconnection_->setEnabled(enabled);
}

bool JuxMQTTSessionManager::foregroundReconnectionEnabled() const {
  return foregroundReconnection_ && foregroundReconnection_->enabled();
}

bool JuxMQTTSessionManager::requiresTearDown() const {
  return state_ != State::Starting && state_ != State::Closed;
}

}  // namespace ovra
