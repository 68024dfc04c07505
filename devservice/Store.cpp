/*
 * Keeps the service's whole in-memory state in maps behind one mutex and hands out copies, so
 * callers never hold references into it. Visitors, sessions and records are linked by string ids:
 * a visitor id leads to its current session and its record list, and a messaging user id leads
 * back to the visitor. A conversation normally runs from visitorFor through openSession to
 * addRecord, with history, unreadCount and the survey methods reading what was added. Secrets
 * learnt on the way go into a set and, when there is one, to the ledger. The mutex is not
 * recursive, so code that holds it must not call another locking method.
 */
#include "devservice/Store.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "devservice/Signatures.h"
#include "devservice/Values.h"

namespace devservice {
namespace {

// The newline keeps pairs apart that would otherwise join to the same text: ("ab", "c") and ("a",
// "bc") give different keys.
std::string key(const std::string& appId, const std::string& userId) {
  return appId + '\n' + userId;
}

const char* stateName(SessionState state) {
  switch (state) {
    case SessionState::kOpen:
      return "open";
    case SessionState::kRobot:
      return "robot";
    case SessionState::kQueued:
      return "queued";
    case SessionState::kAgent:
      return "agent";
    case SessionState::kClosed:
      return "closed";
  }
  // Reached only for a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new state is left out.
  return "open";
}

}  // namespace

// Calls keepSecretLocked without the mutex, which is fine here because no other thread can reach
// the object yet. The config is held by reference and must outlive the store.
Store::Store(const RunConfig& config, std::shared_ptr<SecretLedger> ledger)
    : config_(config), ledger_(std::move(ledger)) {
  for (const auto& u : config_.imUsers) {
    keepSecretLocked(u.accessToken, "access token");
  }
  for (const auto& v : config_.visitors) {
    keepSecretLocked(v.password, "MQTT password");
  }
  keepSecretLocked(config_.service.password, "MQTT password");
  keepSecretLocked(config_.accessSecret, "access secret");
  // The signing key goes to the ledger alone, so secretsSnapshot does not return it on this
  // account.
  if (ledger_) {
    ledger_->recordSecret("report signing key", config_.logReportSuffix);
  }
}

// The caller must hold mutex_, except during construction. Unlike rememberSecret it applies
// neither the minimum length nor the size cap, so configured secrets and visitor tokens are kept
// however short they are.
void Store::keepSecretLocked(const std::string& value, const char* kind) {
  secrets_.insert(value);
  if (ledger_) {
    ledger_->recordSecret(kind, value);
  }
}

std::string Store::accessTokenOf(const std::string& appId, const std::string& userId) const {
  if (appId != config_.appId) {
    return {};
  }
  // Configured users are searched before the lock is taken because the list belongs to the config,
  // not to the state the mutex guards. They also win over a visitor with the same user id.
  for (const auto& u : config_.imUsers) {
    if (u.userId == userId) {
      return u.accessToken;
    }
  }
  std::lock_guard lock(mutex_);
  auto it = visitorByUser_.find(userId);
  // visitorFor fills visitorByUser_ and visitors_ under one lock, so an id found in the first is
  // present in the second and at() does not throw.
  return it == visitorByUser_.end() ? std::string() : visitors_.at(it->second).accessToken;
}

std::optional<BrokerAccount> Store::accountFor(const std::string& appId,
                                               const std::string& userId) {
  std::lock_guard lock(mutex_);
  auto it = accountIndex_.find(key(appId, userId));
  if (it != accountIndex_.end()) {
    return config_.visitors[it->second];
  }
  // Entries are never erased, so the map's size is also the next free pool index. With two
  // configured accounts the first two pairs get 0 and 1, and a third gets nullopt.
  const std::size_t next = accountIndex_.size();
  if (next >= config_.visitors.size()) {
    return std::nullopt;
  }
  accountIndex_[key(appId, userId)] = next;
  return config_.visitors[next];
}

// Looks up without assigning, so asking about an unknown pair does not use up an account from the
// pool.
std::optional<BrokerAccount> Store::existingAccount(const std::string& appId,
                                                    const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = accountIndex_.find(key(appId, userId));
  if (it == accountIndex_.end()) {
    return std::nullopt;
  }
  return config_.visitors[it->second];
}

std::optional<std::string> Store::userTopic(const std::string& appId,
                                            const std::string& userId) const {
  // Takes no lock itself: existingAccount locks, and holding the mutex here would deadlock.
  auto account = existingAccount(appId, userId);
  if (!account) {
    return std::nullopt;
  }
  return "user/" + account->username;
}

std::vector<std::string> Store::loginDevice(const std::string& userId, const std::string& deviceId,
                                            const std::string& clientId) {
  std::lock_guard lock(mutex_);
  auto& devices = devices_[userId];
  std::vector<std::string> others;
  for (const auto& [id, device] : devices) {
    if (id != deviceId && device.loggedIn) {
      others.push_back(id);
    }
  }
  // A repeated login reuses the entry, replacing the client id but keeping lastPing. The other
  // devices are only reported; they stay logged in until logoutDevice or removeDevice is called
  // for them.
  Device& device = devices[deviceId];
  device.deviceId = deviceId;
  device.clientId = clientId;
  device.loggedIn = true;
  return others;
}

void Store::logoutDevice(const std::string& userId, const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(userId);
  // The count check keeps operator[] from creating an entry for a device that was never seen.
  if (it != devices_.end() && it->second.count(deviceId) != 0) {
    it->second[deviceId].loggedIn = false;
  }
}

void Store::removeDevice(const std::string& userId, const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(userId);
  if (it != devices_.end()) {
    it->second.erase(deviceId);
  }
}

void Store::markPing(const std::string& userId, const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  // Creates the device if it is missing, so a ping without a login shows up as online but not
  // logged in.
  Device& device = devices_[userId][deviceId];
  device.deviceId = deviceId;
  device.lastPing = nowMs() / 1000;
}

void Store::markWill(const std::string& topic) {
  std::lock_guard lock(mutex_);
  wills_.push_back(topic);
}

nlohmann::json Store::devicesJson() const {
  std::lock_guard lock(mutex_);
  // The will carries no identity, so "online" means: pinged within two ping periods.
  const std::int64_t now = nowMs() / 1000;
  nlohmann::json out = nlohmann::json::array();
  for (const auto& [userId, devices] : devices_) {
    for (const auto& [id, d] : devices) {
      // A lastPing of 0 means no ping yet. A device last heard at second 1000 is online up to and
      // including 1130 and offline from 1131.
      out.push_back({{"userId", userId},
                     {"deviceId", id},
                     {"clientId", d.clientId},
                     {"loggedIn", d.loggedIn},
                     {"online", d.lastPing != 0 && now - d.lastPing <= 130},
                     {"lastPing", d.lastPing}});
    }
  }
  return {{"devices", out}, {"wills", wills_}};
}

Visitor Store::visitorFor(const std::string& visitorId, const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = visitors_.find(visitorId);
  if (it != visitors_.end()) {
    // An empty name leaves the stored one alone, so callers that don't know the name can still
    // look the visitor up.
    if (!name.empty()) {
      it->second.name = name;
    }
    return it->second;
  }
  Visitor v;
  v.visitorId = visitorId;
  // The user id is derived, not random: the same app id and visitor id give the same "v-" plus 16
  // hex digits in each run, while the token is new each time.
  v.userId = "v-" + Signatures::sha256Hex(config_.appId + '\n' + visitorId).substr(0, 16);
  v.accessToken = Signatures::randomHex(16);
  v.name = name;
  // Uses the Locked variant because the mutex is already held; rememberSecret would lock it again.
  keepSecretLocked(v.accessToken, "access token");
  visitorByUser_[v.userId] = visitorId;
  visitors_[visitorId] = v;
  return v;
}

std::optional<Visitor> Store::visitorByUserId(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = visitorByUser_.find(userId);
  if (it == visitorByUser_.end()) {
    return std::nullopt;
  }
  return visitors_.at(it->second);
}

std::optional<Visitor> Store::visitorById(const std::string& visitorId) const {
  std::lock_guard lock(mutex_);
  auto it = visitors_.find(visitorId);
  if (it == visitors_.end()) {
    return std::nullopt;
  }
  return it->second;
}

Session Store::openSession(const std::string& visitorId) {
  std::lock_guard lock(mutex_);
  auto cur = currentSession_.find(visitorId);
  if (cur != currentSession_.end()) {
    const Session& s = sessions_.at(cur->second);
    // Only a closed session is replaced. The old one stays in sessions_, so its survey answer and
    // read time can still be found by id.
    if (s.state != SessionState::kClosed) {
      return s;
    }
  }
  Session s;
  s.mainUniqueId = "ms-" + Signatures::randomAlnum(12);
  s.visitorId = visitorId;
  s.startTime = nowMs();
  sessions_[s.mainUniqueId] = s;
  currentSession_[visitorId] = s.mainUniqueId;
  return s;
}

std::optional<Session> Store::currentSession(const std::string& visitorId) const {
  std::lock_guard lock(mutex_);
  auto cur = currentSession_.find(visitorId);
  if (cur == currentSession_.end()) {
    return std::nullopt;
  }
  return sessions_.at(cur->second);
}

std::optional<Session> Store::session(const std::string& mainUniqueId) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(mainUniqueId);
  if (it == sessions_.end()) {
    return std::nullopt;
  }
  return it->second;
}

