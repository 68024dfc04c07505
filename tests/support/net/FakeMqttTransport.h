// A scripted MqttTransport for unit tests: records every call (connect options, subscribe,
// unsubscribe, publish, disconnect), lets the test fire any listener event and complete
// subscribe/unsubscribe requests by hand. FakeMqttTransportFactory hands transports to the
// code under test and keeps track of them, with one log of calls across all of them.
//
//   FakeMqttTransportFactory fakes;
//   auto manager = JuxMQTTSessionManager::create(fakes.factory());
//   ...; fakes.last()->fireConnected();  fakes.last()->completeSubscribe(0, true, {2});
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/MqttTransport.h"

namespace ovra::test {

class FakeMqttTransport : public platform::MqttTransport {
 public:
  struct SubscribeCall {
    std::vector<platform::MqttSubscription> topics;
    platform::MqttSubscribeCompletion completion;
    bool completed = false;
  };
  struct UnsubscribeCall {
    std::vector<std::string> topics;
    platform::MqttUnsubscribeCompletion completion;
    bool completed = false;
  };
  struct PublishCall {
    std::string topic;
    std::string payload;
    int qos = 0;
    bool retain = false;
    int mid = 0;
  };
  // Shared between a factory and its transports: live transports and the call log.
  struct Registry {
    std::vector<FakeMqttTransport*> transports;  // by creation order; null once destroyed
    std::vector<std::string> log;                // "t0.connect", "t1.disconnect", ...
  };

  explicit FakeMqttTransport(std::shared_ptr<Registry> registry = nullptr);
  ~FakeMqttTransport() override;

  // MqttTransport
  void setListener(std::weak_ptr<platform::MqttListener> listener) override;
  void connect(const platform::MqttOptions& options) override;
  void disconnect() override;
  void subscribe(const std::vector<platform::MqttSubscription>& topics,
                 platform::MqttSubscribeCompletion completion) override;
  void unsubscribe(const std::vector<std::string>& topics,
                   platform::MqttUnsubscribeCompletion completion) override;
  int publish(const std::string& topic, const std::string& payload, int qos, bool retain) override;

  // Recorded calls.
  const std::vector<platform::MqttOptions>& connects() const { return connects_; }
  int disconnects() const { return disconnects_; }
  std::vector<SubscribeCall>& subscribes() { return subscribes_; }
  std::vector<UnsubscribeCall>& unsubscribes() { return unsubscribes_; }
  const std::vector<PublishCall>& publishes() const { return publishes_; }
  int setListenerCalls() const { return setListenerCalls_; }

  // The listener currently set (null when none or expired). Keep it to fire stale events.
  std::shared_ptr<platform::MqttListener> listener() const { return listener_.lock(); }

  // Events, delivered synchronously to the current listener (if any).
  void fireConnected(bool sessionPresent = false);
  void fireRefused(int code);
  void fireClosed();
  void fireError(const std::string& text);
  void fireProtocolError(const std::string& text);
  void fireClosedByBroker();
  void fireDelivered(int mid);
  void fireReceived(const std::string& topic, const std::string& payload, int qos = 2,
                    bool retained = false);

  // Completes request index (in call order) once; false when out of range or already done.
  bool completeSubscribe(std::size_t index, bool ok, std::vector<int> grantedQos);
  bool completeUnsubscribe(std::size_t index, bool ok);
  std::size_t pendingSubscribes() const;

  // publish() returns this instead of the next id when set to a value >= -1 (e.g. -1 to refuse).
  void setPublishResult(int result) { publishResult_ = result; }

 private:
  void record(const std::string& call);

  std::shared_ptr<Registry> registry_;
  std::size_t index_ = 0;
  std::weak_ptr<platform::MqttListener> listener_;
  std::vector<platform::MqttOptions> connects_;
  int disconnects_ = 0;
  int setListenerCalls_ = 0;
  std::vector<SubscribeCall> subscribes_;
  std::vector<UnsubscribeCall> unsubscribes_;
  std::vector<PublishCall> publishes_;
  int nextMid_ = 1;
  int publishResult_ = -2;
};

class FakeMqttTransportFactory {
 public:
  FakeMqttTransportFactory();

  // Each call of the returned factory makes a new FakeMqttTransport tracked here. The factory
  // may outlive this object; it shares the registry.
  platform::MqttTransportFactory factory();

  std::size_t created() const { return registry_->transports.size(); }
  // Transport i in creation order; null when destroyed or never made.
  FakeMqttTransport* at(std::size_t i) const;
  // The newest transport; null when none or destroyed.
  FakeMqttTransport* last() const;
  const std::vector<std::string>& log() const { return registry_->log; }
  void clearLog() { registry_->log.clear(); }

 private:
  std::shared_ptr<FakeMqttTransport::Registry> registry_;
};

}  // namespace ovra::test
