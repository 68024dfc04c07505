// The libmosquitto MqttTransport. It owns one network thread that calls mosquitto_loop while a
// connection attempt or session is live, and posts every event to the main queue. QoS 1/2
// publishes queued while disconnected go out after the next connect. A persistent session
// keeps one mosquitto object while client id, clean flag and TLS settings stay the same; a
// clean session gets a new one at every connect, as it keeps nothing of the last session, and
// what it had not got acknowledged is queued on the new one (so such a message may come twice).
//
// disconnect() always yields exactly one onClosed (also when idle or still connecting; a
// pending attempt then reports nothing else). connect() while a session is live closes it
// first the same way.
#pragma once

#include <memory>

#include "platform/net/MqttTransport.h"

namespace ovra::platform {

class MosquittoTransport : public MqttTransport {
 public:
  MosquittoTransport();
  // Sends DISCONNECT when connected (bounded wait) and stops the network thread. No events
  // are posted after destruction starts.
  ~MosquittoTransport() override;
  MosquittoTransport(const MosquittoTransport&) = delete;
  MosquittoTransport& operator=(const MosquittoTransport&) = delete;

  void setListener(std::weak_ptr<MqttListener> listener) override;
  void connect(const MqttOptions& options) override;
  void disconnect() override;
  void subscribe(const std::vector<MqttSubscription>& topics,
                 MqttSubscribeCompletion completion) override;
  void unsubscribe(const std::vector<std::string>& topics,
                   MqttUnsubscribeCompletion completion) override;
  [[nodiscard]] int publish(const std::string& topic, const std::string& payload, int qos,
                            bool retain) override;

  // QoS 1/2 publishes not yet acknowledged (queued or in flight), and their bytes.
  int queuedMessages() const;
  std::size_t queuedBytes() const;
  // Received messages posted to the main queue and not yet handled there.
  int receivedWaiting() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace ovra::platform
