/*
 * Serves the test controls under /_test/ and applies the faults they arm to requests for the other
 * paths. A control handler typically parses its JSON body, checks it, changes the store, the fault
 * injector, the MQTT service or the conversation script, and replies with the new state or the
 * outcome. A fault is armed under the key endpointKey makes and looked up under the same key when
 * a request arrives, so both sides must go on using that function.
 */
#include "devservice/ControlApi.h"

#include <algorithm>
#include <thread>

#include "devservice/MessagingApi.h"
#include "devservice/Replies.h"

namespace devservice {
namespace {

// An empty body counts as {}, which lets a handler fall back on its defaults. Parsing does not
// throw here: broken text, or JSON that is not an object such as [1], comes back as null, and
// callers test that with is_null().
nlohmann::json bodyOf(const httplib::Request& req) {
  auto body = nlohmann::json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
  return body.is_object() ? body : nlohmann::json();
}

void bad(httplib::Response& res, const std::string& message) {
  replies::httpError(res, 400, message);
}

}  // namespace

ControlApi::ControlApi(Store& store, FaultInjector& faults, MqttService& mqtt,
                       ConversationScript& script)
    : store_(store), faults_(faults), mqtt_(mqtt), script_(script) {}

// Makes one key from either a full request path or a short name given to a control. Under the
// messaging prefix, "/im/send" becomes "send"; elsewhere only the leading slash goes, so "/health"
// becomes "health" and "send" stays "send".
std::string ControlApi::endpointKey(const std::string& path) {
  std::string key = path;
  const std::string prefix = std::string(MessagingApi::kPrefix) + "/";
  if (key.rfind(prefix, 0) == 0) {
    key = key.substr(prefix.size());
    // These parts are stripped only after the messaging prefix, so a bare "im/send" keeps its
    // "im/". They are tried in this order, once each: "account/im/x" loses both, "im/account/x"
    // only the first.
    for (const char* routed : {"account/", "im/"}) {
      if (key.rfind(routed, 0) == 0) {
        key = key.substr(std::char_traits<char>::length(routed));
      }
    }
    return key;
  }
  return key.empty() || key[0] != '/' ? key : key.substr(1);
}

// No control exists and no fault is applied until this has run. The handlers capture this, so the
// object must live as long as the server can call them.
void ControlApi::registerRoutes(httplib::Server& server) {
  // Runs before route matching, so a fault also hits a path that no handler serves.
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    return applyFaults(req, res);
  });
  // The helper's own captures last only for this call, but the handler it registers is kept by the
  // server, so that one copies the member pointer.
  auto post = [&](const char* path, auto method) {
    server.Post(std::string("/_test/") + path,
                [this, method](const httplib::Request& req, httplib::Response& res) {
                  (this->*method)(req, res);
                });
  };
  post("push", &ControlApi::push);
  post("fail", &ControlApi::fail);
  post("delay", &ControlApi::delay);
  post("drop-acks", &ControlApi::dropAcks);
  post("delay-acks", &ControlApi::delayAcks);
  post("release-acks", &ControlApi::releaseAcks);
  post("hold-receipts", &ControlApi::holdReceipts);
  post("withdraw", &ControlApi::withdraw);
  post("group-join", &ControlApi::groupJoin);
  post("file", &ControlApi::file);
  post("flood", &ControlApi::flood);
  post("script", &ControlApi::script);
  post("reset", &ControlApi::reset);
  server.Get("/_test/received",
             [this](const httplib::Request& req, httplib::Response& res) { received(req, res); });
}

