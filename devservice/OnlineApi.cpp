/*
 * Serves the HTTP side of an online customer-service chat for app visitors: tokens, settings,
 * sessions, history, uploads, downloads, read receipts and satisfaction surveys. registerRoutes
 * binds paths to handlers; apart from thumbnails and the two survey pages, a handler first checks
 * the request's signature and stops if that fails, the refusal being already written. What lasts
 * between requests is kept in the store, where handlers also log what they received. A client
 * fetches a token, reports visitorReady to get a session's mainUniqueId, then passes that id to
 * the session, receipt and survey calls. visitorReady and upload refuse visitors the store does
 * not know.
 */
#include "devservice/OnlineApi.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>

#include "devservice/MessagingApi.h"
#include "devservice/Replies.h"
#include "devservice/Signatures.h"
#include "devservice/Values.h"

namespace devservice {
namespace {

using replies::param;

// 50 * 1024 * 1024 bytes. appSettings announces it to the client and upload enforces it, so both
// must go on using this one constant.
constexpr std::size_t kUploadLimit = 52428800;
// Error code in the envelope when a signature check fails; the handlers' other refusals use 400,
// 404 or 413.
constexpr int kSignError = 401;

// Accepts only text that is a decimal number from first to last character. Empty text, "12x",
// "+5", " 5" and values beyond 64 bits all give the fallback, so callers pass a fallback outside
// their valid range, such as -1, when they must tell a bad value from a real one.
std::int64_t toInt(const std::string& text, std::int64_t fallback) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// Only id-like text goes into the survey page's markup.
std::string idOnly(const std::string& text) {
  // Drops other characters instead of refusing the text, so "a b.c" becomes "abc" and the result
  // may be empty. Upload uses it for file names and extensions too.
  std::string out;
  for (char c : text) {
    // The cast matters: isalnum is undefined for negative values, which the bytes of UTF-8 text
    // can be where char is signed.
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
      out.push_back(c);
    }
  }
  // Cut after filtering, so the 64 characters are counted among those kept.
  return out.substr(0, 64);
}

// Chosen by the name of the multipart part, not by what the client declared. Video and plain files
// share the part name "file", so upload sets the video type itself.
const char* contentTypeFor(const std::string& part) {
  if (part == "image") {
    return "image/jpeg";
  }
  if (part == "voice") {
    return "audio/wav";
  }
  return "application/octet-stream";
}

}  // namespace

OnlineApi::OnlineApi(Store& store, SignatureVerifier& verifier, FaultInjector& faults)
    : store_(store), verifier_(verifier), faults_(faults) {}

// Built afresh on each call and used twice: setting returns it whole, and investigationInfo reads
// its stars and tags to make the survey options. Renaming a key or reordering a list here
// therefore changes investigationInfo as well.
nlohmann::json OnlineApi::appSettings() {
  nlohmann::json stars = nlohmann::json::array();
  nlohmann::json starTags = nlohmann::json::array();
  const char* captions[] = {"非常不满意", "不满意", "一般", "满意", "非常满意"};
  // Both arrays are filled in the same pass, so star i sits at index i - 1 in each. Stars 1 to 3
  // get the two complaint tags, 4 and 5 the three praise tags.
  for (int i = 1; i <= 5; ++i) {
    stars.push_back({{"star", i}, {"desc", captions[i - 1]}, {"isSelect", false}});
    starTags.push_back({{"tabBar", i < 4 ? nlohmann::json({"响应慢", "没解决问题"})
                                         : nlohmann::json({"态度好", "专业", "响应快"})}});
  }
  return {{"appSettings", {{"fileSize", kUploadLimit}}},
          {"clientTimeout", nlohmann::json::object()},
          {"closeMessage", "会话已结束"},
          {"inquiryForm", ""},
          {"leaveMessage", {{"enabled", 1}}},
          {"noStatusTransfer", 0},
          {"visitorTimeout", nlohmann::json::object()},
          {"investigation",
           {{"appEnabled", 1},
            {"enabled", 1},
            {"id", 1},
            {"welcome", "请对本次服务做出评价"},
            {"star", stars},
            {"content",
             {{"options", {{{"name", "满意度"}, {"star", starTags}}}},
              {"star", nlohmann::json::array()},
              {"text", nlohmann::json::array()}}}}}};
}