void Store::updateSession(const Session& session) {
  std::lock_guard lock(mutex_);
  // Overwrites the whole session with the caller's copy. Unknown ids are ignored, so a late update
  // after reset does not bring a dropped session back.
  if (sessions_.count(session.mainUniqueId) != 0) {
    sessions_[session.mainUniqueId] = session;
  }
}

std::int64_t Store::nextTime(const std::string& visitorId) {
  std::lock_guard lock(mutex_);
  std::int64_t& last = lastTimes_[visitorId];
  // Follows the clock unless that would repeat or go back: with last at 1000 and the clock at 1000
  // the result is 1001. A new visitor starts from 0 and so gets the clock time.
  last = std::max(last + 1, nowMs());
  return last;
}

std::string Store::nextServerId() {
  std::lock_guard lock(mutex_);
  // The serial alone makes the id unique within the process, whatever the random suffix; reset
  // does not rewind it.
  return "srv-" + std::to_string(++serial_) + "-" + Signatures::randomAlnum(6);
}

void Store::addRecord(const std::string& visitorId, nlohmann::json record) {
  std::lock_guard lock(mutex_);
  // Read in its own statement, before the record is moved from. A record without the field counts
  // as time 0.
  const std::int64_t ms = record.value("createTimeMs", std::int64_t{0});
  records_[visitorId].push_back(Record{ms, std::move(record)});
}

