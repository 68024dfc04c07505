/*
 * Answers the messaging REST calls: a handler checks the request, acts on the Store or the MQTT
 * service and writes its reply through the replies helpers. Each handler is bound under two paths,
 * and all but logReport start with verify, which ends the request when the user is unknown or the
 * signature is refused. Signatures and push tokens are handed to the Store as secrets along the
 * way. Log reports are searched for the secrets the Store holds and for telltale key names, so
 * what scanReport finds depends on earlier calls.
 */
#include "devservice/MessagingApi.h"

#include <nlohmann/json.hpp>

#include "devservice/FixtureMedia.h"
#include "devservice/Replies.h"
#include "devservice/Signatures.h"

namespace devservice {
namespace {

using replies::param;

constexpr int kMissingField = 1000;
constexpr int kBadSignature = 1001;
constexpr int kUnknownUser = 1004;
constexpr int kNoAccount = 1005;
constexpr int kNotFound = 1006;

// Callers rule out kOk first; it would fall into the default and read as a bad signature.
int resultFor(SignCheck check) {
  switch (check) {
    case SignCheck::kMissing:
      return kMissingField;
    case SignCheck::kStale:
      return 1002;
    case SignCheck::kReused:
      return 1003;
    default:
      return kBadSignature;
  }
}

// Form or query fields, without the ones that must never be kept.
nlohmann::json safeFields(const httplib::Request& req) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : req.params) {
    // The key stays, with a marker for a non-empty value, so the record still tells whether the
    // client sent it. A repeated key keeps its last value.
    if (key == "signature" || key == "deviceToken") {
      out[key] = value.empty() ? "" : "<present>";
    } else {
      out[key] = value;
    }
  }
  return out;
}

bool isSecretKey(const std::string& key) {
  static const char* const kKeys[] = {"signature",    "sign",        "password", "accessToken",
                                      "accessSecret", "deviceToken", "pushToken"};
  for (const char* k : kKeys) {
    if (key == k) {
      return true;
    }
  }
  return false;
}

// Walks objects and arrays, and also strings that hold JSON themselves:
// {"extra":"{\"password\":\"x\"}"} yields key:password. A listed key counts only with a non-empty
// string value, and each occurrence adds its own entry.
void findSecretKeys(const nlohmann::json& value, std::vector<std::string>& found) {
  if (value.is_object()) {
    for (const auto& [key, child] : value.items()) {
      if (isSecretKey(key) && child.is_string() && !child.get<std::string>().empty()) {
        found.push_back("key:" + key);
      }
      findSecretKeys(child, found);
    }
  } else if (value.is_array()) {
    for (const auto& child : value) {
      findSecretKeys(child, found);
    }
  } else if (value.is_string()) {
    const auto nested = nlohmann::json::parse(value.get<std::string>(), nullptr, false);
    // The parse does not throw. Plain text comes back discarded and a string like "12" gives a
    // number, so neither is followed.
    if (nested.is_structured()) {
      findSecretKeys(nested, found);
    }
  }
}

std::string profileName(const RunConfig& config, const std::string& userId) {
  if (userId == config.endpointId) {
    return "在线客服";
  }
  return userId;
}

}  // namespace

MessagingApi::MessagingApi(Store& store, SignatureVerifier& verifier, MqttService& mqtt)
    : store_(store), verifier_(verifier), mqtt_(mqtt) {}

void MessagingApi::registerRoutes(httplib::Server& server) {
  const std::string base = kPrefix;
  // The handler captures this, so the object must outlive the server's use of its routes. Login,
  // for example, answers at /api/sdk/v1/user/login and /api/sdk/v1/account/user/login.
  auto both = [&](const std::string& plain, const std::string& routed, bool post, auto method) {
    auto handler = [this, method](const httplib::Request& req, httplib::Response& res) {
      (this->*method)(req, res);
    };
    for (const std::string& path : {base + "/" + plain, base + "/" + routed}) {
      if (post) {
        server.Post(path, handler);
      } else {
        server.Get(path, handler);
      }
    }
  };
  both("user/login", "account/user/login", true, &MessagingApi::login);
  both("user/logout", "account/user/logout", true, &MessagingApi::logout);
  both("device/update", "im/device/update", true, &MessagingApi::deviceUpdate);
  both("user/get", "account/user/get", false, &MessagingApi::userGet);
  both("file/commit", "im/file/commit", true, &MessagingApi::fileCommit);
  both("file/download", "im/file/download", false, &MessagingApi::fileDownload);
  both("sdk/log/report", "account/sdk/log/report", true, &MessagingApi::logReport);
}