// The helper lambdas use the server by reference and are gone when this returns, but the handlers
// they register hold this, so the object must outlive the server's use of its routes.
void OnlineApi::registerRoutes(httplib::Server& server) {
  auto get = [&](const std::string& path, auto method) {
    server.Get(path, [this, method](const httplib::Request& req, httplib::Response& res) {
      (this->*method)(req, res);
    });
  };
  auto post = [&](const std::string& path, auto method) {
    server.Post(path, [this, method](const httplib::Request& req, httplib::Response& res) {
      (this->*method)(req, res);
    });
  };
  get("/api/app/visitor/access_token", &OnlineApi::accessToken);
  get("/api/app/setting", &OnlineApi::setting);
  post("/api/app/visitor/visitor_ready", &OnlineApi::visitorReady);
  get("/api/app/chat_record/list", &OnlineApi::chatList);
  get("/api/app/client_info", &OnlineApi::clientInfo);
  get("/api/app/chat_record/getChatInfo", &OnlineApi::chatInfo);
  get("/api/app/chat_interact/getInvestigationUrl", &OnlineApi::investigationUrl);
  get("/api/app/chat_record/investigation", &OnlineApi::investigationInfo);
  post("/api/app/chat_interact/investigation", &OnlineApi::investigationSubmit);
  // The session-info calls resolve against whichever base URL the client wrote last.
  for (const std::string prefix : {"", MessagingApi::kPrefix}) {
    get(prefix + "/api/app/chat_record/session_info", &OnlineApi::sessionInfo);
    post(prefix + "/api/app/chat_record/visitor_read_receipt", &OnlineApi::readReceipt);
  }
  // One upload handler serves four paths. The part name says which multipart field holds the file;
  // the number is stored as the record's messageType and also picks the file extension.
  const struct {
    const char* path;
    const char* part;
    int messageType;
  } uploads[] = {{"/api/app/message/image", "image", 2},
                 {"/api/app/message/voice", "voice", 7},
                 {"/api/app/message/video", "file", 4},
                 {"/api/app/message/file", "file", 3}};
  for (const auto& u : uploads) {
    // Copied into locals so that each handler captures its own values and does not refer to the
    // table, which ends with this function.
    const std::string part = u.part;
    const int type = u.messageType;
    server.Post(u.path, [this, part, type](const httplib::Request& req, httplib::Response& res) {
      upload(req, res, part, type);
    });
  }
  // The same path as the file upload, told apart by the HTTP method: POST stores, GET downloads.
  server.Get("/api/app/message/file", [this](const httplib::Request& req, httplib::Response& res) {
    fileDownload(req, res, true);
  });
  server.Get("/bot_media", [this](const httplib::Request& req, httplib::Response& res) {
    fileDownload(req, res, true);
  });
  // Served without a signature check, because the avatar link that clientInfo hands out carries no
  // signature fields.
  server.Get("/image/thumb", [this](const httplib::Request& req, httplib::Response& res) {
    fileDownload(req, res, false);
  });
  get("/survey/index.html", &OnlineApi::surveyPage);
  get("/survey/h5/success.html", &OnlineApi::surveyDone);
}

// Shared check for signed fields, wherever they stand: get maps a field name to its text, from the
// query or from a JSON body. On failure it logs the path and reason and writes the error reply, so
// a caller only has to return.
template <typename Get>
bool OnlineApi::verifyWith(Get get, const std::string& path, httplib::Response& res) {
  const RunConfig& config = store_.config();
  const std::string enterpriseId = get("enterpriseId");
  const std::string accessId = get("accessId");
  SignCheck check = SignCheck::kWrong;
  // The signature is computed only when both ids match the configuration. Otherwise an empty id
  // counts as missing, while two ids that are present but do not match keep the initial kWrong.
  if (enterpriseId == config.enterpriseId && accessId == config.accessId) {
    check = verifier_.checkOnline(enterpriseId, accessId, get("timestamp"), get("sign"),
                                  config.accessSecret);
  } else if (enterpriseId.empty() || accessId.empty()) {
    check = SignCheck::kMissing;
  }
  if (check == SignCheck::kOk) {
    // Reached only after the check succeeded, so a refused signature is not remembered.
    store_.rememberSecret(get("sign"), "signature");
    return true;
  }
  store_.receive("refused", {{"path", path}, {"reason", SignatureVerifier::describe(check)}});
  replies::envelopeError(res, kSignError, SignatureVerifier::describe(check));
  return false;
}

