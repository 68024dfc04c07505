#pragma once
// The scripted customer service behind the endpoint: robot on chatOnline, queue and agent on
// "转人工", agent replies of every content kind, leave-message form and receipt, survey or
// close on chatClose. Also the one place that builds downstream online messages.
// Owned by main; fed by MqttService, driven further by the control API.

#include <chrono>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "devservice/MqttService.h"
#include "devservice/Scheduler.h"
#include "devservice/Store.h"

namespace devservice {

struct ScriptSettings {
  std::chrono::milliseconds queueDelay{800};  // between chatQueue and chatBridge
  std::string closeStyle = "investigation";   // "investigation", "event" or "customize"
};

class ConversationScript {
 public:
  ConversationScript(Store& store, MqttService& mqtt, Scheduler& scheduler);

  void onPayload(const UpstreamMessage& message, const nlohmann::json& payload);

  // Sends an online payload to the visitor as an untagged "[MESSAGE]" record of type "text";
  // chat messages also enter the history. Returns the message's server id.
  std::string pushPayload(const Visitor& visitor, nlohmann::json payload);
  // The same as a "customize" message (commodity-card echo, session close).
  std::string pushCustomize(const Visitor& visitor, const nlohmann::json& extra);
  // Withdraws the last agent message of the visitor's session; false when there is none.
  bool withdrawLast(const std::string& visitorId);

  void configure(const nlohmann::json& settings);
  nlohmann::json settingsJson() const;

  static constexpr const char* kRobotId = "robot-01";
  static constexpr const char* kAgentId = "agent-01";

 private:
  void startRobot(const Visitor& visitor, Session session);
  void onVisitorMessage(const Visitor& visitor, const UpstreamMessage& message,
                        const nlohmann::json& payload);
  void startQueue(const Visitor& visitor, Session session);
  void bridgeAgent(const Visitor& visitor, const std::string& mainUniqueId, std::uint64_t ticket);
  void agentReplies(const Visitor& visitor, const Session& session);
  void leaveMessage(const Visitor& visitor, const Session& session);
  void close(const Visitor& visitor, Session session);

  nlohmann::json event(const Session& session, const std::string& name) const;
  nlohmann::json chatMessage(const Session& session, const std::string& sender,
                             const std::string& senderType, int messageType,
                             const std::string& content) const;
  std::string send(const Visitor& visitor, const std::string& type, const nlohmann::json& extra,
                   const std::string& messageUniqueId);
  std::string thumbUrl(const std::string& fileKey, const std::string& fileName) const;

  Store& store_;
  MqttService& mqtt_;
  Scheduler& scheduler_;
  mutable std::mutex mutex_;
  ScriptSettings settings_;
};

}  // namespace devservice
