/*
 * Stores what its caller asks of an MQTT transport and answers only when the test says so.
 * Requests are kept with their arguments and noted in the registry's common log; events go
 * straight to the current listener, and completions run when the test picks a request by index.
 * The factory and its transports share the registry, so either side may be destroyed first.
 */
#include "tests/support/net/FakeMqttTransport.h"

#include <utility>

namespace ovra::test {

FakeMqttTransport::FakeMqttTransport(std::shared_ptr<Registry> registry)
    : registry_(std::move(registry)) {
  // The index is the slot about to be filled and numbers this transport in the log: the first is
  // "t0". Without a registry, calls are still kept in the object but not logged.
  if (registry_) {
    index_ = registry_->transports.size();
    registry_->transports.push_back(this);
  }
}

FakeMqttTransport::~FakeMqttTransport() {
  if (!registry_) return;
  // The slot is nulled, not erased, so the indices of the other transports stay right.
  registry_->transports[index_] = nullptr;
  record("destroyed");
}

void FakeMqttTransport::record(const std::string& call) {
  if (registry_) registry_->log.push_back("t" + std::to_string(index_) + "." + call);
}

void FakeMqttTransport::setListener(std::weak_ptr<platform::MqttListener> listener) {
  listener_ = std::move(listener);
  // Counted only; setting a listener leaves no log entry.
  ++setListenerCalls_;
}

void FakeMqttTransport::connect(const platform::MqttOptions& options) {
  connects_.push_back(options);
  record("connect");
}

void FakeMqttTransport::disconnect() {
  ++disconnects_;
  record("disconnect");
}

void FakeMqttTransport::subscribe(const std::vector<platform::MqttSubscription>& topics,
                                  platform::MqttSubscribeCompletion completion) {
  // The completion is held here until completeSubscribe runs it; a request never completed by the
  // test stays pending.
  subscribes_.push_back({topics, std::move(completion), false});
  record("subscribe");
}

void FakeMqttTransport::unsubscribe(const std::vector<std::string>& topics,
                                    platform::MqttUnsubscribeCompletion completion) {
  unsubscribes_.push_back({topics, std::move(completion), false});
  record("unsubscribe");
}

int FakeMqttTransport::publish(const std::string& topic, const std::string& payload, int qos,
                               bool retain) {
  // publishResult_ starts at -2, which selects ids 1, 2, 3 and so on. A forced result such as -1
  // uses up no id, and the publish is recorded all the same.
  const int mid = publishResult_ >= -1 ? publishResult_ : nextMid_++;
  publishes_.push_back({topic, payload, qos, retain, mid});
  record("publish");
  return mid;
}

void FakeMqttTransport::fireConnected(bool sessionPresent) {
  // The locked pointer keeps the listener alive for the whole call, even if the callback drops its
  // last other owner. With none set or an expired one, the event is dropped silently, as in the
  // other fire methods.
  if (auto l = listener()) l->onConnected(sessionPresent);
}

void FakeMqttTransport::fireRefused(int code) {
  if (auto l = listener()) l->onRefused(code);
}

void FakeMqttTransport::fireClosed() {
  if (auto l = listener()) l->onClosed();
}

void FakeMqttTransport::fireError(const std::string& text) {
  if (auto l = listener()) l->onError(text);
}

void FakeMqttTransport::fireProtocolError(const std::string& text) {
  if (auto l = listener()) l->onProtocolError(text);
}

void FakeMqttTransport::fireClosedByBroker() {
  if (auto l = listener()) l->onClosedByBroker();
}

void FakeMqttTransport::fireDelivered(int mid) {
  if (auto l = listener()) l->onDelivered(mid);
}

void FakeMqttTransport::fireReceived(const std::string& topic, const std::string& payload, int qos,
                                     bool retained) {
  if (auto l = listener()) l->onReceived(topic, payload, qos, retained);
}

bool FakeMqttTransport::completeSubscribe(std::size_t index, bool ok, std::vector<int> grantedQos) {
  if (index >= subscribes_.size() || subscribes_[index].completed) return false;
  // Marked before the completion runs, so a nested call for the same index returns false. Finished
  // entries stay in the vector, which keeps later indices in call order.
  subscribes_[index].completed = true;
  // Moved out first: the completion may issue new requests and grow the vector.
  auto completion = std::move(subscribes_[index].completion);
  if (completion) completion(ok, std::move(grantedQos));
  return true;
}

bool FakeMqttTransport::completeUnsubscribe(std::size_t index, bool ok) {
  if (index >= unsubscribes_.size() || unsubscribes_[index].completed) return false;
  unsubscribes_[index].completed = true;
  // Moved out before the call for the same reason as in completeSubscribe.
  auto completion = std::move(unsubscribes_[index].completion);
  if (completion) completion(ok);
  return true;
}

std::size_t FakeMqttTransport::pendingSubscribes() const {
  std::size_t n = 0;
  for (const auto& s : subscribes_) n += s.completed ? 0 : 1;
  return n;
}

FakeMqttTransportFactory::FakeMqttTransportFactory()
    : registry_(std::make_shared<FakeMqttTransport::Registry>()) {}

platform::MqttTransportFactory FakeMqttTransportFactory::factory() {
  return [registry = registry_]() -> std::unique_ptr<platform::MqttTransport> {
    // The caller owns the transport; the registry has only a raw pointer, which the destructor
    // clears.
    return std::make_unique<FakeMqttTransport>(registry);
  };
}

FakeMqttTransport* FakeMqttTransportFactory::at(std::size_t i) const {
  return i < registry_->transports.size() ? registry_->transports[i] : nullptr;
}

FakeMqttTransport* FakeMqttTransportFactory::last() const {
  // Looks at the newest slot only: if that transport is gone, the result is null even while older
  // ones live.
  return registry_->transports.empty() ? nullptr : registry_->transports.back();
}

}  // namespace ovra::test