bool OnlineApi::verify(const httplib::Request& req, httplib::Response& res) {
  return verifyWith([&](const char* name) { return param(req, name); }, req.path, res);
}

// Requires the signed fields twice, in the query and again inside the body. The query is checked
// first, so an unsigned request is refused before its body is parsed. Callers may read body only
// when this returns true.
bool OnlineApi::verifyJsonBody(const httplib::Request& req, httplib::Response& res,
                               nlohmann::json& body) {
  if (!verify(req, res)) {
    return false;
  }
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an object and
  // so ends in the same 400 as an array or a bare number.
  body = nlohmann::json::parse(req.body, nullptr, false);
  if (!body.is_object()) {
    replies::envelopeError(res, 400, "body is not a JSON object");
    return false;
  }
  return verifyWith([&](const char* name) { return textOf(body.value(name, nlohmann::json())); },
                    req.path, res);
}

// Takes any non-empty visitorId and does not answer "unknown visitor", unlike visitorReady and
// upload.
void OnlineApi::accessToken(const httplib::Request& req, httplib::Response& res) {
  if (!verify(req, res)) {
    return;
  }
  const std::string visitorId = param(req, "visitorId");
  if (visitorId.empty()) {
    replies::envelopeError(res, 400, "visitorId missing");
    return;
  }
  const Visitor v = store_.visitorFor(visitorId, "");
  const RunConfig& config = store_.config();
  replies::envelopeOk(res, {{"accountId", "acc-" + config.appId},
                            {"appId", config.appId},
                            {"userId", v.userId},
                            {"accessToken", v.accessToken},
                            {"endpointId", config.endpointId}});
}

void OnlineApi::setting(const httplib::Request& req, httplib::Response& res) {
  if (!verify(req, res)) {
    return;
  }
  replies::envelopeOk(res, appSettings());
}

// Reports the visitor's details and opens the session the client then works with. The body, not
// the query, supplies the visitor's fields.
void OnlineApi::visitorReady(const httplib::Request& req, httplib::Response& res) {
  nlohmann::json body;
  if (!verifyJsonBody(req, res, body)) {
    return;
  }
  const std::string visitorId = textOf(body.value("visitorId", nlohmann::json()));
  if (!store_.visitorById(visitorId)) {
    replies::envelopeError(res, 404, "unknown visitor");
    return;
  }
  // Called for its effect with the name from the body; the returned visitor is not needed here.
  store_.visitorFor(visitorId, textOf(body.value("visitorName", nlohmann::json())));
  const Session s = store_.openSession(visitorId);
  // Logged after openSession because the entry carries the session's id. Optional fields the
  // client left out appear as null.
  store_.receive("visitorReady",
                 {{"visitorId", visitorId},
                  {"mainUniqueId", s.mainUniqueId},
                  {"visitorName", body.value("visitorName", nlohmann::json())},
                  {"tel", body.value("tel", nlohmann::json())},
                  {"headerUrl", body.value("headerUrl", nlohmann::json())},
                  {"visitorExtraInfo", body.value("visitorExtraInfo", nlohmann::json())},
                  {"replyWelcome", body.value("replyWelcome", nlohmann::json())}});
  replies::envelopeOk(res, {{"enterpriseId", store_.config().enterpriseId},
                            {"mainUniqueId", s.mainUniqueId},
                            {"startTime", s.startTime},
                            {"status", 1},
                            {"visitorId", visitorId}});
}

