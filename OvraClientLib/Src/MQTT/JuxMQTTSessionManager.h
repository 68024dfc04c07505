// Keeps the messaging client's one MQTT connection: connection parameters, the seven-state
// machine, re-subscription after every connect, back-off reconnection and reconnection when
// the app becomes active. Owned by KoxClient, which is also its (weak) delegate. Main queue only.
//
//   auto manager = JuxMQTTSessionManager::create(platform::makeMosquittoTransport);
//   manager->setDelegate(client);
//   manager->setSubscriptions({{"topic/a", 2}});
//   manager->connectTo(parameters, [](const std::optional<JuxMQTTError>& error) { ... });
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "OvraClientLib/Src/MQTT/JuxForegroundReconnection.h"
#include "OvraClientLib/Src/MQTT/JuxReconnectTimer.h"
#include "OvraClientLib/Src/MQTT/MQTTSessionManagerDelegate.h"
#include "platform/net/MqttTransport.h"

namespace ovra {

// Why a connect failed. code: the CONNACK return code (1..5) of a refusal, else one of the
// kJuxMQTTError... codes. description is the transport's text (never carries credentials).
struct JuxMQTTError {
  int code = 0;
  std::string description;
};

inline constexpr int kJuxMQTTErrorConnection = -1;  // socket, TLS or keep-alive failure
inline constexpr int kJuxMQTTErrorProtocol = -2;    // broker broke the protocol
inline constexpr int kJuxMQTTErrorSubscribe = -3;   // the subscriptions after a connect failed

// Everything a connect call names. Any difference from the kept set makes a new session.
struct JuxMQTTConnectParameters {
  std::string host;
  std::uint32_t port = 8883;
  bool tls = true;
  int keepalive = 60;  // seconds
  bool clean = true;
  bool auth = false;  // send user and pass
  std::string user;
  std::string pass;
  bool will = false;
  std::string willTopic;
  std::string willMsg;
  std::uint8_t willQos = 0;
  bool willRetainFlag = false;
  std::string clientId;
  std::string caFile;  // empty: the system's trusted CAs; the broker is always verified
  std::uint8_t protocolLevel = 4;

  bool operator==(const JuxMQTTConnectParameters&) const = default;
};

struct JuxMQTTSessionManagerSettings {
  int maxWindowSize = 16;
  int maxMessages = 1024;
  std::size_t maxSize = 64u * 1024u * 1024u;
  double maxConnectionRetryInterval = 64.0;  // seconds
  bool connectInForeground = true;
};

// Called with no error once the broker accepted, or with the error of a failed attempt.
using JuxMQTTConnectHandler = std::function<void(const std::optional<JuxMQTTError>& error)>;
using JuxMQTTDisconnectHandler = std::function<void(const std::optional<JuxMQTTError>& error)>;

class JuxMQTTSessionManager : public std::enable_shared_from_this<JuxMQTTSessionManager> {
 public:
  // topic -> QoS
  using Subscriptions = std::map<std::string, int>;

  // A connection the broker accepted and kept this long restarts the back-off at its first
  // interval. One dropped sooner keeps the grown interval: a broker that accepts and drops at
  // once is then not retried every second.
  static constexpr platform::Duration kHeldBeforeBackOffRestarts = std::chrono::seconds(10);

  // factory makes the transport of each new session (tests pass a fake one).
  static std::shared_ptr<JuxMQTTSessionManager> create(platform::MqttTransportFactory factory,
                                                       JuxMQTTSessionManagerSettings settings = {});
  ~JuxMQTTSessionManager();
  JuxMQTTSessionManager(const JuxMQTTSessionManager&) = delete;
  JuxMQTTSessionManager& operator=(const JuxMQTTSessionManager&) = delete;

  void setDelegate(std::weak_ptr<MQTTSessionManagerDelegate> delegate);
  std::shared_ptr<MQTTSessionManagerDelegate> delegate() const { return delegate_.lock(); }

  // Closes any current session first (states 5, 6), then connects: the same session again
  // when the parameters are unchanged, else a new one. Ends any running attempt chain: its
  // handler and late events are dropped. Also switches foreground reconnection back on.
  void connectTo(const JuxMQTTConnectParameters& parameters,
                 JuxMQTTConnectHandler connectHandler = {});
  // Publishes through the current session. Returns the message id, or -1 when the broker has
  // not accepted the session (states 3 and 4 only) or the transport refused it.
  [[nodiscard]] int sendData(const std::string& data, const std::string& topic, int qos,
                             bool retain);
  // States 5 then 6 before it returns; stops the back-off. handler runs before the return.
  void disconnectWithDisconnectHandler(JuxMQTTDisconnectHandler disconnectHandler = {});
  // Unless connected: back-off reset, state 0 and a fresh attempt, which supersedes a running
  // one. A pending back-off stays scheduled (a connect stops it; while an attempt runs it
  // starts none).
  void connectToLast(JuxMQTTConnectHandler connectHandler = {});
  // State 0, then an attempt on the current session.
  void reconnect(JuxMQTTConnectHandler connectHandler = {});
  void triggerDelayedReconnect();