bool MessagingApi::verify(const httplib::Request& req, httplib::Response& res, bool checkNonce) {
  const std::string appId = param(req, "appId");
  const std::string userId = param(req, "userId");
  // Looked up first because the signature check needs the token; an empty one is treated as an
  // unknown app or user.
  const std::string token = store_.accessTokenOf(appId, userId);
  if (token.empty()) {
    replies::messagingError(res, kUnknownUser, "unknown app or user");
    return false;
  }
  const std::string signature = param(req, "signature");
  const SignCheck check = verifier_.checkMessaging(
      appId, userId, param(req, "timestamp"), param(req, "nonce"), signature, token, checkNonce);
  if (check != SignCheck::kOk) {
    store_.receive("refused", {{"path", req.path}, {"reason", SignatureVerifier::describe(check)}});
    replies::messagingError(res, resultFor(check), SignatureVerifier::describe(check));
    return false;
  }
  store_.rememberSecret(signature, "signature");
  return true;
}

void MessagingApi::login(const httplib::Request& req, httplib::Response& res) {
  if (!verify(req, res, true)) {
    return;
  }
  const std::string appId = param(req, "appId");
  const std::string userId = param(req, "userId");
  const std::string deviceId = param(req, "deviceId");
  if (deviceId.empty()) {
    replies::messagingError(res, kMissingField, "deviceId missing");
    return;
  }
  // Passed on before an account is sought, so the token is handed over as a secret even when the
  // login then fails.
  store_.rememberSecret(param(req, "deviceToken"), "push token");
  auto account = store_.accountFor(appId, userId);
  if (!account) {
    replies::messagingError(res, kNoAccount, "no broker account left");
    return;
  }
  // The same account, app, user and device give the same id. The newlines keep the parts apart, as
  // "ab" with "c" would otherwise hash like "a" with "bc".
  const std::string clientId =
      account->username + "-" +
      Signatures::sha256Hex(appId + '\n' + userId + '\n' + deviceId).substr(0, 12);
  const auto others = store_.loginDevice(userId, deviceId, clientId);
  store_.receive("logins", safeFields(req));
  // The other devices are logged out only when the client asks with kickout=true, and the user
  // then gets one message naming them all, such as [KICK OUT]|[d1,d2].
  if (param(req, "kickout") == "true" && !others.empty()) {
    std::string list;
    for (const auto& id : others) {
      list += (list.empty() ? "" : ",") + id;
      store_.logoutDevice(userId, id);
    }
    mqtt_.publishToUser(appId, userId, "[KICK OUT]|[" + list + "]");
  }
  nlohmann::json topics = store_.config().pubTopics;
  replies::messagingOk(res, {{"pubTopics", topics},
                             {"subTopics", {"user/" + account->username}},
                             {"mqtt",
                              {{"username", account->username},
                               {"password", account->password},
                               {"clientEndPoint", store_.config().brokerHost},
                               {"clientId", clientId}}}});
}

void MessagingApi::logout(const httplib::Request& req, httplib::Response& res) {
  if (!verify(req, res, true)) {
    return;
  }
  store_.logoutDevice(param(req, "userId"), param(req, "deviceId"));
  store_.receive("logouts", safeFields(req));
  replies::messagingOk(res, nullptr);
}

void MessagingApi::deviceUpdate(const httplib::Request& req, httplib::Response& res) {
  if (!verify(req, res, true)) {
    return;
  }
  store_.rememberSecret(param(req, "deviceToken"), "push token");
  if (param(req, "deviceToken").empty()) {
    replies::messagingError(res, kMissingField, "deviceToken missing");
    return;
  }
  store_.receive("deviceUpdates", safeFields(req));
  replies::messagingOk(res, nullptr);
}

void MessagingApi::userGet(const httplib::Request& req, httplib::Response& res) {
  if (!verify(req, res, true)) {
    return;
  }
  const std::string contact = param(req, "contactUserId");
  const RunConfig& config = store_.config();
  const bool known =
      contact == config.endpointId || !store_.accessTokenOf(param(req, "appId"), contact).empty();
  // An empty contact is tested on its own, since it would match an endpointId that is empty.
  if (contact.empty() || !known) {
    replies::messagingError(res, kNotFound, "no such user");
    return;
  }
  // The id lies between 1 and 100000: a hash of 250000 gives 50001. It is stable within a run, but
  // two contacts can share one, and std::hash may differ in another run.
  replies::messagingOk(
      res,
      {{"id", 1 + static_cast<int>(std::hash<std::string>{}(contact) % 100000)},
       {"accountId", "acc-" + config.appId},
       {"appId", config.appId},
       {"active", 1},
       {"type", contact == config.endpointId ? 2 : 1},
       {"createTime", 1700000000000LL},
       {"userId", contact},
       {"name", profileName(config, contact)},
       {"auth", 1},
       {"avatar", config.onlineUrl() + "/image/thumb?fileKey=fixture-jpeg&fileName=avatar.jpg"},
       {"description", "devservice user"}});
}