void OnlineApi::chatList(const httplib::Request& req, httplib::Response& res) {
  if (!verify(req, res)) {
    return;
  }
  // Missing, unreadable and negative times all end below zero and are refused; 0 is accepted.
  std::int64_t before = toInt(param(req, "lastTime"), -1);
  if (before < 0) {
    replies::envelopeError(res, 400, "lastTime missing");
    return;
  }
  // Tells seconds from milliseconds by size: 1700000000 becomes 1700000000000, while 1700000000000
  // is already past the bound and stays. The store is thus asked in milliseconds either way.
  if (before < 100000000000LL) {
    before *= 1000;  // seconds
  }
  std::int64_t limit = toInt(param(req, "limit"), 20);
  // Clamped to 1..100 before the cast to an unsigned size, where a negative number would turn into
  // a huge one. 0 gives 1, 500 gives 100, and a missing limit gives 20.
  limit = limit < 1 ? 1 : (limit > 100 ? 100 : limit);
  replies::envelopeOk(
      res, store_.history(param(req, "visitorId"), before, static_cast<std::size_t>(limit)));
}

// Stores the file, adds a chat record pointing at it and logs the upload. All checks come before
// the first change to the store, so a refused upload leaves no file or record behind.
void OnlineApi::upload(const httplib::Request& req, httplib::Response& res, const std::string& part,
                       int messageType) {
  if (!verify(req, res)) {
    return;
  }
  const std::string visitorId = param(req, "visitorId");
  auto visitor = store_.visitorById(visitorId);
  if (!visitor) {
    replies::envelopeError(res, 404, "unknown visitor");
    return;
  }
  // An ordinary form field of the same name has no filename and is refused like a missing part.
  if (!req.has_file(part.c_str()) || req.get_file_value(part.c_str()).filename.empty()) {
    replies::envelopeError(res, 400, "file part \"" + part + "\" missing");
    return;
  }
  const auto file = req.get_file_value(part.c_str());
  // A file of exactly kUploadLimit bytes still passes.
  if (file.content.empty() || file.content.size() > kUploadLimit) {
    replies::envelopeError(res, 413, "file empty or too large");
    return;
  }
  const std::string fileType = param(req, "fileType");
  // Only the part before the last dot is kept, then filtered: "trip photo.v2.png" gives
  // "tripphotov2", and as an image "tripphotov2.jpg". Without a dot, rfind returns npos and substr
  // takes the whole name.
  std::string fileName = idOnly(file.filename.substr(0, file.filename.rfind('.')));
  if (messageType == 2) {
    fileName += ".jpg";
  } else if (messageType == 4) {
    fileName += ".mp4";
  } else if (messageType == 7) {
    // For plain files the extension comes from the fileType parameter, not from the uploaded name:
    // "report.pdf" sent without fileType is stored as "report".
    fileName += ".wav";
  } else if (!idOnly(fileType).empty()) {
    fileName += "." + idOnly(fileType);
  }
  const std::string fileKey = "up-" + Signatures::randomAlnum(16);
  // Stored before the record is added, so a record read from the history already has its file
  // behind the key.
  store_.putFile(fileKey, {std::make_shared<const std::string>(file.content),
                           messageType == 4 ? "video/mp4" : contentTypeFor(part), fileName});
  const Session session = store_.openSession(visitorId);
  const std::string id = store_.nextServerId();
  const std::int64_t time = store_.nextTime(visitorId);
  // uniqueId is the id returned to the client as messageUniqueId, so chatInfo can look the record
  // up by it. The time is kept as text in createTime and as a number in createTimeMs; chatInfo
  // removes the number from its reply.
  store_.addRecord(visitorId, {{"uniqueId", id},
                               {"mainUniqueId", session.mainUniqueId},
                               {"enterpriseId", store_.config().enterpriseId},
                               {"senderType", "2"},
                               {"messageType", std::to_string(messageType)},
                               {"sender", visitorId},
                               {"visitorId", visitorId},
                               {"visitorName", visitor->name},
                               {"content", ""},
                               {"fileKey", fileKey},
                               {"fileName", fileName},
                               {"createTime", std::to_string(time)},
                               {"createTimeMs", time},
                               {"sendStatus", "1"},
                               {"type", "chatMessage"}});
  store_.receive("uploads", {{"path", req.path},
                             {"visitorId", visitorId},
                             {"part", part},
                             {"fileKey", fileKey},
                             {"fileName", fileName},
                             {"uploadName", file.filename},
                             {"contentType", file.content_type},
                             {"fileType", fileType},
                             {"size", file.content.size()}});
  replies::envelopeOk(
      res, {{"values", {{"fileKey", fileKey}, {"fileName", fileName}}}, {"messageUniqueId", id}});
}