nlohmann::json Store::history(const std::string& visitorId, std::int64_t before,
                              std::size_t limit) const {
  std::lock_guard lock(mutex_);
  nlohmann::json out = nlohmann::json::array();
  auto it = records_.find(visitorId);
  if (it == records_.end()) {
    return out;
  }
  // The last `limit` records older than `before`, in the order they were added.
  std::vector<const Record*> page;
  const auto& list = it->second;
  // Walks back from the newest and stops once the page is full, then the second loop restores the
  // order. For times 10, 20, 30, 40 with before 40 and limit 2 it collects 30, 20 and returns 20,
  // 30.
  for (auto r = list.rbegin(); r != list.rend() && page.size() < limit; ++r) {
    if (r->createTimeMs < before) {
      page.push_back(&*r);
    }
  }
  for (auto r = page.rbegin(); r != page.rend(); ++r) {
    nlohmann::json copy = (*r)->body;
    // The internal time is dropped from the copy only; the stored body keeps it, and record()
    // returns it.
    copy.erase("createTimeMs");
    out.push_back(std::move(copy));
  }
  return out;
}

std::optional<nlohmann::json> Store::record(const std::string& uniqueId) const {
  std::lock_guard lock(mutex_);
  for (const auto& [visitor, list] : records_) {
    for (const auto& r : list) {
      if (r.body.value("uniqueId", "") == uniqueId) {
        return r.body;
      }
    }
  }
  return std::nullopt;
}

bool Store::markSurveyAnswered(const std::string& mainUniqueId, const nlohmann::json& answer) {
  std::lock_guard lock(mutex_);
  auto s = sessions_.find(mainUniqueId);
  // The first answer wins: a second submission returns false and changes nothing.
  if (s == sessions_.end() || s->second.surveySubmitted) {
    return false;
  }
  s->second.surveySubmitted = true;
  s->second.surveyAnswer = answer;
  for (auto& [visitor, list] : records_) {
    for (auto& r : list) {
      if (r.body.value("mainUniqueId", "") == mainUniqueId &&
          r.body.value("type", "") == "chatInvestigation") {
        r.body["alreadyInvestigation"] = "1";
        r.body["investigationAnswer"] = answer;
      }
    }
  }
  return true;
}

std::optional<nlohmann::json> Store::latestSurveyAnswer(const std::string& visitorId) const {
  std::lock_guard lock(mutex_);
  const Session* latest = nullptr;
  if (auto cur = currentSession_.find(visitorId); cur != currentSession_.end()) {
    // The current session counts even when closed, as only surveySubmitted is tested. Otherwise
    // the answered session with the latest start time is taken.
    if (auto s = sessions_.find(cur->second); s != sessions_.end() && s->second.surveySubmitted) {
      return s->second.surveyAnswer;
    }
  }
  for (const auto& [id, s] : sessions_) {
    if (s.visitorId == visitorId && s.surveySubmitted &&
        (!latest || s.startTime > latest->startTime)) {
      latest = &s;
    }
  }
  if (!latest) {
    return std::nullopt;
  }
  return latest->surveyAnswer;
}

void Store::removeRecord(const std::string& uniqueId) {
  std::lock_guard lock(mutex_);
  for (auto& [visitor, list] : records_) {
    std::erase_if(list, [&](const Record& r) { return r.body.value("uniqueId", "") == uniqueId; });
  }
}

