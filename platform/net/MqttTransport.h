// One MQTT 3.1.1 client session, as the messaging client's session manager needs it.
// MosquittoTransport adapts libmosquitto; FakeMqttTransport (tests/support) records calls and
// lets a test fire events. The transport never reconnects by itself, and every event reaches
// the listener on the main queue. Each connect() attempt yields exactly one of: onConnected,
// onRefused, onError, onProtocolError; after onConnected the session ends with exactly one of
// onClosed (our own disconnect), onClosedByBroker, onError or onProtocolError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ovra::platform {

struct MqttOptions {
  std::string host;
  int port = 8883;
  std::string clientId;
  bool cleanSession = true;
  int keepAliveSeconds = 60;
  int protocolLevel = 4;  // 3.1.1
  std::string username;   // empty: no user name and password are sent
  std::string password;
  bool will = false;
  std::string willTopic;
  std::string willPayload;
  int willQos = 0;
  bool willRetain = false;
  bool tls = true;
  std::string caFile;  // empty: the system's trusted CAs; host name is always verified
  int inflightWindow = 16;
  int maxQueuedMessages = 1024;
  std::size_t maxQueuedBytes = 64u * 1024u * 1024u;
  int connectTimeoutSeconds = 30;
  // A downstream message larger than this is dropped (and acknowledged, so the broker does
  // not send it again) before it reaches the listener. 1 MiB: real messages are a few KB,
  // media travel as file ids.
  std::size_t maxIncomingMessageBytes = 1024u * 1024u;
  // Received messages posted to the main queue and not yet handled. Past either bound the
  // transport stops reading the socket until the listener catches up, so the broker holds
  // the backlog (QoS 1/2 flow control) instead of this process.
  int maxReceivedWaiting = 256;
  std::size_t maxReceivedWaitingBytes = 8u * 1024u * 1024u;
};

struct MqttSubscription {
  std::string topic;
  int qos = 0;
};

class MqttListener {
 public:
  virtual ~MqttListener() = default;
  virtual void onConnected(bool sessionPresent) {}
  // Broker refused the CONNECT; code is the CONNACK return code (1..5).
  virtual void onRefused(int code) {}
  // Our own disconnect() completed.
  virtual void onClosed() {}
  // Connect failed before CONNACK, or a socket/TLS/keep-alive failure. text is readable.
  virtual void onError(const std::string& text) {}
  virtual void onProtocolError(const std::string& text) {}
  // The connection was lost after a successful connect.
  virtual void onClosedByBroker() {}
  virtual void onDelivered(int mid) {}
  virtual void onReceived(const std::string& topic, const std::string& payload, int qos,
                          bool retained) {}
};

// Granted QoS per requested topic, in request order (0x80 = refused).
using MqttSubscribeCompletion = std::function<void(bool ok, std::vector<int> grantedQos)>;
using MqttUnsubscribeCompletion = std::function<void(bool ok)>;

class MqttTransport {
 public:
  virtual ~MqttTransport() = default;
  // The listener is held weakly.
  virtual void setListener(std::weak_ptr<MqttListener> listener) = 0;
  // Starts one connection attempt with these options (replacing earlier options).
  virtual void connect(const MqttOptions& options) = 0;
  virtual void disconnect() = 0;
  // A topic that checkMqttTopicFilter refuses is granted 0x80 without reaching the broker;
  // the others are subscribed as usual.
  virtual void subscribe(const std::vector<MqttSubscription>& topics,
                         MqttSubscribeCompletion completion) = 0;
  virtual void unsubscribe(const std::vector<std::string>& topics,
                           MqttUnsubscribeCompletion completion) = 0;
  // Returns the message id, or -1 when refused (queue limits, not configured). QoS 1 and 2
  // publishes made while disconnected are queued and sent after the next connect.
  [[nodiscard]] virtual int publish(const std::string& topic, const std::string& payload, int qos,
                                    bool retain) = 0;
};

using MqttTransportFactory = std::function<std::unique_ptr<MqttTransport>()>;

// A libmosquitto-backed transport.
std::unique_ptr<MqttTransport> makeMosquittoTransport();

}  // namespace ovra::platform
