// Records every call of the client's connection and receive delegates in order, as text
// ("connecting", "reconnecting 1 2", "synced", ...), for tests of the real client.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientLib/Src/KoxClient.h"

namespace ovra::test {

// Nothing here locks or clears the vectors: callbacks and readers must not overlap across threads,
// and a reused recorder still holds earlier entries.
class ClientStateRecorder : public KoxConnectionStatusChangeDelegate,
                            public KoxClientReceiveMessageDelegate {
 public:
  std::vector<std::string> states;
  // Kept apart from states, so the order between a message and a state change is not recorded.
  std::vector<std::shared_ptr<OvraMessage>> received;

  void onConnecting() override { states.push_back("connecting"); }
  void onConnected() override { states.push_back("connected"); }
  void onDataSyncing() override { states.push_back("syncing"); }
  void onDataSynced() override { states.push_back("synced"); }
  void onDisConnected() override { states.push_back("disconnected"); }
  void onReConnecting(std::int32_t retry, std::int32_t interval) override;
  void onReConnected() override { states.push_back("reconnected"); }
  void onKickOut() override { states.push_back("kickout"); }
  void onReceived(std::shared_ptr<OvraMessage> message, std::int32_t) override {
    // The shared pointer keeps the message alive as long as the recorder holds it; the integer
    // argument is dropped.
    received.push_back(std::move(message));
  }
  // Adds to neither vector, so a message delivered through this callback leaves no trace.
  void onReceivedWithMessageType(std::shared_ptr<OvraMessage>, std::int32_t) override {}

  int count(const std::string& state) const;
  // After "reconnecting 1 2", has("reconnecting") is still false.
  bool has(const std::string& state) const { return count(state) > 0; }
};

}  // namespace ovra::test