void OnlineApi::clientInfo(const httplib::Request& req, httplib::Response& res) {
  if (!verify(req, res)) {
    return;
  }
  const std::string sender = param(req, "sender");
  const std::string avatar =
      store_.config().onlineUrl() + "/image/thumb?fileKey=fixture-jpeg&fileName=avatar.jpg";
  std::string nickName = sender;
  // Sender types "4" and "1" get fixed names; for others the sender's id itself serves as the
  // nickname.
  if (param(req, "senderType") == "4") {
    nickName = "智能助手小欧";
  } else if (param(req, "senderType") == "1") {
    nickName = "客服小欧";
  }
  replies::envelopeOk(res, {{"avatar", avatar}, {"nickName", nickName}});
}

void OnlineApi::chatInfo(const httplib::Request& req, httplib::Response& res) {
  if (!verify(req, res)) {
    return;
  }
  const std::string mainUniqueId = param(req, "mainUniqueId");
  const std::string uniqueId = param(req, "uniqueId");
  // An unknown uniqueId is no error: the reply then holds just the two ids asked for and the
  // survey flag. The record is a local value, so the changes below touch only the reply.
  nlohmann::json record = store_.record(uniqueId).value_or(
      nlohmann::json{{"uniqueId", uniqueId}, {"mainUniqueId", mainUniqueId}});
  record.erase("createTimeMs");
  auto session = store_.session(mainUniqueId);
  // Text "1" or "0" here, whereas investigationInfo sends the same key as a number. An unknown
  // session counts as not yet surveyed.
  record["alreadyInvestigation"] = session && session->surveySubmitted ? "1" : "0";
  replies::envelopeOk(res, record);
}

void OnlineApi::investigationUrl(const httplib::Request& req, httplib::Response& res) {
  if (!verify(req, res)) {
    return;
  }
  // The link leads to surveyPage, which reads mainUniqueId from it. The id is filtered because it
  // is pasted into the URL without escaping.
  replies::envelopeOk(
      res, {{"investigationUrl", store_.config().onlineUrl() + "/survey/index.html?mainUniqueId=" +
                                     idOnly(param(req, "mainUniqueId")) +
                                     "&accessId=" + store_.config().accessId}});
}

void OnlineApi::investigationInfo(const httplib::Request& req, httplib::Response& res) {
  if (!verify(req, res)) {
    return;
  }
  const std::string visitorId = param(req, "visitorId");
  auto session = store_.currentSession(visitorId);
  auto visitor = store_.visitorById(visitorId);
  nlohmann::json options = nlohmann::json::array();
  // A const value, whose [] cannot add a missing key and must not be used on one; the keys read in
  // the loop have to match those written by appSettings.
  const auto settings = appSettings();
  for (const auto& star : settings["investigation"]["star"]) {
    const int value = star["star"];
    // Stars count from 1 and the tag list from 0, hence value - 1: star 4 takes index 3, the first
    // entry with praise tags.
    options.push_back(
        {{"invitationInitiator", "1"},
         {"label", settings["investigation"]["content"]["options"][0]["star"][value - 1]["tabBar"]},
         {"name", "满意度"},
         {"star", value},
         {"starDesc", star["desc"]}});
  }
  // Once answered, the first option is the visitor's own rating and chosen tags, which an
  // answered survey row shows (also a reopened chat's row of an earlier session).
  if (auto answer = store_.latestSurveyAnswer(visitorId)) {
    const nlohmann::json given = answer->value("options", nlohmann::json());
    // Answers without a non-empty options array of objects add nothing, such as the one surveyDone
    // builds, which has only a star. A usable one goes in front of the five standard options,
    // making six.
    if (given.is_array() && !given.empty() && given[0].is_object()) {
      nlohmann::json first = given[0];
      first["invitationInitiator"] = "1";
      options.insert(options.begin(), first);
    }
  }
  replies::envelopeOk(res, {{"alreadyInvestigation", session && session->surveySubmitted ? 1 : 0},
                            {"appId", store_.config().appId},
                            {"appName", "devservice"},
                            {"chatStartTime", session ? std::to_string(session->startTime) : ""},
                            {"clientName", "客服小欧"},
                            {"cno", "1001"},
                            {"contactType", "11"},
                            {"endTime", 0},
                            {"enterpriseId", toInt(store_.config().enterpriseId, 0)},
                            {"hour", 0},
                            {"invitationInitiator", 1},
                            {"join", nlohmann::json::object()},
                            {"keys", 0},
                            {"label", nlohmann::json::object()},
                            {"mainUniqueId", session ? session->mainUniqueId : ""},
                            {"options", options},
                            {"qname", "默认队列"},
                            {"qno", "0001"},
                            {"remark", ""},
                            {"solve", ""},
                            {"startTime", toInt(param(req, "startTime"), 0)},
                            {"totalDuration", 0},
                            {"type", "1"},
                            {"uniqueId", ""},
                            {"visitorId", visitorId},
                            {"visitorName", visitor ? visitor->name : ""}});
}