void MessagingApi::fileCommit(const httplib::Request& req, httplib::Response& res) {
  if (!verify(req, res, true)) {
    return;
  }
  const auto entries = nlohmann::json::parse(req.body, nullptr, false);
  if (!entries.is_array()) {
    replies::messagingError(res, kMissingField, "body is not a JSON array");
    return;
  }
  // The stored samples (made at build time when the codecs were there).
  auto sample = [this](const char* key, std::string (*builtIn)()) {
    // A stored sample is shared by pointer, not copied; the built-in one is made only when the
    // store has none.
    if (auto stored = store_.file(key)) return stored->bytes;
    return std::make_shared<const std::string>(builtIn());
  };
  const auto jpeg = sample("fixture-jpeg", FixtureMedia::jpeg);
  const auto voice = sample("fixture-voice", FixtureMedia::amr);
  const auto pdf = sample("fixture-pdf", FixtureMedia::pdf);
  nlohmann::json data = nlohmann::json::array();
  for (const auto& entry : entries) {
    if (!entry.is_object() || !entry.contains("fileId") || !entry["fileId"].is_string()) {
      replies::messagingError(res, kMissingField, "entry without fileId");
      return;
    }
    const std::string fileId = entry["fileId"];
    // A missing type counts as "file", and types other than img and audio keep the PDF set below.
    const std::string type = entry.value("type", "file");
    // Only the records travel, so a download of a committed id serves a fixture of its kind.
    StoredFile file{pdf, "application/pdf", entry.value("name", fileId)};
    if (type == "img") {
      file = {jpeg, "image/jpeg", file.fileName};
    } else if (type == "audio") {
      file = {voice, "audio/amr", file.fileName};
    }
    store_.putFile(fileId, file);
    data.push_back({{"fileId", fileId},
                    {"messageUuid", entry.value("messageUuid", "")},
                    {"name", entry.value("name", "")},
                    {"size", entry.value("size", "")},
                    {"type", type},
                    {"path", entry.value("path", "")}});
  }
  store_.receive("commits", {{"userId", param(req, "userId")}, {"entries", entries}});
  replies::messagingOk(res, data);
}

void MessagingApi::fileDownload(const httplib::Request& req, httplib::Response& res) {
  if (!verify(req, res, false)) {
    // Set after verify has written its error reply, so 403 replaces whatever status that left.
    res.status = 403;
    return;
  }
  auto file = store_.file(param(req, "fileId"));
  if (!file) {
    replies::httpError(res, 404, "no such file");
    return;
  }
  res.set_content(*file->bytes, file->contentType);
}

void MessagingApi::logReport(const httplib::Request& req, httplib::Response& res) {
  const std::string suffix = store_.config().logReportSuffix;
  // Reports do not go through verify: they have a signature check of their own, which needs the
  // suffix and is skipped when none is configured.
  if (!suffix.empty()) {
    const SignCheck check =
        verifier_.checkLogReport(param(req, "reportTime"), param(req, "signature"), suffix);
    if (check != SignCheck::kOk) {
      store_.receive("refused",
                     {{"path", req.path}, {"reason", SignatureVerifier::describe(check)}});
      replies::messagingError(res, resultFor(check), SignatureVerifier::describe(check));
      return;
    }
  }
  // The archive is given the body as it came; redaction touches only the copy that scanReport
  // records.
  store_.archiveReport(req.body);
  scanReport(req.body);
  // Handed over after the scan, so this call does not make the report be searched for its own
  // signature.
  store_.rememberSecret(param(req, "signature"), "signature");
  replies::messagingOk(res, nullptr);
}

// Looks for two kinds of leak: remembered values anywhere in the text, and telltale keys with a
// non-empty string. With abc remembered, the body {"password":"abc"} counts "secret value" and
// "key:password" and is recorded as {"password":"[REDACTED]"}.
void MessagingApi::scanReport(const std::string& text) {
  std::string kept = text;
  bool leaked = false;
  for (const auto& secret : store_.secretsSnapshot()) {
    for (std::size_t at = kept.find(secret); at != std::string::npos; at = kept.find(secret)) {
      kept.replace(at, secret.size(), "[REDACTED]");
      leaked = true;
    }
  }
  // Counted once per report, however many secrets or places were found, whereas the keys below
  // count once per occurrence.
  if (leaked) {
    store_.countViolation("secret value");
  }
  std::vector<std::string> keys;
  const auto body = nlohmann::json::parse(text, nullptr, false);
  if (!body.is_discarded()) {
    findSecretKeys(body, keys);
  }
  for (const auto& key : keys) {
    store_.countViolation(key);
  }
  // Parsed anew because the replacement worked on the text, not on JSON values. Text that is not
  // valid JSON is recorded as a plain string.
  const auto parsed = nlohmann::json::parse(kept, nullptr, false);
  store_.receive("logReports", parsed.is_discarded() ? nlohmann::json(kept) : parsed);
}

}  // namespace devservice
