// What JuxMQTTSessionManager tells its owner (KoxClient): received and delivered messages,
// state changes and reconnect attempts. Held weakly by the manager; every method is optional
// (empty default), so a receiver overrides only what it needs.
#pragma once

#include <cstdint>
#include <string>

namespace ovra {

class JuxMQTTSessionManager;

// States 3 and 4 both mean the broker accepted the connection; 4 follows a reconnection.
enum class JuxMQTTSessionManagerState : std::int32_t {
  Starting = 0,
  Connecting = 1,
  Error = 2,
  Connected = 3,
  Reconnected = 4,
  Closing = 5,
  Closed = 6,
};

class MQTTSessionManagerDelegate {
 public:
  virtual ~MQTTSessionManagerDelegate() = default;

  virtual void handleMessage(const std::string& data, const std::string& topic, bool retained) {}
  virtual void sessionManagerDidReceiveMessage(JuxMQTTSessionManager& sessionManager,
                                               const std::string& data, const std::string& topic,
                                               bool retained) {}
  virtual void messageDelivered(std::uint16_t msgID) {}
  virtual void sessionManagerDidDeliverMessage(JuxMQTTSessionManager& sessionManager,
                                               std::uint16_t msgID) {}
  // Every change is reported, also a change to the same state.
  virtual void sessionManagerDidChangeState(JuxMQTTSessionManager& sessionManager,
                                            JuxMQTTSessionManagerState newState) {}
  // retryCount and interval (whole seconds) name the wait that follows if this attempt fails.
  virtual void sessionManagerDidReconnecting(JuxMQTTSessionManager& sessionManager,
                                             std::int32_t retryCount, std::int32_t interval) {}
  // The connection's subscriptions are in place (confirmed, kept by the broker, or none to
  // make): from here on the broker routes answers to this client.
  virtual void sessionManagerDidSubscribe(JuxMQTTSessionManager& sessionManager) {}
};

}  // namespace ovra
