/*
 * Plays the service side of a chat: it turns what a visitor publishes into session changes,
 * history records and scripted replies. onPayload matches the publisher to a visitor, picks the
 * session and hands over to one handler per event name. The handlers work on Session copies and
 * must write them back through updateSession, because the Store holds the state that later
 * payloads and timers read. Every outgoing message ends in send, mostly by way of pushPayload,
 * which also writes chat messages to the history. Only the move from queue to agent runs later, on
 * the scheduler, so it checks the session again before acting. The mutex guards just the settings,
 * which can change while a conversation runs.
 */
#include "devservice/ConversationScript.h"

#include <cctype>
#include <cstdio>

#include "devservice/Signatures.h"
#include "devservice/Values.h"

namespace devservice {
namespace {

constexpr char kRobotProvider[] = "devservice";

// Cuts the hex string into groups of 8, 4, 4, 4 and the rest. It needs at least 20 characters,
// since substr throws when it starts past the end.
std::string newUuid() {
  std::string hex = Signatures::randomHex(16);
  for (char& c : hex) {
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

}  // namespace

// Keeps references only, so the store, the broker service and the scheduler must outlive this
// object. Queue timers capture this, so it must also outlive any bridge still pending.
ConversationScript::ConversationScript(Store& store, MqttService& mqtt, Scheduler& scheduler)
    : store_(store), mqtt_(mqtt), scheduler_(scheduler) {}

// Each key is applied on its own: a missing key or one of the wrong type leaves the current value
// as it was. The closeStyle text is not checked here; close treats a style it does not know like
// "event". A new queueMs affects only queues started afterwards.
void ConversationScript::configure(const nlohmann::json& settings) {
  std::lock_guard lock(mutex_);
  if (settings.contains("queueMs") && settings["queueMs"].is_number_integer()) {
    settings_.queueDelay = std::chrono::milliseconds(settings["queueMs"].get<int>());
  }
  if (settings.contains("closeStyle") && settings["closeStyle"].is_string()) {
    settings_.closeStyle = settings["closeStyle"].get<std::string>();
  }
}

nlohmann::json ConversationScript::settingsJson() const {
  std::lock_guard lock(mutex_);
  return {{"queueMs", settings_.queueDelay.count()}, {"closeStyle", settings_.closeStyle}};
}

// Both values go into the query string unescaped, so pass only keys and names that need no URL
// encoding.
std::string ConversationScript::thumbUrl(const std::string& fileKey,
                                         const std::string& fileName) const {
  return store_.config().onlineUrl() + "/image/thumb?fileKey=" + fileKey + "&fileName=" + fileName;
}

// Builds the fields common to all online payloads; callers add their own on top. It sets no
// messageUniqueId, which leaves pushPayload to assign one unless the caller does.
nlohmann::json ConversationScript::event(const Session& session, const std::string& name) const {
  return {{"enterpriseId", store_.config().enterpriseId},
          {"mainUniqueId", session.mainUniqueId},
          {"type", "event"},
          {"event", name},
          {"createTime", std::to_string(nowMs())}};
}

// Sender type "4" marks the robot and decides both the display name and the robotProvider field;
// any other type gets the agent's name. Structured content must already be serialized, because
// content is plain text here.
nlohmann::json ConversationScript::chatMessage(const Session& session, const std::string& sender,
                                               const std::string& senderType, int messageType,
                                               const std::string& content) const {
  nlohmann::json p = event(session, "chatMessage");
  const bool robot = senderType == "4";
  p["sender"] = sender;
  p["senderType"] = senderType;
  p["sendName"] = robot ? "智能助手小欧" : "客服小欧";
  p["messageType"] = messageType;
  p["content"] = content;
  if (robot) {
    p["robotProvider"] = kRobotProvider;
  }
  return p;
}

// The JSON is nested as text: extra is dumped into content, content is dumped into the record, and
// the record follows the "[MESSAGE]|" prefix. A receiver therefore parses three times to reach the
// payload.
std::string ConversationScript::send(const Visitor& visitor, const std::string& type,
                                     const nlohmann::json& extra,
                                     const std::string& messageUniqueId) {
  const nlohmann::json content = {{"content", ""}, {"extra", extra.dump()}};
  const nlohmann::json record = {{"msgId", messageUniqueId},
                                 {"senderId", store_.config().endpointId},
                                 {"receiverId", visitor.userId},
                                 {"type", type},
                                 {"msgFrom", 3},
                                 {"status", 1},
                                 {"sendTime", store_.nextTime(visitor.visitorId)},
                                 {"messageUUID", newUuid()},
                                 {"content", content.dump()}};
  // A failed publish is only logged. The id is still returned, and a history record written by
  // pushPayload beforehand stays.
  if (!mqtt_.publishToUser(store_.config().appId, visitor.userId, "[MESSAGE]|" + record.dump())) {
    std::fprintf(stderr, "devservice: visitor has no broker account yet; message not sent\n");
  }
  return messageUniqueId;
}

// Takes the payload by value so that an id can be added without touching the caller's object. An
// id already present is kept, which lets close use the same one for its history record and its
// message.
std::string ConversationScript::pushPayload(const Visitor& visitor, nlohmann::json payload) {
  if (!payload.contains("messageUniqueId")) {
    payload["messageUniqueId"] = store_.nextServerId();
  }
  const std::string id = textOf(payload["messageUniqueId"]);
  if (payload.value("event", "") == "chatMessage") {
    const std::int64_t time = store_.nextTime(visitor.visitorId);
    // A payload without senderType counts as an agent message, and one without messageType is
    // recorded as type 1.
    const std::string senderType = textOf(payload.value("senderType", nlohmann::json("1")));
    nlohmann::json rec = {
        {"uniqueId", id},
        {"mainUniqueId", textOf(payload.value("mainUniqueId", nlohmann::json()))},
        {"enterpriseId", store_.config().enterpriseId},
        {"senderType", senderType},
        {"messageType", textOf(payload.value("messageType", nlohmann::json(1)))},
        {"sender", textOf(payload.value("sender", nlohmann::json()))},
        {"sendName", textOf(payload.value("sendName", nlohmann::json()))},
        {"visitorId", visitor.visitorId},
        {"visitorName", visitor.name},
        {"content", textOf(payload.value("content", nlohmann::json()))},
        {"fileKey", textOf(payload.value("fileKey", nlohmann::json()))},
        {"fileName", textOf(payload.value("fileName", nlohmann::json()))},
        {"robotProvider", textOf(payload.value("robotProvider", nlohmann::json()))},
        {"createTime", std::to_string(time)},
        {"createTimeMs", time},
        {"sendStatus", "1"},
        {"alreadyInvestigation", "0"},
        {"type", "chatMessage"}};
    store_.addRecord(visitor.visitorId, std::move(rec));
    if (senderType == "1") {
      // The session is read afresh so that only the last message id changes. The caller's own
      // Session copy does not receive this id, which is why handlers save their copy before they
      // push agent messages. Robot messages never get here, so withdrawLast cannot reach them.
      if (auto s = store_.session(textOf(payload.value("mainUniqueId", nlohmann::json())))) {
        s->lastAgentMessageId = id;
        store_.updateSession(*s);
      }
    }
  }
  return send(visitor, "text", payload, id);
}

// Nothing enters the history on this path; the new id is found only in the outer record.
std::string ConversationScript::pushCustomize(const Visitor& visitor, const nlohmann::json& extra) {
  return send(visitor, "customize", extra, store_.nextServerId());
}

// The withdraw event carries the id of the message it removes, not a new one. Clearing the stored
// id makes a second call return false until another agent message is pushed; earlier messages are
// not reached. True does not mean that the publish succeeded.
bool ConversationScript::withdrawLast(const std::string& visitorId) {
  auto visitor = store_.visitorById(visitorId);
  auto session = store_.currentSession(visitorId);
  if (!visitor || !session || session->lastAgentMessageId.empty()) {
    return false;
  }
  nlohmann::json p = event(*session, "withdraw");
  p["messageUniqueId"] = session->lastAgentMessageId;
  store_.removeRecord(session->lastAgentMessageId);
  session->lastAgentMessageId.clear();
  store_.updateSession(*session);
  send(*visitor, "text", p, textOf(p["messageUniqueId"]));
  return true;
}

// Dispatches on the event name after the sender check. An empty sender is accepted on the strength
// of the login alone; a different one is recorded under "refused" and changes no session.
void ConversationScript::onPayload(const UpstreamMessage& message, const nlohmann::json& payload) {
  auto visitor = store_.visitorByUserId(message.senderId);
  const std::string sender = textOf(payload.value("sender", nlohmann::json()));
  // The broker does not tell who published, so the payload must agree with the login.
  if (!visitor || (!sender.empty() && sender != visitor->visitorId)) {
    store_.receive("refused", {{"reason", "payload sender does not match a visitor"},
                               {"senderId", message.senderId}});
    return;
  }
  Session session = store_.openSession(visitor->visitorId);
  const std::string claimed = textOf(payload.value("mainUniqueId", nlohmann::json()));
  // A session named by the payload replaces the default one only if it belongs to this visitor, so
  // nobody can steer another visitor's session by its id. An unknown id simply leaves the default
  // in place.
  if (auto named = store_.session(claimed); named && named->visitorId == visitor->visitorId) {
    session = *named;
  }
  const std::string name = payload.value("event", "");
  if (name == "chatOnline") {
    startRobot(*visitor, session);
  } else if (name == "chatMessage") {
    // The chosen session is not passed on: onVisitorMessage asks for the visitor's open session
    // itself, whatever mainUniqueId the payload names.
    onVisitorMessage(*visitor, message, payload);
  } else if (name == "chatLeaveQueue") {
    leaveMessage(*visitor, session);
  } else if (name == "chatLeaveMessage") {
    store_.receive("leaveMessages", {{"visitorId", visitor->visitorId},
                                     {"payloads", payload.value("payloads", nlohmann::json())}});
    // The submitted form comes back as an agent message of type 12. Being a chat message from
    // sender type "1", it enters the history and becomes the one withdrawLast removes.
    pushPayload(*visitor, chatMessage(session, kAgentId, "1", 12,
                                      payload.value("payloads", nlohmann::json::object()).dump()));
  } else if (name == "chatClose") {
    close(*visitor, session);
  }
  // inputHint, chatOffline and unknown events are only recorded.
}

// A visitor who comes online again while with an agent gets the bridge repeated, without the
// sample replies, and keeps the agent.
void ConversationScript::startRobot(const Visitor& visitor, Session session) {
  pushPayload(visitor, event(session, "chatOpen"));
  if (session.state == SessionState::kAgent) {
    nlohmann::json bridge = event(session, "chatBridge");
    bridge["sender"] = kAgentId;
    bridge["clientIntroduce"] = "我是客服小欧，工号 1001";
    bridge["welcome"] = nlohmann::json::array({"您好，很高兴为您服务"});
    pushPayload(visitor, bridge);
    return;
  }
  // Every other state becomes kRobot, kQueued included. The ticket stays the same, but a pending
  // bridgeAgent then finds the wrong state and does nothing, so the visitor has to ask for an
  // agent again.
  session.state = SessionState::kRobot;
  store_.updateSession(session);
  nlohmann::json bridge = event(session, "robotBridge");
  bridge["robotNickName"] = "智能助手小欧";
  bridge["robotId"] = kRobotId;
  pushPayload(visitor, bridge);
  // The robot's answer is a list of typed parts, sent as serialized text in a single message of
  // type 14.
  const nlohmann::json answer = nlohmann::json::array(
      {{{"type", "5"}, {"text", "<p>您好，我是智能助手小欧。</p><p>请问有什么可以帮您？</p>"}},
       {{"type", "2"}, {"text", "fixture-jpeg"}, {"name", "picture.jpg"}},
       {{"type", "15"},
        {"text", "猜你想问"},
        {"cards", {"如何退货？", "多久发货？", "怎么开发票？", "转人工"}}},
       {{"type", "16"},
        {"text", "热门问题"},
        {"data",
         {{{"name", "订单"}, {"topics", {"修改地址", "取消订单"}}},
          {{"name", "售后"}, {"topics", {"申请退款", "维修进度"}}}}}}});
  pushPayload(visitor, chatMessage(session, kRobotId, "4", 14, answer.dump()));
}

// Records the visitor's message under the server id it arrived with, before any reply, so the
// history keeps question and answer in order. Text is then answered according to the session
// state.
void ConversationScript::onVisitorMessage(const Visitor& visitor, const UpstreamMessage& message,
                                          const nlohmann::json& payload) {
  Session session = store_.openSession(visitor.visitorId);
  const std::string type = textOf(payload.value("messageType", nlohmann::json("1")));
  const std::string content = textOf(payload.value("content", nlohmann::json()));
  const std::int64_t time = store_.nextTime(visitor.visitorId);
  store_.addRecord(visitor.visitorId, {{"uniqueId", message.serverId},
                                       {"mainUniqueId", session.mainUniqueId},
                                       {"enterpriseId", store_.config().enterpriseId},
                                       {"senderType", "2"},
                                       {"messageType", type},
                                       {"sender", visitor.visitorId},
                                       {"sendName", visitor.name},
                                       {"visitorId", visitor.visitorId},
                                       {"visitorName", visitor.name},
                                       {"content", content},
                                       {"createTime", std::to_string(time)},
                                       {"createTimeMs", time},
                                       {"sendStatus", "1"},
                                       {"type", "chatMessage"}});
  // A type 10 message is echoed as a customize message; other non-text types are recorded but get
  // no reply.
  if (type == "10") {
    pushCustomize(visitor,
                  {{"event", "response"}, {"values", {{"message", content}, {"messageType", 10}}}});
    return;
  }
  if (type != "1") {
    return;
  }
  // Asking again while queued starts the queue over, and so restarts the wait. Any other text sent
  // in the queue still gets the robot's answer. With an agent already present, the same words are
  // echoed like ordinary text.
  if (content == "转人工" && session.state != SessionState::kAgent) {
    startQueue(visitor, session);
  } else if (session.state == SessionState::kAgent) {
    pushPayload(visitor, chatMessage(session, kAgentId, "1", 1, "客服已收到：" + content));
  } else {
    const nlohmann::json answer = nlohmann::json::array(
        {{{"type", "5"},
          {"text", "<p>关于「" + content + "」，您可以输入“转人工”联系人工客服。</p>"}}});
    pushPayload(visitor, chatMessage(session, kRobotId, "4", 14, answer.dump()));
  }
}

void ConversationScript::startQueue(const Visitor& visitor, Session session) {
  session.state = SessionState::kQueued;
  // The ticket tells this wait from earlier ones. If a first request gets ticket 1 and a second
  // follows before the delay ends, the session holds 2; the first timer sees 1 against 2 and
  // stops, and only the second brings the agent.
  const std::uint64_t ticket = ++session.queueTicket;
  store_.updateSession(session);
  nlohmann::json queue = event(session, "chatQueue");
  queue["location"] = "2";
  pushPayload(visitor, queue);
  nlohmann::json location = event(session, "chatLocation");
  location["location"] = "1";
  pushPayload(visitor, location);
  std::chrono::milliseconds delay;
  {
    // The lock covers just this copy, so it is not held while scheduling.
    std::lock_guard lock(mutex_);
    delay = settings_.queueDelay;
  }
  const std::string id = session.mainUniqueId;
  // Captures copies, as the visitor reference may be gone when the timer fires. The session is
  // passed by id so that bridgeAgent sees its state at that time.
  scheduler_.after(delay, [this, visitor, id, ticket] { bridgeAgent(visitor, id, ticket); });
}

void ConversationScript::bridgeAgent(const Visitor& visitor, const std::string& mainUniqueId,
                                     std::uint64_t ticket) {
  auto session = store_.session(mainUniqueId);
  // Both checks matter: the ticket catches a queue that was started again, the state catches a
  // return to the robot, which leaves the ticket alone.
  if (!session || session->queueTicket != ticket || session->state != SessionState::kQueued) {
    return;  // the visitor left the queue or the session ended meanwhile
  }
  session->state = SessionState::kAgent;
  store_.updateSession(*session);
  nlohmann::json bridge = event(*session, "chatBridge");
  bridge["sender"] = kAgentId;
  bridge["clientIntroduce"] = "我是客服小欧，工号 1001";
  bridge["welcome"] = nlohmann::json::array({"您好，很高兴为您服务", "请问有什么可以帮您？"});
  pushPayload(visitor, bridge);
  agentReplies(visitor, *session);
}

// Sends one sample after another, each recorded and each replacing the last agent message id. Once
// it is done, withdrawLast removes the card at the end.
void ConversationScript::agentReplies(const Visitor& visitor, const Session& session) {
  pushPayload(visitor, chatMessage(session, kAgentId, "1", 1, "您好，请问有什么可以帮您？"));
  pushPayload(visitor,
              chatMessage(session, kAgentId, "1", 5,
                          "<p>请查看<a href=\"https://example.com/help\">帮助中心</a>的说明</p>"
                          "<p><img src=\"" +
                              thumbUrl("fixture-jpeg", "picture.jpg") + "\"/></p>"));
  // Media messages have empty content; the file is named by fileKey and fileName, which
  // pushPayload also copies into the history.
  auto media = [&](int type, const std::string& key, const std::string& name) {
    nlohmann::json p = chatMessage(session, kAgentId, "1", type, "");
    p["fileKey"] = key;
    p["fileName"] = name;
    pushPayload(visitor, p);
  };
  media(2, "fixture-jpeg", "picture.jpg");
  media(2, "fixture-gif", "animation.gif");
  media(3, "fixture-pdf", "manual.pdf");
  media(7, "fixture-voice-mp4", "voice.mp4");
  media(4, "fixture-video", "video.mp4");
  // Each entry of data is itself a serialized object, so the array holds strings and the receiver
  // must parse every entry once more.
  const nlohmann::json tags = {
      {"text", "请选择问题类型"},
      {"data",
       {nlohmann::json({{"text", "物流"}, {"bgColor", "#1890FF"}}).dump(),
        nlohmann::json({{"text", "售后"}, {"bgColor", "#52C41A"}}).dump()}}};
  pushPayload(visitor, chatMessage(session, kAgentId, "1", 30, tags.dump()));
  const nlohmann::json card = {
      {"subTitle", "演示商品"},
      {"description", "蓝色 / 16GB"},
      {"price", "99.00"},
      {"time", "2026-12-15 10:00"},
      {"img", thumbUrl("fixture-jpeg", "picture.jpg")},
      {"status", "已发货"},
      {"extraInfo",
       {{{"name", "订单号"}, {"value", "A1001"}}, {{"name", "快递"}, {"value", "顺丰"}}}},
      {"senderType", "1"}};
  pushPayload(visitor, chatMessage(session, kAgentId, "1", 10, card.dump()));
}

// Works on a copy and saves it before the form goes out. The form is an event, not a chat message,
// so it does not enter the history.
void ConversationScript::leaveMessage(const Visitor& visitor, const Session& session) {
  Session s = session;
  ++s.queueTicket;  // cancels a pending bridge
  s.state = SessionState::kOpen;
  store_.updateSession(s);
  nlohmann::json p = event(s, "chatLeaveMessage");
  p["content"] = "当前没有客服在线，请留下您的联系方式";
  p["leaveTip"] = "我们会尽快与您联系";
  p["leaveMessageFields"] = {{{"type", "0"}, {"name", "姓名"}, {"must", "1"}},
                             {{"type", "0"}, {"name", "电话"}, {"must", "0"}},
                             {{"type", "1"}, {"name", "留言内容"}, {"must", "1"}}};
  pushPayload(visitor, p);
}

// The session is closed and its ticket raised before the style is considered, so a pending bridge
// is void in every case. The style decides only which closing message is sent.
void ConversationScript::close(const Visitor& visitor, Session session) {
  std::string style;
  {
    std::lock_guard lock(mutex_);
    style = settings_.closeStyle;
  }
  session.state = SessionState::kClosed;
  ++session.queueTicket;
  store_.updateSession(session);
  if (style == "customize") {
    pushCustomize(visitor, {{"code", 1}, {"endMessage", "会话已结束"}});
    return;
  }
  // Once a survey has been submitted, this style falls through to the plain chatClose below, so
  // the visitor is not asked twice.
  if (style == "investigation" && !session.surveySubmitted) {
    nlohmann::json p = event(session, "chatInvestigation");
    const std::string id = store_.nextServerId();
    p["messageUniqueId"] = id;
    p["investigationUrl"] = store_.config().onlineUrl() +
                            "/survey/index.html?mainUniqueId=" + session.mainUniqueId +
                            "&accessId=" + store_.config().accessId;
    p["isClose"] = true;
    p["endMessage"] = "感谢您的咨询，请对本次服务做出评价";
    const std::int64_t time = store_.nextTime(visitor.visitorId);
    // pushPayload records only chatMessage events, so the survey needs its own history record,
    // under the id the payload carries. This path leaves the last agent message id alone, so a
    // withdrawal still targets the last real chat message.
    store_.addRecord(visitor.visitorId, {{"uniqueId", id},
                                         {"mainUniqueId", session.mainUniqueId},
                                         {"enterpriseId", store_.config().enterpriseId},
                                         {"senderType", "1"},
                                         {"messageType", "27"},
                                         {"sender", kAgentId},
                                         {"visitorId", visitor.visitorId},
                                         {"content", "满意度调查"},
                                         {"createTime", std::to_string(time)},
                                         {"createTimeMs", time},
                                         {"sendStatus", "1"},
                                         {"alreadyInvestigation", "0"},
                                         {"type", "chatInvestigation"}});
    pushPayload(visitor, p);
    return;
  }
  nlohmann::json p = event(session, "chatClose");
  p["endMessage"] = "会话已结束";
  pushPayload(visitor, p);
}

}  // namespace devservice