  // The wanted subscriptions. Setting them while connected unsubscribes what was dropped and
  // subscribes what was added; otherwise they are applied at the next connect.
  const Subscriptions& subscriptions() const { return internalSubscriptions_; }
  void setSubscriptions(Subscriptions subscriptions);
  // What the broker confirmed (granted QoS); refused topics are absent.
  const Subscriptions& effectiveSubscriptions() const { return effectiveSubscriptions_; }

  JuxMQTTSessionManagerState state() const { return state_; }
  // True in every state except 0 and 6.
  bool requiresTearDown() const;
  bool reconnectFlag() const { return reconnectFlag_; }
  bool hasSession() const { return transport_ != nullptr; }
  const std::optional<JuxMQTTError>& lastErrorCode() const { return lastErrorCode_; }
  const JuxMQTTConnectParameters& parameters() const { return parameters_; }
  const JuxMQTTSessionManagerSettings& settings() const { return settings_; }
  JuxReconnectTimer& reconnectTimer() { return *reconnectTimer_; }
  // Null when made without foreground reconnection.
  JuxForegroundReconnection* foregroundReconnection() { return foregroundReconnection_.get(); }
  // No-op without foreground reconnection.
  void setForegroundReconnectionEnabled(bool enabled);
  bool foregroundReconnectionEnabled() const;

 private:
  class SessionListener;
  struct PassKey {};

 public:
  JuxMQTTSessionManager(PassKey, platform::MqttTransportFactory factory,
                        JuxMQTTSessionManagerSettings settings);

 private:
  void connectToInternal(JuxMQTTConnectHandler connectHandler);
  void updateState(JuxMQTTSessionManagerState newState);
  platform::MqttOptions transportOptions() const;
  // Sends the connection's SUBSCRIBE; true when nothing is left to wait for (none wanted, or
  // the broker kept the session).
  bool resubscribeAfterConnect(std::uint64_t attempt, bool sessionPresent);
  void tellSubscribed();
  bool isCurrentConnection(std::uint64_t attempt) const;
  void onReconnectTimer(std::int32_t retryTimes, std::int32_t interval);

  // Session events, tagged with the attempt (or session) they belong to.
  void handleConnected(std::uint64_t attempt, bool sessionPresent);
  void handleFailure(std::uint64_t attempt, JuxMQTTError error);
  void handleClosed(std::uint64_t attempt);
  void handleClosedByBroker(std::uint64_t attempt);
  void handleSubscribeFault(std::uint64_t attempt);
  void abandonAttempt();
  void handleReceived(std::uint64_t session, const std::string& topic, const std::string& payload,
                      bool retained);
  void handleDelivered(std::uint64_t session, int mid);

  template <typename Call>
  void tellDelegate(Call&& call) {
    if (auto receiver = delegate_.lock()) call(*receiver);
  }

  platform::MqttTransportFactory factory_;
  JuxMQTTSessionManagerSettings settings_;
  bool reconnectFlag_ = false;
  JuxMQTTSessionManagerState state_ = JuxMQTTSessionManagerState::Starting;
  std::unique_ptr<platform::MqttTransport> transport_;
  JuxMQTTConnectParameters parameters_;
  std::weak_ptr<MQTTSessionManagerDelegate> delegate_;
  Subscriptions effectiveSubscriptions_;
  Subscriptions internalSubscriptions_;
  std::optional<JuxMQTTError> lastErrorCode_;
  std::unique_ptr<JuxReconnectTimer> reconnectTimer_;
  // Runs while the broker has the connection accepted; any other state cancels it.
  platform::Timer heldTimer_;
  std::unique_ptr<JuxForegroundReconnection> foregroundReconnection_;

  // Each connect attempt gets a new number; events of older attempts are ignored.
  std::uint64_t attempt_ = 0;
  // Each new transport gets a new number; its messages are ignored once it is replaced.
  std::uint64_t session_ = 0;
  bool attemptInFlight_ = false;
  JuxMQTTConnectHandler connectHandler_;
  std::shared_ptr<SessionListener> listener_;
};

}  // namespace ovra