httplib::Server::HandlerResponse ControlApi::applyFaults(const httplib::Request& req,
                                                         httplib::Response& res) {
  // Controls are exempt; otherwise an armed fault could block the very call meant to clear it.
  if (req.path.rfind("/_test/", 0) == 0) {
    return httplib::Server::HandlerResponse::Unhandled;
  }
  const std::string key = endpointKey(req.path);
  // Each applied fault is recorded once it has run its course, before the reply leaves: a
  // test reads what was done to its request instead of timing it.
  if (auto pause = faults_.takeDelay(key); pause.count() > 0) {
    // Blocks the thread that serves this request.
    std::this_thread::sleep_for(pause);
    store_.receive("appliedFaults",
                   {{"endpoint", key}, {"fate", "delayed"}, {"ms", pause.count()}});
  }
  // A delayed request gets here too, so a delay and a failure armed for the same endpoint can both
  // hit one request.
  if (auto failure = faults_.takeFailure(key)) {
    if (failure->mode == FailureMode::kMalformed) {
      // A success status with JSON cut off inside the data array: the client passes its HTTP check
      // and fails in parsing.
      res.status = 200;
      res.set_content(R"({"result":0,"status":200,"data":[{"fileId":)",
                      "application/json; charset=utf-8");
    } else if (failure->mode == FailureMode::kHang) {
      // A hang is bounded: after the hold the client, if still connected, gets a 504.
      std::this_thread::sleep_for(failure->hold);
      store_.receive("appliedFaults",
                     {{"endpoint", key}, {"fate", "hung"}, {"ms", failure->hold.count()}});
      replies::httpError(res, 504, "injected time-out");
    } else if (failure->httpStatus == 200) {
      // An httpStatus of 200 selects a failure told in the body: the HTTP exchange succeeds, while
      // result 9999 and status 500 carry the error.
      replies::json(res, {{"result", 9999},
                          {"status", 500},
                          {"message", "injected failure"},
                          {"description", "injected failure"}});
    } else {
      replies::httpError(res, failure->httpStatus, "injected failure");
    }
    // Handled stops the routing, so the endpoint's real handler does not run and the failed
    // request has none of its effects.
    return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

// Finds the user a control is aimed at. A visitorId wins over a userId and must be known to the
// store; a userId is taken as given, without a lookup. On false the error reply is already
// written, so the caller must return without writing another.
bool ControlApi::target(const nlohmann::json& body, std::string& userId,
                        httplib::Response& res) const {
  if (body.contains("visitorId") && body["visitorId"].is_string()) {
    auto visitor = store_.visitorById(body["visitorId"]);
    if (!visitor) {
      replies::httpError(res, 404, "unknown visitor");
      return false;
    }
    userId = visitor->userId;
    return true;
  }
  if (body.contains("userId") && body["userId"].is_string()) {
    userId = body["userId"];
    return true;
  }
  bad(res, "userId or visitorId required");
  return false;
}

// Sends one message to a user in one of two ways: raw text goes straight to MQTT, while a payload
// object goes through the conversation script and needs a user who is a known visitor.
void ControlApi::push(const httplib::Request& req, httplib::Response& res) {
  const auto body = bodyOf(req);
  std::string userId;
  if (body.is_null() || !target(body, userId, res)) {
    // A failed target has already replied; only the null body, for which it was not called, still
    // needs an answer.
    if (body.is_null()) {
      bad(res, "body must be a JSON object");
    }
    return;
  }
  const std::string appId = store_.config().appId;
  // Raw text wins over a payload and goes out unchanged, with none of the ids below filled in.
  if (body.contains("raw") && body["raw"].is_string()) {
    const bool sent = mqtt_.publishToUser(appId, userId, body["raw"]);
    replies::json(res, {{"sent", sent}}, sent ? 200 : 409);
    return;
  }
  auto visitor = store_.visitorByUserId(userId);
  if (!visitor || !body.contains("payload") || !body["payload"].is_object()) {
    bad(res, "payload (object) for a visitor required");
    return;
  }
  nlohmann::json payload = body["payload"];
  // Ids are filled in only where the payload lacks them, so a test can send a foreign or stale
  // mainUniqueId on purpose.
  if (auto session = store_.currentSession(visitor->visitorId)) {
    if (!payload.contains("mainUniqueId")) {
      payload["mainUniqueId"] = session->mainUniqueId;
    }
  }
  if (!payload.contains("enterpriseId")) {
    payload["enterpriseId"] = store_.config().enterpriseId;
  }
  const std::string id = body.value("type", "text") == "customize"
                             ? script_.pushCustomize(*visitor, payload)
                             : script_.pushPayload(*visitor, payload);
  replies::json(res, {{"sent", true}, {"messageUniqueId", id}});
}

// Arms failures for an endpoint. With the endpoint alone, the defaults arm one plain HTTP 500.
void ControlApi::fail(const httplib::Request& req, httplib::Response& res) {
  const auto body = bodyOf(req);
  if (body.is_null() || !body.contains("endpoint") || !body["endpoint"].is_string()) {
    bad(res, "endpoint required");
    return;
  }
  const auto mode = FaultInjector::modeNamed(body.value("mode", "status"));
  if (!mode) {
    bad(res, "mode must be status, malformed or hang");
    return;
  }
  InjectedFailure failure;
  // Used in status mode only; the malformed and hang replies in applyFaults set their own status.
  failure.httpStatus = body.value("httpStatus", 500);
  failure.mode = *mode;
  // Longer than any client time-out the tests use, short enough to end with the test.
  failure.hold = std::chrono::milliseconds(std::clamp(body.value("ms", 8000), 0, 60000));
  faults_.failNext(endpointKey(body["endpoint"]), body.value("count", 1), failure);
  replies::json(res, faults_.toJson());
}

void ControlApi::delay(const httplib::Request& req, httplib::Response& res) {
  const auto body = bodyOf(req);
  if (body.is_null() || !body.contains("endpoint") || !body["endpoint"].is_string()) {
    bad(res, "endpoint required");
    return;
  }
  faults_.delay(endpointKey(body["endpoint"]), std::chrono::milliseconds(body.value("ms", 1000)),
                body.value("count", 1));
  replies::json(res, faults_.toJson());
}

void ControlApi::dropAcks(const httplib::Request& req, httplib::Response& res) {
  const auto body = bodyOf(req);
  std::string userId;
  // Naming a user is optional, so target is called only when an id is present; without one it
  // would answer 400. A null body is accepted as well and drops one ack.
  if (!body.is_null() && (body.contains("userId") || body.contains("visitorId")) &&
      !target(body, userId, res)) {
    return;
  }
  faults_.dropAcks(body.is_null() ? 1 : body.value("count", 1), userId);
  replies::json(res, faults_.toJson());
}

void ControlApi::delayAcks(const httplib::Request& req, httplib::Response& res) {
  const auto body = bodyOf(req);
  std::string userId;
  if (body.is_null()) {
    bad(res, "body must be a JSON object");
    return;
  }
  if ((body.contains("userId") || body.contains("visitorId")) && !target(body, userId, res)) {
    return;
  }
  const bool hold = body.value("hold", false);
  const int ms = body.value("ms", 0);
  // One of the two is needed, or nothing would be delayed: {"hold": true} passes with ms at 0,
  // {"ms": -5} is refused.
  if (!hold && ms <= 0) {
    bad(res, "ms (> 0) or hold required");
    return;
  }
  faults_.delayAcks(std::chrono::milliseconds(ms), hold, body.value("count", -1), userId);
  replies::json(res, faults_.toJson());
}

void ControlApi::holdReceipts(const httplib::Request& req, httplib::Response& res) {
  const auto body = bodyOf(req);
  if (body.is_null() || !body.contains("visitorId") || !body["visitorId"].is_string() ||
      !body.contains("ms") || !body["ms"].is_number_integer()) {
    bad(res, "visitorId and ms required");
    return;
  }
  // Short of the clients' request time-outs: a held receipt is still answered. Negative holds
  // until the next call.
  const int ms = std::clamp(body["ms"].get<int>(), -1, 5000);
  // After the clamp ms lies between -1 and 5000: 20000 becomes 5000, and -300 becomes -1.
  faults_.holdReadReceipts(body["visitorId"], std::chrono::milliseconds(ms));
  replies::json(res, faults_.toJson());
}

void ControlApi::releaseAcks(const httplib::Request&, httplib::Response& res) {
  replies::json(res, {{"released", mqtt_.releaseAcks()}});
}

void ControlApi::withdraw(const httplib::Request& req, httplib::Response& res) {
  const auto body = bodyOf(req);
  if (body.is_null() || !body.contains("visitorId") || !body["visitorId"].is_string()) {
    bad(res, "visitorId required");
    return;
  }
  // The script reports whether a withdrawal went out; 409 tells the test that none did.
  const bool sent = script_.withdrawLast(body["visitorId"]);
  replies::json(res, {{"sent", sent}}, sent ? 200 : 409);
}

void ControlApi::groupJoin(const httplib::Request& req, httplib::Response& res) {
  const auto body = bodyOf(req);
  std::string userId;
  if (body.is_null() || !target(body, userId, res)) {
    return;
  }
  const std::string appId = store_.config().appId;
  auto account = store_.existingAccount(appId, userId);
  const std::string groupId = body.value("groupId", "g-1");
  // The topic below needs the account's username, so a user without an account cannot be sent a
  // join.
  if (!account) {
    replies::httpError(res, 409, "user has not logged in");
    return;
  }
  // For username "u1" and the default group the topic is "group/u1/g-1". The message puts it
  // between the "[GROUP JOIN]" mark and the app and user ids, split by "|".
  const std::string topic = "group/" + account->username + "/" + groupId;
  const bool sent =
      mqtt_.publishToUser(appId, userId, "[GROUP JOIN]|" + topic + "|" + appId + "|" + userId);
  replies::json(res, {{"sent", sent}, {"topic", topic}});
}

void ControlApi::script(const httplib::Request& req, httplib::Response& res) {
  const auto body = bodyOf(req);
  if (body.is_null()) {
    bad(res, "body must be a JSON object");
    return;
  }
  script_.configure(body);
  // The page count belongs to the MQTT service, so it is set apart from the script's settings and
  // does not come from settingsJson in the reply.
  if (body.contains("syncPages") && body["syncPages"].is_number_integer()) {
    mqtt_.setSyncPages(body["syncPages"]);
  }
  replies::json(res, script_.settingsJson());
}

// Joins the store's records with the present state of faults, presence and MQTT, so a test can
// check the service's whole view with one request.
void ControlApi::received(const httplib::Request&, httplib::Response& res) {
  nlohmann::json out = store_.receivedJson();
  out["faults"] = faults_.toJson();
  out["presence"] = store_.devicesJson();
  out["mqtt"] = mqtt_.statusJson();
  replies::json(res, out);
}

void ControlApi::file(const httplib::Request& req, httplib::Response& res) {
  const std::string fileKey = req.get_param_value("fileKey");
  if (fileKey.empty() || req.body.empty()) {
    bad(res, "fileKey and a body required");
    return;
  }
  const std::string type = req.has_param("contentType") ? req.get_param_value("contentType")
                                                        : "application/octet-stream";
  std::size_t rate = 0;
  if (req.has_param("bytesPerSecond")) {
    const std::string text = req.get_param_value("bytesPerSecond");
    // At most 12 digits and nothing else, so stoull below can neither throw nor overflow; the
    // largest value is 999999999999. A sign is refused too, as stoull would accept "-1" and wrap
    // it.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != text.npos) {
      bad(res, "bytesPerSecond must be a whole number");
      return;
    }
    rate = std::stoull(text);
  }
  // The bytes are copied out of the request, which ends with this call, into a constant string
  // that later holders of the pointer can share.
  store_.putFile(fileKey,
                 {std::make_shared<const std::string>(req.body), type, fileKey + ".bin", rate});
  replies::json(res, {{"stored", true}, {"bytes", req.body.size()}});
}

// Pushes numbered chat messages to one visitor at a steady rate, in the serving thread, so the
// reply comes only after the last push and the wait for the broker.
void ControlApi::flood(const httplib::Request& req, httplib::Response& res) {
  const auto body = bodyOf(req);
  std::string userId;
  if (body.is_null() || !target(body, userId, res)) return;
  auto visitor = store_.visitorByUserId(userId);
  if (!visitor) {
    bad(res, "a visitor required");
    return;
  }
  const int count = std::clamp(body.value("count", 1000), 1, 1'000'000);
  // The lower bound of 1 also keeps the pacing below from dividing by zero.
  const int rate = std::clamp(body.value("rate", 1000), 1, 100'000);
  const std::string prefix = body.value("prefix", "flood");
  // Read once before the loop, so the whole flood carries the same mainUniqueId even if the
  // session changes meanwhile.
  const auto session = store_.currentSession(visitor->visitorId);
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    nlohmann::json payload = {{"type", "event"},
                              {"event", "chatMessage"},
                              {"messageType", 1},
                              {"senderType", "1"},
                              {"sender", "flood-agent"},
                              {"sendName", "客服小欧"},
                              {"content", prefix + " " + std::to_string(i)},
                              {"enterpriseId", store_.config().enterpriseId}};
    if (session) payload["mainUniqueId"] = session->mainUniqueId;
    script_.pushPayload(*visitor, payload);
    // Paced in steps of a hundredth of a second's share.
    if ((i + 1) % std::max(1, rate / 100) == 0) {
      // Each wake-up time is counted from begin, so the time spent pushing does not add up as
      // drift. At rate 1000 the loop pauses after each 10 messages, first at 10 * 1000000 / 1000 =
      // 10000 microseconds. The 64-bit product is needed: a million messages reach 10^12, beyond a
      // 32-bit int.
      std::this_thread::sleep_until(
          begin + std::chrono::microseconds(std::int64_t(i + 1) * 1'000'000 / rate));
    }
  }
  // Ends once the broker holds them all, so that whatever is published next comes after them.
  const bool published = mqtt_.waitPublished(std::chrono::minutes(4));
  replies::json(res, {{"sent", count}, {"published", published}});
}

void ControlApi::reset(const httplib::Request&, httplib::Response& res) {
  store_.reset();
  // Comes before releaseAcks below: in the other order, an ack arriving in between could still be
  // caught by an old hold rule and stay held.
  faults_.reset();
  script_.configure({{"queueMs", 800}, {"closeStyle", "investigation"}});
  mqtt_.setSyncPages(1);
  mqtt_.releaseAcks();  // nothing stays held past a reset
  mqtt_.forgetMessages();
  replies::json(res, {{"reset", true}});
}

}  // namespace devservice
