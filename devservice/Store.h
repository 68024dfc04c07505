#pragma once
// Everything the stand-in remembers during a run: who is who (users, visitors, broker
// accounts, devices), sessions and their history, stored files, and what it received.
// One instance owned by main; every method is safe to call from any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devservice/RunConfig.h"
#include "devservice/SecretLedger.h"

namespace devservice {

struct StoredFile {
  std::shared_ptr<const std::string> bytes;
  std::string contentType;
  std::string fileName;
  // Served at this rate when above 0: a picture coming over a poor link.
  std::size_t bytesPerSecond = 0;
};

struct Visitor {
  std::string visitorId;
  std::string userId;  // the visitor's messaging user id
  std::string accessToken;
  std::string name;
};

enum class SessionState { kOpen, kRobot, kQueued, kAgent, kClosed };

struct Session {
  std::string mainUniqueId;
  std::string visitorId;
  std::int64_t startTime = 0;  // ms
  SessionState state = SessionState::kOpen;
  std::string lastAgentMessageId;
  bool surveySubmitted = false;
  nlohmann::json surveyAnswer;    // what the visitor answered, once surveySubmitted
  std::int64_t lastReadTime = 0;  // ms
  std::uint64_t queueTicket = 0;  // bumps to cancel a pending bridge
};

struct Device {
  std::string deviceId;
  std::string clientId;
  bool loggedIn = false;
  std::int64_t lastPing = 0;  // seconds
};

class Store {
 public:
  // The ledger, when given, hears of every secret the store learns.
  explicit Store(const RunConfig& config, std::shared_ptr<SecretLedger> ledger = nullptr);

  const RunConfig& config() const { return config_; }

  // Access token of a messaging user (configured users and visitors); empty when unknown.
  std::string accessTokenOf(const std::string& appId, const std::string& userId) const;
  // The broker account of (appId, userId); assigns the next free one on first use.
  std::optional<BrokerAccount> accountFor(const std::string& appId, const std::string& userId);
  std::optional<BrokerAccount> existingAccount(const std::string& appId,
                                               const std::string& userId) const;
  std::optional<std::string> userTopic(const std::string& appId, const std::string& userId) const;

  // Records a login; returns the device ids of other logged-in devices of the same user.
  std::vector<std::string> loginDevice(const std::string& userId, const std::string& deviceId,
                                       const std::string& clientId);
  void logoutDevice(const std::string& userId, const std::string& deviceId);
  void removeDevice(const std::string& userId, const std::string& deviceId);
  void markPing(const std::string& userId, const std::string& deviceId);
  void markWill(const std::string& topic);
  nlohmann::json devicesJson() const;

  Visitor visitorFor(const std::string& visitorId, const std::string& name);
  std::optional<Visitor> visitorByUserId(const std::string& userId) const;
  std::optional<Visitor> visitorById(const std::string& visitorId) const;

  // The visitor's open session, or a new one.
  Session openSession(const std::string& visitorId);
  std::optional<Session> currentSession(const std::string& visitorId) const;
  std::optional<Session> session(const std::string& mainUniqueId) const;
  void updateSession(const Session& session);

  // Assigns the visitor strictly increasing millisecond times so history paging never splits
  // a tie. Per visitor: a flood's times run ahead of the clock, and another visitor's must
  // not follow them, or a history page "before now" would miss that visitor's latest records.
  std::int64_t nextTime(const std::string& visitorId);
  std::string nextServerId();
  void addRecord(const std::string& visitorId, nlohmann::json record);
  // Records strictly older than `before` (ms), the newest `limit` of them, oldest first.
  nlohmann::json history(const std::string& visitorId, std::int64_t before,
                         std::size_t limit) const;
  std::optional<nlohmann::json> record(const std::string& uniqueId) const;
  void removeRecord(const std::string& uniqueId);
  // Marks the session answered and its survey records ("alreadyInvestigation" "1") with the
  // answer kept beside them; false when the session is unknown or was already answered.
  bool markSurveyAnswered(const std::string& mainUniqueId, const nlohmann::json& answer);
  // The visitor's survey answer: the open session's if answered, else the latest answered one.
  std::optional<nlohmann::json> latestSurveyAnswer(const std::string& visitorId) const;
  int unreadCount(const std::string& mainUniqueId, nlohmann::json& lastMessage) const;

  void putFile(const std::string& fileKey, StoredFile file);
  std::optional<StoredFile> file(const std::string& fileKey) const;

  void rememberUuid(const std::string& serverId, const std::string& messageUuid);
  std::optional<std::string> uuidOf(const std::string& serverId) const;

  // Received items, by kind ("upstream", "payloads", "uploads", ...).
  void receive(const std::string& kind, nlohmann::json item);
  void countViolation(const std::string& what);
  nlohmann::json receivedJson() const;

  // Secrets a log report must never carry; kind names them for the log audit.
  void rememberSecret(const std::string& value, const char* kind);
  std::vector<std::string> secretsSnapshot() const;
  // A log report body as it arrived, for the log audit.
  void archiveReport(const std::string& body);

  void reset();

 private:
  void keepSecretLocked(const std::string& value, const char* kind);

  const RunConfig& config_;
  std::shared_ptr<SecretLedger> ledger_;
  mutable std::mutex mutex_;
  std::map<std::string, std::size_t> accountIndex_;  // appId\nuserId -> visitor pool index
  std::map<std::string, std::map<std::string, Device>> devices_;
  std::vector<std::string> wills_;
  std::map<std::string, Visitor> visitors_;
  std::map<std::string, std::string> visitorByUser_;
  std::map<std::string, Session> sessions_;
  std::map<std::string, std::string> currentSession_;
  // A record with its time read once: a history page scans many of them.
  struct Record {
    std::int64_t createTimeMs = 0;
    nlohmann::json body;
  };
  std::map<std::string, std::vector<Record>> records_;
  std::map<std::string, StoredFile> files_;
  std::map<std::string, std::string> uuids_;
  std::map<std::string, std::vector<nlohmann::json>> received_;
  std::vector<std::string> violations_;
  std::set<std::string> secrets_;
  std::map<std::string, std::int64_t> lastTimes_;  // by visitor id
  std::uint64_t serial_ = 0;
};

}  // namespace devservice