int Store::unreadCount(const std::string& mainUniqueId, nlohmann::json& lastMessage) const {
  std::lock_guard lock(mutex_);
  auto s = sessions_.find(mainUniqueId);
  if (s == sessions_.end()) {
    return 0;
  }
  int count = 0;
  auto it = records_.find(s->second.visitorId);
  if (it == records_.end()) {
    return 0;
  }
  for (const auto& [ms, r] : it->second) {
    // Skips records of other sessions and those whose senderType is "2".
    if (r.value("mainUniqueId", "") != mainUniqueId || r.value("senderType", "") == "2") {
      continue;
    }
    if (ms > s->second.lastReadTime) {
      ++count;
      nlohmann::json content = {
          {"type", std::strtol(r.value("messageType", "0").c_str(), nullptr, 10)},
          {"text", r.value("content", "")}};
      // Overwritten for each counted record, so it ends as the last unread one added; when nothing
      // is unread the caller's value stays untouched. The content is JSON text inside a string,
      // not a nested object.
      lastMessage = {{"content", content.dump()}, {"createTime", r.value("createTime", "")}};
    }
  }
  return count;
}

void Store::putFile(const std::string& fileKey, StoredFile file) {
  std::lock_guard lock(mutex_);
  // Replaces any file under the same key. Copies handed out earlier share the old bytes through
  // their shared_ptr and stay valid.
  files_[fileKey] = std::move(file);
}

std::optional<StoredFile> Store::file(const std::string& fileKey) const {
  std::lock_guard lock(mutex_);
  auto it = files_.find(fileKey);
  if (it == files_.end()) {
    return std::nullopt;
  }
  return it->second;
}

void Store::rememberUuid(const std::string& serverId, const std::string& messageUuid) {
  std::lock_guard lock(mutex_);
  uuids_[serverId] = messageUuid;
}

std::optional<std::string> Store::uuidOf(const std::string& serverId) const {
  std::lock_guard lock(mutex_);
  auto it = uuids_.find(serverId);
  if (it == uuids_.end()) {
    return std::nullopt;
  }
  return it->second;
}

void Store::receive(const std::string& kind, nlohmann::json item) {
  std::lock_guard lock(mutex_);
  auto& list = received_[kind];
  // Each kind keeps its latest 5000 items; the oldest goes first.
  if (list.size() >= 5000) {
    list.erase(list.begin());
  }
  list.push_back(std::move(item));
}

void Store::countViolation(const std::string& what) {
  std::lock_guard lock(mutex_);
  violations_.push_back(what);
}

nlohmann::json Store::receivedJson() const {
  std::lock_guard lock(mutex_);
  nlohmann::json out = nlohmann::json::object();
  // Seeds these kinds with empty arrays, so readers find the key even when nothing arrived. Kinds
  // not named here appear once they have items.
  for (const char* kind : {"upstream", "payloads", "uploads", "surveys", "readReceipts",
                           "logReports", "logins", "logouts", "deviceUpdates", "commits",
                           "surveyPages", "refused", "acks", "appliedFaults", "fileDownloads"}) {
    out[kind] = nlohmann::json::array();
  }
  for (const auto& [kind, list] : received_) {
    out[kind] = list;
  }
  out["logReportViolations"] = violations_.size();
  out["logReportViolationKinds"] = violations_;
  nlohmann::json sessions = nlohmann::json::array();
  for (const auto& [id, s] : sessions_) {
    sessions.push_back({{"mainUniqueId", id},
                        {"visitorId", s.visitorId},
                        {"state", stateName(s.state)},
                        {"surveySubmitted", s.surveySubmitted},
                        {"lastReadTime", s.lastReadTime}});
  }
  out["sessions"] = sessions;
  return out;
}

void Store::rememberSecret(const std::string& value, const char* kind) {
  if (value.size() < 8) {
    return;  // too short to tell apart from ordinary text
  }
  std::lock_guard lock(mutex_);
  if (secrets_.size() < 20000) {
    secrets_.insert(value);
  }
  if (ledger_) {
    ledger_->recordSecret(kind, value);  // the audit wants all of them, past the cap too
  }
}

void Store::archiveReport(const std::string& body) {
  // Needs no store lock, as ledger_ is not reassigned after construction; the ledger call
  // therefore runs outside the mutex.
  if (ledger_) {
    ledger_->recordReport(body);
  }
}

std::vector<std::string> Store::secretsSnapshot() const {
  std::lock_guard lock(mutex_);
  return {secrets_.begin(), secrets_.end()};
}

// Sessions and currentSession_ must be cleared together, since openSession and currentSession use
// at() on the linked id. Visitors, accounts, devices, files, secrets and the last times survive,
// so known users keep their tokens and new record times still increase.
void Store::reset() {
  std::lock_guard lock(mutex_);
  received_.clear();
  violations_.clear();
  wills_.clear();
  sessions_.clear();
  currentSession_.clear();
  records_.clear();
  uuids_.clear();
}

}  // namespace devservice