void OnlineApi::investigationSubmit(const httplib::Request& req, httplib::Response& res) {
  nlohmann::json body;
  if (!verifyJsonBody(req, res, body)) {
    return;
  }
  auto session = store_.session(textOf(body.value("mainUniqueId", nlohmann::json())));
  if (!session) {
    replies::envelopeError(res, 404, "unknown session");
    return;
  }
  const nlohmann::json answer = {{"mainUniqueId", session->mainUniqueId},
                                 {"visitorId", textOf(body.value("visitorId", nlohmann::json()))},
                                 {"uniqueId", textOf(body.value("uniqueId", nlohmann::json()))},
                                 {"options", body.value("options", nlohmann::json())},
                                 {"remark", body.value("remark", nlohmann::json())}};
  // False is taken as already answered. The client still gets a successful envelope, with code 1
  // and a message in the result, and the repeat is not logged under "surveys".
  if (!store_.markSurveyAnswered(session->mainUniqueId, answer)) {
    replies::envelopeOk(res, {{"code", 1}, {"msg", "您已经评价过了"}});
    return;
  }
  store_.receive("surveys", answer);
  replies::envelopeOk(res, {{"code", 0}});
}

void OnlineApi::sessionInfo(const httplib::Request& req, httplib::Response& res) {
  if (!verify(req, res)) {
    return;
  }
  std::string mainUniqueId = param(req, "mainUniqueId");
  // Clients may name the session or just the visitor; with only a visitorId the visitor's current
  // session is used. If there is none, the id stays empty and is passed on like that.
  if (mainUniqueId.empty()) {
    if (auto s = store_.currentSession(param(req, "visitorId"))) {
      mainUniqueId = s->mainUniqueId;
    }
  }
  // Filled in by unreadCount. While it stays null, lastMessage is left out of the reply instead of
  // being sent as null.
  nlohmann::json last;
  const int count = store_.unreadCount(mainUniqueId, last);
  nlohmann::json result = {{"unreadCount", count}, {"mainUniqueId", mainUniqueId}};
  if (!last.is_null()) {
    result["lastMessage"] = last;
  }
  replies::envelopeOk(res, result);
}

void OnlineApi::readReceipt(const httplib::Request& req, httplib::Response& res) {
  if (!verify(req, res)) {
    return;
  }
  const std::string mainUniqueId = param(req, "mainUniqueId");
  const std::int64_t readTime = toInt(param(req, "readTime"), -1);
  auto session = store_.session(mainUniqueId);
  // Checked before receiptInHand, so that a receipt counted there does not leave by this return
  // and miss the receiptAnswered call below.
  if (!session || readTime < 0) {
    replies::envelopeError(res, 404, "unknown session or readTime");
    return;
  }
  // Each receipt records how many others of its session were in hand when it came, so a test
  // sees whether a client sends them one at a time.
  const int overlapping = faults_.receiptInHand(mainUniqueId);
  if (faults_.holdReadReceipt(session->visitorId)) {
    // The session may have moved on meanwhile; only its read time is this receipt's.
    if (auto now = store_.session(mainUniqueId)) session = std::move(now);
  }
  // An older receipt does not move the read time back: with 200 in the session, a receipt for 100
  // leaves 200.
  session->lastReadTime = std::max(session->lastReadTime, readTime);
  store_.updateSession(*session);
  store_.receive(
      "readReceipts",
      {{"mainUniqueId", mainUniqueId}, {"readTime", readTime}, {"overlapping", overlapping}});
  // Ends what receiptInHand began, after any hold and after the store is updated, so a receipt
  // counts as in hand for the whole of that time.
  faults_.receiptAnswered(mainUniqueId);
  replies::envelopeOk(res, nlohmann::json::object());
}

