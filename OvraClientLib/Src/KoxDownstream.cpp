/*
 * Turns each payload from the broker into a change of client state or a queued call on the receive
 * delegate. The text before the first '|' picks the path: control strings are split into fields
 * and act at once, while everything else is parsed as a JSON chat record. A decoded record is
 * wrapped in a closure and waits in a list until one posted main-queue task flushes it, so the
 * receive delegate does not run inside the decoder. The list and its pending flag change together
 * without a lock, which is why every call must stay on the main queue.
 */
#include "OvraClientLib/Src/KoxDownstream.h"

#include <optional>
#include <string_view>
#include <utility>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlineMessageDecoder.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Message/KoxFileMessage.h"
#include "OvraClientLib/Src/Message/KoxImageMessage.h"
#include "OvraClientLib/Src/Message/KoxLbsMessage.h"
#include "OvraClientLib/Src/Message/KoxMessageStates.h"
#include "OvraClientLib/Src/Message/KoxVideoMessage.h"
#include "OvraClientLib/Src/Message/KoxVoiceMessage.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/net/MqttTopic.h"

namespace ovra {

namespace {

using platform::Json;
using platform::loose::textMember;

// The longest control string ("[MESSAGE ACK]") has six fields and the handlers read no
// further; splitting stops here so a text of separators costs no more than a real one.
constexpr std::size_t kMaxControlFields = 16;
// The transport drops larger messages; this keeps direct callers to the same bound.
constexpr std::size_t kMaxPayloadBytes = 1024u * 1024u;

// The first kMaxControlFields '|'-separated fields.
std::vector<std::string> splitFields(const std::string& text) {
  // Empty fields are kept so that positions stay fixed: "a||b" gives "a", "", "b". Text without a
  // bar gives one field, so the result has at least one entry.
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  while (fields.size() < kMaxControlFields) {
    auto bar = text.find('|', start);
    if (bar == std::string::npos) {
      fields.push_back(text.substr(start));
      break;
    }
    fields.push_back(text.substr(start, bar - start));
    // After a bar at the very end, start equals the text's size; substr accepts that and yields an
    // empty last field.
    start = bar + 1;
  }
  return fields;
}

std::string jsonText(const Json& value) {
  return KoxLibUtils::DataTOjsonString(value).value_or("");
}

// receiverId, or groupId for a message that carries none.
std::string receiverOf(const Json& message) {
  // The key's presence decides, not its value: an empty receiverId does not fall back to groupId.
  return textMember(message, message.contains("receiverId") ? "receiverId" : "groupId");
}

}  // namespace

// Only a reference is kept, so the client must outlive this object.
KoxDownstream::KoxDownstream(KoxClient& client) : client_(client) {}

KoxDownstream::~KoxDownstream() = default;

void KoxDownstream::handleMessage(const std::string& data) {
  if (data.size() > kMaxPayloadBytes) {
    KOX_DEBUG("接收消息的格式不正确");
    return;
  }
  // Only control strings need their fields; a chat message is not split (nor copied).
  const std::string_view tag = std::string_view(data).substr(0, data.find('|'));
  // A control tag missing from this table would be taken for a chat record and refused by the JSON
  // path, so a new tag belongs here even if nothing handles it.
  static const char* const kControl[] = {
      "[GROUP JOIN]",   "[SYNC DATA]",           "[MESSAGE ACK]",
      "[KICK OUT]",     "[MESSAGE RECEIVE ACK]", "[GROUP QUIT]",
      "[GROUP DELETE]", "[GROUP CREATE]",        "[DELETE ACK]",
      "[REVOKE ACK]",   "[CLEAN SESSION ACK]",   "[GROUP MESSAGE ACK]",
      "[REVOKE]"};
  bool control = false;
  // The match is exact, brackets and case included. A payload without a bar is its own tag, so a
  // bare "[KICK OUT]" still counts as control and its handler must check the field count.
  for (const char* name : kControl) control = control || tag == name;
  // A chat record's JSON parser refuses ill-formed UTF-8 itself (inside strings and, as a
  // token, outside them), so only what it does not read is checked here: the text is read
  // once.
  if (!platform::isValidUtf8(control ? std::string_view(data) : tag)) {
    KOX_DEBUG("接收消息的格式不正确");
    return;
  }
  if (!control) return handleChatMessage(data);
  if (tag == "[GROUP JOIN]") return handleGroupJoin(splitFields(data));
  // A page of the sync answer is never a message: sent on to the message path it was only
  // ever dropped there, with a false "接收消息的格式不正确" on every connect.
  if (tag == "[SYNC DATA]") return handleSyncData(splitFields(data));
  if (tag == "[MESSAGE ACK]") return handleMessageAck(splitFields(data));
  if (tag == "[KICK OUT]") return handleKickOut(splitFields(data));
  // The others are acknowledged by the service's own bookkeeping: nothing to do here.
}

void KoxDownstream::handleGroupJoin(const std::vector<std::string>& fields) {
  // Four fields are needed before index 3 can be read. With "[GROUP JOIN]|g/1|x|u7", only the
  // client whose user id is "u7" goes on to subscribe to "g/1".
  if (fields.size() < 4 || fields[3] != client_.userId_) return;
  const std::string& topic = fields[1];
  // A wildcard would subscribe this client to other groups' traffic; a topic the broker
  // cannot take would fail every later re-subscription.
  if (topic.find_first_of("#+") != std::string::npos) {
    KOX_DEBUG("加入群组 订阅主题无效");
    return;
  }
  if (platform::Status valid = platform::checkMqttTopicFilter(topic); !valid) {
    KOX_DEBUG("加入群组 订阅主题无效 ", valid.error().message);
    return;
  }
  // The topic is added to a copy of the current set, so the earlier subscriptions are handed back
  // along with it. A topic already present merely has its value set to 2 again.
  auto wanted = client_.mqttManager_->subscriptions();
  wanted[topic] = 2;
  client_.mqttManager_->setSubscriptions(std::move(wanted));
  KOX_DEBUG("加入群组 增加订阅 ", topic);
}

void KoxDownstream::handleSyncData(const std::vector<std::string>& fields) {
  // Counted before any check, so a page with too few fields still advances the counter. If the
  // pages carry "3" in fields[3], the first two return below and the third, with count 3, reports
  // the sync as done.
  const std::int64_t count = ++client_.syncDataCount_;
  if (fields.size() < 4) return;
  if (platform::loose::integerValue(fields[3]) != count) return;
  auto receiver = client_.connectDelegate_.lock();
  // The notification depends on a live connection delegate too: without one, neither signal is
  // sent.
  if (!receiver) return;
  receiver->onDataSynced();
  platform::NotificationCenter::defaultCenter().post(kKoxIOnDataSynced);
}

void KoxDownstream::handleMessageAck(const std::vector<std::string>& fields) {
  // Field 3 must read "true", field 4 is the key of the pending send, and field 5 must not be
  // blank. Anything else leaves the pending send untouched.
  if (fields.size() < 6 || KoxLibUtils::isBlankString(fields[5]) || fields[3] != "true") return;
  auto done = client_.pending_.settle(fields[4]);
  // An acknowledgement for which settle finds no pending send is ignored.
  if (!done) return;
  const OvraMessage& sent = *done->message;
  // A new object carries the acknowledged status; the sent message itself is not altered, so
  // whoever holds it still sees its earlier status.
  auto acked = std::make_shared<OvraMessage>(
      sent.messageUUID, sent.msg_id, sent.type, sent.senderId, sent.receiverId, sent.content,
      sent.msg_from, KoxMessageStatusAcknowledged, sent.timestamp);
  platform::NotificationCenter::defaultCenter().post(KoxMessageUpdateChatUIFromLibNotification,
                                                     platform::Any(acked));
  // Observers of the notification hear first, then progress reaches 1.0, then success is reported
  // with the new object. Both blocks are called untested, so a pending entry must hold callable
  // ones.
  done->progressBlock(1.0f);
  done->successBlock(acked);
}

void KoxDownstream::handleKickOut(const std::vector<std::string>& fields) {
  if (fields.size() < 2 || fields[1].size() < 2) return;
  // The first and last characters are dropped whatever they are, hence the minimum length of two.
  // "[a1,b2]" becomes "a1,b2" and is compared as "a1" and "b2".
  const std::string list = fields[1].substr(1, fields[1].size() - 2);
  const std::string me = client_.deviceId();
  bool matched = false;
  std::string::size_type start = 0;
  // The "<=" admits an empty list or an empty last item; substr at the very end returns "" rather
  // than throwing.
  while (start <= list.size()) {
    auto comma = list.find(',', start);
    std::string item =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // An unknown own id must not match an empty item, or "[]" would log out a client that has no
    // device id.
    if (!me.empty() && item == me) matched = true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (!matched) return;
  // Once, however many entries match; the session stays down until the next connect.
  client_.mqttManager_->setSubscriptions({});
  // The ping timer and foreground reconnection are both stopped before the disconnect, so neither
  // is still active when the link closes.
  client_.mqttPingTimer_.cancel();
  client_.mqttManager_->setForegroundReconnectionEnabled(false);
  client_.mqttManager_->disconnectWithDisconnectHandler(
      [](const std::optional<JuxMQTTError>& error) {
        if (error) KOX_DEBUG("mqtt 退出失败 = ", error->description);
      });
  // The host is told of the kick-out whatever the disconnect handler reports; an error there is
  // only logged.
  client_.tellConnect([](auto& d) { d.onKickOut(); });
}

bool KoxDownstream::recvMessageCheck(const Json* dictionary) {
  if (!dictionary || !dictionary->is_object()) return false;
  // Only presence is tested, so a value of the wrong kind passes. Later steps rely on this check
  // when they read "content" and "msgFrom" without a fallback.
  for (const char* key : {"msgId", "senderId", "type", "msgFrom", "content"}) {
    if (!dictionary->contains(key)) return false;
  }
  return true;
}

bool KoxDownstream::isUnSupportMessageState(std::int64_t status) {
  // This leaves -1 to 5 and 8 as the supported values.
  return status == 6 || status == 7 || status >= 9 || status <= -2;
}

std::shared_ptr<OvraMessage> KoxDownstream::createUnSupportMsg(const Json& message) {
  const Json* content = platform::jsonMember(message, "content");
  // The message gets a fresh UUID, whereas envelope() keeps the record's own. The raw content is
  // stored undecoded, and a missing number counts as 0.
  return std::make_shared<OvraMessage>(
      KoxLibUtils::getMsgUUID(), textMember(message, "msgId"), "unSupport",
      textMember(message, "senderId"), receiverOf(message),
      OvraMessageContent(content ? *content : Json(nullptr)),
      platform::loose::intOf(message.value("msgFrom", Json(0))),
      platform::loose::intOf(message.value("status", Json(0))),
      platform::loose::doubleOf(message.value("sendTime", Json(0))));
}

void KoxDownstream::handleChatMessage(const std::string& text) {
  const auto bar = text.find('|');
  if (bar == std::string::npos) {
    KOX_DEBUG("接收消息的格式不正确");
    return;
  }
  // A layer past a JSON limit (record, content, extra, the payload's own content) drops the
  // whole message: nothing half-decoded reaches the delegate.
  const std::uint64_t refusals = platform::jsonLimitRefusals();
  // Only the first bar separates tag from record, so bars inside the JSON text are left alone.
  auto decoded = decodeChatMessage(std::string_view(text).substr(bar + 1));
  // A failed parse merely yields no value, so the counter is what tells a limit refusal in an
  // inner layer from ordinary bad JSON.
  if (platform::jsonLimitRefusals() != refusals) {
    KOX_DEBUG("接收消息的格式不正确");
    return;
  }
  if (decoded) queueDelivery(std::move(*decoded));
}

std::optional<KoxDownstream::Delivery> KoxDownstream::decodeChatMessage(std::string_view record) {
  auto parsed = platform::parseJsonOptional(record);
  if (!parsed || !recvMessageCheck(&*parsed)) {
    KOX_DEBUG("接收消息的格式不正确");
    return std::nullopt;
  }
  const Json& json = *parsed;
  const Json* typeValue = platform::jsonMember(json, "type");
  // A type that is not a string becomes "?", which is not in the table below and so ends as
  // "unSupport". An empty string means "text".
  std::string type = typeValue && typeValue->is_string() ? typeValue->get<std::string>() : "?";
  if (type.empty()) type = "text";
  static const char* const kKnown[] = {"text",  "customize", "image", "voice",
                                       "video", "file",      "lbs",   "private"};
  bool known = false;
  for (const char* k : kKnown) known = known || type == k;
  if (!known) type = "unSupport";
  const std::int64_t status = platform::loose::integerOf(json.value("status", Json(0)));
  // The status overrides the type: a "text" record with status 6 takes the unsupported path and
  // never reaches dispatchOnline.
  if (isUnSupportMessageState(status)) type = "unSupport";

  // Content sent as an object is read in place; only content sent as JSON text is parsed.
  static const Json kNoContent;
  const Json& raw = *platform::jsonMember(json, "content");
  std::optional<Json> parsedContent;
  if (raw.is_string()) {
    // The parsed value is held at function level because content below refers into it.
    parsedContent = KoxLibUtils::dictionaryWithJsonString(raw.get_ref<const std::string&>());
  }
  const Json& content = raw.is_object() ? raw : parsedContent ? *parsedContent : kNoContent;
  // These two types carry their real payload in "extra", so they are decoded there and may yield
  // no delivery at all.
  if (type == "text" || type == "customize") return dispatchOnline(json, type, content);
  return delivery(decodeMessage(json, type, content));
}

std::shared_ptr<OvraMessage> KoxDownstream::envelope(const Json& json, std::string type,
                                                     OvraMessageContent content) const {
  // "msgFrom" is read without a default, so the record must have passed recvMessageCheck first. A
  // missing status or sendTime becomes 0.
  return std::make_shared<OvraMessage>(textMember(json, "messageUUID"), textMember(json, "msgId"),
                                       std::move(type), textMember(json, "senderId"),
                                       receiverOf(json), std::move(content),
                                       platform::loose::intOf(json["msgFrom"]),
                                       platform::loose::intOf(json.value("status", Json(0))),
                                       platform::loose::doubleOf(json.value("sendTime", Json(0))));
}

std::shared_ptr<OvraMessage> KoxDownstream::decodeMessage(const Json& json, const std::string& type,
                                                          const Json& content) {
  const Json empty = Json::object();
  // Content that is not an object is treated as empty, so the message still arrives, with blank
  // texts and zero numbers.
  const Json& c = content.is_object() ? content : empty;
  auto sub = [&](std::string_view key) -> const Json& {
    const Json* inner = platform::jsonObject(c, key);
    return inner ? *inner : empty;
  };
  auto intOf = [](const Json& object, std::string_view key) {
    const Json* value = platform::jsonMember(object, key);
    return value ? platform::loose::intOf(*value) : 0;
  };
  auto fileUrl = [this](const std::string& fileId) { return client_.genFileUrlWithFileId(fileId); };
  using Content = std::shared_ptr<KoxMessageContent>;
  if (type == "image") {
    const Json& thumb = sub("thumbnailImage");
    const std::string thumbId = textMember(thumb, "fileId");
    const std::string originId = textMember(sub("originImage"), "fileId");
    int width = 0, height = 0;
    // The dimensions count only as a pair: a thumbnail with a width of 100 and no height gives 0
    // by 0.
    if (thumb.contains("width") && thumb.contains("height")) {
      width = intOf(thumb, "width");
      height = intOf(thumb, "height");
    }
    // A blank thumbnail id falls back to the original, so with only "o1" present both addresses
    // are built from "o1".
    const std::string uri = fileUrl(KoxLibUtils::isBlankString(thumbId) ? originId : thumbId);
    Content image = KoxImageMessage::initMessageWithImageURI(
        uri, nullptr, width, height, 0, fileUrl(originId), jsonText(c), textMember(c, "extra"));
    return envelope(json, "image", image);
  }
  if (type == "voice") {
    // Without a "fileId" key the voice address stays empty, instead of being built from an empty
    // id.
    Content voice = KoxVoiceMessage::initMessageWithContent(
        c.contains("fileId") ? fileUrl(textMember(c, "fileId")) : std::string(),
        intOf(c, "duration"), intOf(c, "size"), "", "");
    return envelope(json, "voice", voice);
  }
  if (type == "video") {
    const Json& video = sub("video");
    Content clip = KoxVideoMessage::initMessageWithContent(
        fileUrl(textMember(video, "fileId")), fileUrl(textMember(sub("thumbnailImage"), "fileId")),
        intOf(video, "duration"), intOf(video, "width"), intOf(video, "height"),
        intOf(video, "size"), jsonText(c), textMember(c, "extra"));
    return envelope(json, "video", clip);
  }
  // "file" and "lbs" read their keys only from content sent as JSON text.
  const Json* raw = platform::jsonMember(json, "content");
  // For content sent as an object, a file therefore has size 0 and blank texts, and a place has
  // coordinates 0.0.
  const Json& textual = raw && raw->is_string() ? c : empty;
  if (type == "file") {
    const Json* size = platform::jsonMember(textual, "size");
    Content file = KoxFileMessage::initMessageWithContent(
        textMember(textual, "url"), size ? platform::loose::integerOf(*size) : 0,
        textMember(textual, "type"), textMember(textual, "name"), textMember(textual, "extra"));
    return envelope(json, "file", file);
  }
  if (type == "lbs") {
    auto number = [&](std::string_view key) {
      const Json* value = platform::jsonMember(textual, key);
      return value ? platform::loose::doubleOf(*value) : 0.0;
    };
    Content place = KoxLbsMessage::initMessageWithContent(number("latitude"), number("longitude"),
                                                          textMember(textual, "poi"),
                                                          textMember(textual, "extra"));
    return envelope(json, "lbs", place);
  }
  // Reached by "unSupport" and also by "private", which the type table accepts but no branch here
  // decodes.
  return createUnSupportMsg(json);
}

std::optional<KoxDownstream::Delivery> KoxDownstream::dispatchOnline(const Json& json,
                                                                     const std::string& type,
                                                                     const Json& content) {
  const Json* extraValue = content.is_object() ? platform::jsonMember(content, "extra") : nullptr;
  // The usual string is read in place; other kinds take their loose text form.
  std::string looseExtra;
  if (extraValue && !extraValue->is_null() && !extraValue->is_string()) {
    looseExtra = platform::loose::textOf(*extraValue);
  }
  const std::string& extra = extraValue && extraValue->is_string()
                                 ? extraValue->get_ref<const std::string&>()
                                 : looseExtra;
  // The two types differ when extra is empty: "customize" is dropped silently, while "text" still
  // calls the delegate with a null message.
  if (type == "customize" && extra.empty()) return std::nullopt;
  if (extra.empty()) return delivery(nullptr);
  static const Json kNoPayload = Json::object();
  const auto parsed = platform::parseJsonOptional(extra);
  // Extra that is not a JSON object counts as an empty payload, so a text record then has an empty
  // event. The decoders still receive the raw extra.
  const Json& payload = parsed && parsed->is_object() ? *parsed : kNoPayload;
  // Every online envelope is keyed by the payload's id, not the wire record's.
  auto withId = [&](std::shared_ptr<OvraMessage> message) {
    if (message) message->msg_id = textMember(payload, "messageUniqueId");
    return message;
  };
  if (type == "customize") {
    auto decoded = OnlineMessageDecoder::decodeCustomize(payload, extra);
    if (!decoded) return std::nullopt;
    return delivery(withId(envelope(json, decoded->type, decoded->content)));
  }
  const std::string event = textMember(payload, "event");
  if (event != "chatMessage") {
    auto decoded = OnlineMessageDecoder::decodeEvent(event, payload, extra);
    // An event that cannot be decoded is still announced with a null message, unlike an
    // undecodable "customize".
    if (!decoded) return delivery(nullptr);
    return delivery(withId(envelope(json, decoded->type, decoded->content)));
  }
  auto decoded = OnlineMessageDecoder::decodeChatMessage(payload, extra);
  // Stays null when decoding fails; the delegate then gets null together with the payload's type
  // code.
  std::shared_ptr<OvraMessage> message;
  if (decoded) {
    message = withId(envelope(json, decoded->type, decoded->content));
    // An ordinary chat takes its sender from the payload, or an empty one if the payload names
    // none. A system notice keeps the record's senderId.
    if (!OnlineMessageDecoder::isSystemNotice(payload)) {
      const Json* sender = platform::jsonMember(payload, "sender");
      message->senderId = sender ? platform::loose::textOf(*sender) : std::string();
    }
  }
  return deliveryWithType(
      message, static_cast<std::int32_t>(OnlineMessageDecoder::messageTypeCode(payload)));
}

KoxDownstream::Delivery KoxDownstream::delivery(std::shared_ptr<OvraMessage> message) {
  // The closure shares ownership of the message, keeping it alive until the flush.
  return [message](KoxClientReceiveMessageDelegate& receiver) { receiver.onReceived(message, 0); };
}

KoxDownstream::Delivery KoxDownstream::deliveryWithType(std::shared_ptr<OvraMessage> message,
                                                        std::int32_t messageType) {
  // The same message reaches the delegate twice, so a receiver that implements both calls must not
  // count it as two messages.
  return [message, messageType](KoxClientReceiveMessageDelegate& receiver) {
    receiver.onReceivedWithMessageType(message, messageType);
    receiver.onReceived(message, 0);
  };
}

void KoxDownstream::queueDelivery(Delivery delivery) {
  deliveries_.push_back(std::move(delivery));
  // Messages decoded while a hop is on its way ride along with it, in the same order. The hop
  // is a post to the main queue: the delegate hears of a message after the handler returned,
  // and no worker has to wake for it.
  if (deliveryHopPending_) return;
  deliveryHopPending_ = true;
  // The posted task does not keep the client alive: if the client is gone, it does nothing. The
  // client must be owned by a shared_ptr, or the weak pointer is empty and no delivery is made.
  std::weak_ptr<KoxClient> weak = client_.weak_from_this();
  platform::MainQueue::current().post([weak] {
    if (auto self = weak.lock()) self->downstream_->flushDeliveries();
  });
}

void KoxDownstream::flushDeliveries() {
  // Cleared before any delegate runs, so a message decoded during a callback posts a hop of its
  // own instead of waiting for one that has already run.
  deliveryHopPending_ = false;
  std::vector<Delivery> batch;
  // Swapping empties the member first, so deliveries queued from a callback go into a fresh list
  // and cannot disturb the loop below.
  batch.swap(deliveries_);
  for (const auto& delivery : batch) {
    // The delegate is locked anew for each delivery: it stays alive during the call, and if it
    // goes away midway the rest of the batch is discarded.
    if (auto receiver = client_.recvMsgDelagate_.lock()) delivery(*receiver);
  }
}

}  // namespace ovra