void OnlineApi::fileDownload(const httplib::Request& req, httplib::Response& res, bool signedUrl) {
  // verify has already written the refusal; the status is then set to 403, so a downloader that
  // looks only at the HTTP status sees the failure.
  if (signedUrl && !verify(req, res)) {
    res.status = 403;
    return;
  }
  const std::string fileKey = param(req, "fileKey");
  auto file = store_.file(fileKey);
  // Each download asked for, so a test can tell a file was not fetched twice; the signature's
  // fields are left out.
  store_.receive("fileDownloads",
                 {{"path", req.path}, {"fileKey", fileKey}, {"found", file.has_value()}});
  if (!file) {
    replies::httpError(res, 404, "no such file");
    return;
  }
  // A rate of 0 means no throttling: the whole file is sent at once.
  if (file->bytesPerSecond == 0) {
    res.set_content(*file->bytes, file->contentType);
    return;
  }
  // A tenth of the rate every tenth of a second, until the client goes or has it all.
  const auto bytes = file->bytes;
  // At least one byte, since a rate below 10 would otherwise divide down to 0 and the transfer
  // would never advance. At 50000 bytes a second the step is 5000, and a 12000-byte file goes out
  // as 5000, 5000 and 2000.
  const std::size_t step = std::max<std::size_t>(1, file->bytesPerSecond / 10);
  // The server calls this after the handler has returned, again and again with the next offset and
  // the length still left. Capturing the shared pointer keeps the bytes alive until then. A failed
  // write returns false, which ends the transfer.
  res.set_content_provider(
      bytes->size(), file->contentType,
      [bytes, step](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        // Blocks the thread that serves this request, so slow downloads each occupy one for their
        // whole duration.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return sink.write(bytes->data() + offset, std::min(step, length));
      });
}

// Plain page without a signature check that changes nothing in the store. The two ids travel as
// hidden fields, and the form's GET brings them with the chosen star to surveyDone.
void OnlineApi::surveyPage(const httplib::Request& req, httplib::Response& res) {
  const std::string mainUniqueId = idOnly(param(req, "mainUniqueId"));
  const std::string uniqueId = idOnly(param(req, "uniqueId"));
  std::string stars;
  // Listed from 5 down to 1 with 5 preselected, so submitting the form always sends a star.
  for (int i = 5; i >= 1; --i) {
    stars += "<label><input type=\"radio\" name=\"star\" value=\"" + std::to_string(i) + "\"" +
             (i == 5 ? " checked" : "") + "> " + std::to_string(i) + " 星</label><br>";
  }
  res.set_content(
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>满意度评价</title></head>"
      "<body><h3>请对本次服务做出评价</h3><form method=\"get\" action=\"/survey/h5/success.html\">"
      "<input type=\"hidden\" name=\"mainUniqueId\" value=\"" +
          mainUniqueId +
          "\">"
          "<input type=\"hidden\" name=\"uniqueId\" value=\"" +
          uniqueId + "\">" + stars + "<button type=\"submit\">提交</button></form></body></html>",
      "text/html; charset=utf-8");
}

// Receives the form of surveyPage. The result of markSurveyAnswered is not looked at: a repeated
// submission is logged under "surveyPages" too and gets the same thank-you page.
void OnlineApi::surveyDone(const httplib::Request& req, httplib::Response& res) {
  const nlohmann::json answer = {{"mainUniqueId", idOnly(param(req, "mainUniqueId"))},
                                 {"uniqueId", idOnly(param(req, "uniqueId"))},
                                 {"star", idOnly(param(req, "star"))}};
  store_.markSurveyAnswered(param(req, "mainUniqueId"), answer);
  store_.receive("surveyPages", answer);
  res.set_content("<!DOCTYPE html><html><body><p>感谢您的评价</p></body></html>",
                  "text/html; charset=utf-8");
}

}  // namespace devservice
