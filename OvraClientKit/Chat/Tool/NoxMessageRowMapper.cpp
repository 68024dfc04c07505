/*
 * Turns an arriving message, a stored history record or the host's own send into chat rows plus
 * effects for the screen. Each of the three entry points finds a Kind in one shared table by its
 * own key, and run passes the input, wrapped in a Source, to that kind's builder. A builder starts
 * from Source::args, changes what its kind needs and adds rows through addRow. Chat status, title,
 * closing and similar changes are only reported in Result::effects, not applied here. An input
 * without a matching kind gives a refused result with no rows.
 */
#include "OvraClientKit/Chat/Tool/NoxMessageRowMapper.h"

#include <array>
#include <string_view>
#include <utility>

#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ChatLeaveReceiveMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/FileMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ImageMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OvraMessageTextTagModel.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/TextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/VideoMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/VoiceMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatBridgeMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatCloseMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatInvestigationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeadingWordsMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeaveMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLocationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatQueueMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/RobotBridgeMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/Src/Message/KoxCustomizeMessage.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Loose.h"

namespace ovra {
namespace {

using Args = NoxMessageHelper::FrameArgs;
using Mapper = NoxMessageRowMapper;

// Where a message comes from and what of it the table's builders read.
struct Source {
  // The origin tells which pointer is set: Live and Host carry message, History carries record. A
  // builder has to check history() before it reads either one directly.
  enum class Origin { Live, History, Host };
  Origin origin;
  const OvraMessage* message = nullptr;
  const OnlineChatRecordModel* record = nullptr;
  // A reference to the mapper's own context, so a Source must not outlive the call that made it.
  // The callbacks in it may be empty and are tested before use.
  const Mapper::Context& ctx;

  bool live() const { return origin == Origin::Live; }
  bool history() const { return origin == Origin::History; }
  bool host() const { return origin == Origin::Host; }
  // A stored record the visitor sent shows on the visitor's side.
  bool visitorSent() const { return record && record->senderType == "2"; }

  // Null for a history record, which has no message. Builders also handle a null from a message,
  // mostly by showing an empty row.
  template <class T>
  std::shared_ptr<T> content() const {
    return message ? message->contentAs<T>() : nullptr;
  }

  // The factory's arguments every row of this source starts from; asks the time-line rule.
  Args args(std::string_view rowType) const {
    Args a;
    a.type = std::string(rowType);
    a.extra = std::string();
    a.auditExtra = std::string();
    a.status = 1;
    a.layoutWidth = ctx.layoutWidth;
    // Fields come from the record or the message, with a different source for nearly each one.
    // originalType is set to "text" for stored records, and builders of other kinds overwrite it.
    if (record) {
      a.originalType = "text";
      a.from = record->sender;
      a.to = record->visitorId;
      a.fileKey = record->fileKey;
      a.msgId = record->uniqueId;
      a.sendTime = platform::loose::doubleValue(record->createTime);
    } else {
      a.originalType = message->type;
      a.from = message->senderId;
      a.to = message->receiverId;
      a.fileKey = message->messageUUID;
      a.msgId = message->msg_id;
      a.sendTime = message->timestamp;
      // Only a host's send starts on the visitor's side. For a stored record the flag stays false
      // until the builder sets it from visitorSent.
      a.isSender = host();
    }
    // The rule is asked on each call of args, with the time known at that point. A message that
    // makes two rows asks twice.
    a.showTime = ctx.showTime ? ctx.showTime(a.sendTime) : false;
    return a;
  }

  // A stored file's signed address.
  std::string recordFileUrl() const {
    // Reads the record, so it is for history only. Without a signing callback the address is
    // empty.
    return ctx.signFileUrl ? ctx.signFileUrl(record->fileKey, record->fileName) : std::string();
  }
};

// The frame is laid out right here, so the arguments must be final. isSender is passed apart from
// a.isSender because the two differ for some kinds, such as the queue row and the leave receipt.
void addRow(Mapper::Result& out, const Args& a, bool isSender) {
  Mapper::Row row;
  row.frame = NoxMessageHelper::createMessageFrame(a);
  row.isSender = isSender;
  out.rows.push_back(std::move(row));
}

// --- Builders, one per kind ------------------------------------------------------------------

void textRows(const Source& s, Mapper::Result& out) {
  // Stored text: sender type "2" goes to the visitor's side, "3" and "5" become system lines, and
  // others show as received text. An empty stored text makes no row, while an empty live one still
  // does.
  if (s.history()) {
    const auto& r = *s.record;
    if (r.content.empty()) return;
    const bool v = s.visitorSent();
    const bool notice = !v && (r.senderType == "3" || r.senderType == "5");
    auto a = s.args(notice ? TypeSystem : TypeText);
    a.content = r.content;
    a.isSender = v;
    addRow(out, a, v);
    return;
  }
  // args has already set isSender for a host's send, so only the content and the host's extra are
  // filled in.
  if (s.host()) {
    const auto c = s.content<KoxTextMessage>();
    auto a = s.args(TypeText);
    a.content = c ? c->content : std::string();
    a.extra = c ? c->extra : std::string();
    addRow(out, a, true);
    return;
  }
  // The library delivers a system notice (sender type 3 or 5) as "SystemMessage".
  const auto c = s.content<TextMessage>();
  auto a = s.args(s.message->type == "SystemMessage" ? TypeSystem : TypeText);
  a.content = c ? c->textContent : std::string();
  addRow(out, a, false);
}

// Shown as a system line. Missing content still gives a row, with empty text.
void leadingWordsRows(const Source& s, Mapper::Result& out) {
  const auto c = s.content<ChatLeadingWordsMessage>();
  auto a = s.args(TypeSystem);
  a.content = c ? c->textContent : std::string();
  addRow(out, a, false);
}

// A stored card is parsed from the record's text, a live one is already typed. If there is no card
// the row is added anyway, on the received side and without content.
void commodityCardRows(const Source& s, Mapper::Result& out) {
  std::shared_ptr<KoxCommodityCardMessage> card =
      s.history() ? KoxCommodityCardMessage::cardWithJsonText(s.record->content)
                  : s.content<KoxCommodityCardMessage>();
  // senderType "2": the visitor sent the card, so it shows on the visitor's side.
  const bool mine = card && card->senderType == "2";
  auto a = s.args(TypeCommodityCardDetails);
  if (card) a.content = card;
  a.isSender = mine;
  // A stored card is keyed by mainUniqueId instead of the record's file key, and its time is read
  // as an integer.
  if (s.history()) {
    a.originalType = s.record->type;
    a.fileKey = s.record->mainUniqueId;
    a.sendTime = static_cast<double>(platform::loose::integerValue(s.record->createTime));
  } else if (mine) {
    // Live arguments name the message's sender and receiver; for a card of the visitor's the two
    // change places. Stored cards keep the ids args gave them.
    std::swap(a.from, a.to);
  }
  addRow(out, a, mine);
}

// What the row displays comes from the context's appSetting, not from the message. The message or
// record only supplies the ids and the answered flag, packed into extra under the same three keys
// for both origins.
void surveyRows(const Source& s, Mapper::Result& out) {
  if (s.history() && s.record->content.empty()) return;
  auto a = s.args(TypeInvestigation);
  a.content = s.ctx.appSetting;
  // The row keeps the session the survey belongs to: its answer is filed there, also after
  // a new session opened.
  if (s.history()) {
    a.originalType = s.record->type;
    a.extra = KoxLibUtils::convertToJsonDataWithDic(
        platform::Json{{"alreadyInvestigation", s.record->alreadyInvestigation},
                       {"uniqueId", s.record->uniqueId},
                       {"mainUniqueId", s.record->mainUniqueId}});
    addRow(out, a, false);
    return;
  }
  const auto c = s.content<ChatInvestigationMessage>();
  // Starts with the current session and is replaced only when the payload is a JSON object whose
  // mainUniqueId is a string. Broken JSON, a missing key or a number there leaves the current one.
  std::string session = s.ctx.mainUniqueId;
  if (const auto payload = c ? platform::parseJsonOptional(c->content) : std::nullopt) {
    if (payload->is_object() && payload->value("mainUniqueId", platform::Json()).is_string()) {
      session = payload->value("mainUniqueId", session);
    }
  }
  // A survey that has just arrived is marked as unanswered with "0"; a stored one carries the flag
  // from its record.
  a.extra = KoxLibUtils::convertToJsonDataWithDic(platform::Json{
      {"alreadyInvestigation", "0"}, {"uniqueId", s.message->msg_id}, {"mainUniqueId", session}});
  addRow(out, a, false);
  // A survey that closes the chat adds a second row with the end message and reports AfterSurvey,
  // as opposed to the Closed that closeRows reports.
  if (!c || !c->isClose) return;
  auto end = s.args(TypeText);
  end.content = c->endMessage;
  addRow(out, end, false);
  out.effects.closing = Mapper::Closing::AfterSurvey;
}

// The id is reported before the content is looked at, so the screen gets it even when the text
// yields no rich message. The row is then added without content.
void richTextRows(const Source& s, Mapper::Result& out) {
  std::shared_ptr<RichTextMessage> rich;
  if (s.history()) {
    out.effects.richTextId = s.record->uniqueId;
    rich = RichTextMessage::initMessageWithContent(s.record->content);
  } else {
    out.effects.richTextId = s.message->msg_id;
    rich = s.content<RichTextMessage>();
  }
  auto a = s.args(HuvRichText);
  a.originalType = "text";
  // The replied message comes from the record for history and from the rich message itself when
  // live. Without one, extra keeps the empty string from args.
  if (s.history() && s.record->repliedMessage) a.extra = s.record->repliedMessage;
  if (rich) {
    a.content = rich->elements;
    a.contentCut = rich->cut;
    if (!s.history() && rich->repliedMessage) a.extra = rich->repliedMessage;
  }
  addRow(out, a, false);
}

void imageRows(const Source& s, Mapper::Result& out) {
  auto a = s.args(TypePic);
  a.originalType = "image";
  a.content = std::string("[图片]");
  // A fixed size stands in, as no picture has been read at this point.
  a.picSize = QSizeF(100, 100);
  // No path yet, live or from the history: the screen's downloads find the stored picture
  // by the message's id, off the main queue, or fetch it.
  a.path = std::string();
  if (!s.history()) {
    const auto c = s.content<ImageMessage>();
    a.urlPath = c ? c->imgUrlPath : std::string();
    addRow(out, a, false);
    return;
  }
  a.urlPath = s.recordFileUrl();
  a.isSender = s.visitorSent();
  addRow(out, a, a.isSender);
}

// A video row; its still is the stored one, or it is made from the address later.
void videoRow(const Source& s, Mapper::Result& out, const std::string& url,
              const std::string& stillId) {
  // Used for stored and live videos and for stored files that are named like videos. The sender
  // side comes from the record, so a live video is always on the received side.
  auto a = s.args(TypeVideo);
  a.originalType = "video";
  a.content = std::string("[视频]");
  a.path = url;
  a.urlPath = url;
  a.picType = "jpg";
  a.isSender = s.visitorSent();
  // A missing callback counts as no stored still. The row then gets a size of 0 by 0.
  const auto still = s.ctx.storedStillSize ? s.ctx.storedStillSize(stillId) : std::nullopt;
  a.picSize = still.value_or(QSizeF(0, 0));
  addRow(out, a, a.isSender);
  // Has to follow addRow, because it writes to the row just added. It tells the screen which
  // address to make the still from.
  if (!still) out.rows.back().stillSource = url;
}

// Searches the escaped name for the letters rather than comparing an extension. With upperToo
// false, "clip.mp4" matches and "clip.MP4" does not; mixed case such as "Mp4" never matches.
bool namesMp4(const std::string& fileName, bool upperToo) {
  const std::string escaped = Mapper::escapedOrNull(fileName);
  return escaped.find("mp4") != std::string::npos ||
         (upperToo && escaped.find("MP4") != std::string::npos);
}

void videoRows(const Source& s, Mapper::Result& out) {
  if (s.history()) {
    // A stored video whose name does not match leaves no row, yet the result is not marked as
    // refused.
    if (namesMp4(s.record->fileName, true)) {
      videoRow(s, out, s.recordFileUrl(), s.record->uniqueId);
    }
    return;
  }
  const auto c = s.content<VideoMessage>();
  videoRow(s, out, c ? c->videoUrlPath : std::string(), s.message->msg_id);
}

// A stored file becomes a video by its name, a live one by the type its message already has. Only
// the stored one goes through videoRow and can use a stored still.
void fileRows(const Source& s, Mapper::Result& out) {
  if (s.history()) {
    const auto& r = *s.record;
    if (namesMp4(r.fileName, false)) {
      videoRow(s, out, s.recordFileUrl(), r.uniqueId);
      return;
    }
    const std::string url = s.recordFileUrl();
    auto a = s.args(TypeCustomFile);
    a.originalType = "file";
    // The row reads its file name from JSON text, so the bare name is wrapped in an object with
    // the one key fileName.
    a.content = platform::Json{{"fileName", r.fileName}}.dump(4);
    a.path = url;
    a.urlPath = url;
    a.isSender = s.visitorSent();
    addRow(out, a, a.isSender);
    return;
  }
  const auto c = s.content<FileMessage>();
  const std::string url = c ? c->fileUrlPath : std::string();
  // A file whose key names an .mp4 shows as a video.
  const bool video = c && c->type == TypeVideo;
  auto a = s.args(video ? TypeVideo : TypeCustomFile);
  a.originalType = video ? "video" : "file";
  a.path = url;
  a.urlPath = url;
  if (video) {
    a.content = std::string("[视频]");
    // A live file shown as a video gets this fixed size instead of asking for a still. The factory
    // cuts the width to 84.
    a.picSize = QSizeF(84.375, 150);
    a.picType = "jpg";
  } else if (c) {
    a.content = c->content;
  }
  addRow(out, a, false);
}

// rfind with position 0 can match only at the very start, which makes it a prefix test. The
// comparison is case-sensitive.
bool isWebAddress(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// path and urlPath get the same address, for stored and live voices alike.
void voiceRows(const Source& s, Mapper::Result& out) {
  auto a = s.args(TypeVoice);
  a.originalType = "voice";
  a.content = std::string("[语音]");
  if (s.history()) {
    a.path = a.urlPath = s.recordFileUrl();
    a.voiceDuration = 1;
    a.isSender = s.visitorSent();
    addRow(out, a, a.isSender);
    return;
  }
  const auto c = s.content<VoiceMessage>();
  a.path = a.urlPath = c ? c->voiceUrlPath : std::string();
  // Only a local file has a length to measure; a remote voice shows one second until played.
  std::int64_t measured = 0;
  if (!a.path.empty() && !isWebAddress(a.path)) {
    measured = static_cast<std::int64_t>(NoxRecordManager::durationWithVideo(a.path));
  }
  // Durations are milliseconds with a floor of one second: 2500 stays 2500, while 600, or the 0 of
  // an unmeasured voice, becomes 1000.
  a.voiceDuration = measured >= 1001 ? measured : 1000;
  addRow(out, a, false);
}

void robotAnswerRows(const Source& s, Mapper::Result& out) {
  auto a = s.args(TypeRobotCombination);
  a.originalType = "text";
  if (s.history()) {
    // The stored text is wrapped as a JSON string value and read together with the record's robot
    // provider. Without answers the row is still added, with no content.
    const auto answers = CombinationMessage::answersWithContent(platform::Json(s.record->content),
                                                                s.record->robotProvider);
    if (answers) a.content = *answers;
    // A stored answer drops the file key that args took from the record.
    a.fileKey = std::string();
    a.isSender = s.visitorSent();
  } else if (const auto* list = s.message->robotAnswers()) {
    a.content = *list;
  }
  addRow(out, a, a.isSender);
}

void robotBridge(const Source& s, Mapper::Result& out) {
  // Handing the chat to the robot makes no row. The status is set even when the message has no
  // content; title and client lookup need it.
  out.effects.chatStatus = 1;
  const auto c = s.content<RobotBridgeMessage>();
  if (!c) return;
  out.effects.title = c->robotNickName;
  out.effects.clientInfo =
      Mapper::ClientInfoLookup{c->robotId, "4", "customer_service_default_avatar", "机器人"};
}

void agentBridge(const Source& s, Mapper::Result& out) {
  // Status 2 and the custom title apply even without content. The lookup and the rows below need
  // the agent's data.
  out.effects.chatStatus = 2;
  out.effects.title = s.ctx.customTitle;
  const auto c = s.content<ChatBridgeMessage>();
  if (!c) return;
  out.effects.clientInfo = Mapper::ClientInfoLookup{c->sender, "1", "default_avatar", "客服"};
  // The agent's welcome, then the agent's introduction, each a rich row of its own.
  for (const std::string* text : {&c->welcomStr, &c->clientIntroduce}) {
    // Empty texts are skipped, so this adds none, one or two rows, with the welcome always first.
    if (text->empty()) continue;
    const auto rich = RichTextMessage::initMessageWithContent(*text);
    auto a = s.args(HuvRichText);
    a.originalType = "text";
    if (rich) {
      a.content = rich->elements;
      a.contentCut = rich->cut;
    }
    // The row is attributed to the agent named in the content, not to the sender on the message.
    a.from = c->sender;
    addRow(out, a, false);
  }
}

// A blank end message adds no row, but the closing is reported in either case.
void closeRows(const Source& s, Mapper::Result& out) {
  const auto c = s.content<ChatCloseMessage>();
  if (c && !kitUtils::isBlankString(c->endMessage)) {
    auto a = s.args(TypeSystem);
    a.originalType = "text";
    a.content = c->endMessage;
    addRow(out, a, false);
  }
  out.effects.closing = Mapper::Closing::Closed;
}

// Serves two message types, and the position comes from whichever content is present. With
// neither, the row shows an empty position.
void queueRows(const Source& s, Mapper::Result& out) {
  std::string position;
  if (const auto q = s.content<ChatQueueMessage>()) position = q->locationstr;
  if (const auto l = s.content<ChatLocationMessage>()) position = l->locationstr;
  auto a = s.args(TypeEventQueue);
  a.content = position;
  a.from = s.ctx.visitorId;
  // Drawn on the visitor's side, added as a received row.
  a.isSender = true;
  addRow(out, a, false);
}

// Makes no row and only names the message to recall. The table lists it for live messages alone,
// so message is set here.
void withdraw(const Source& s, Mapper::Result& out) { out.effects.recalledId = s.message->msg_id; }

// Hands the typed content to the screen, which may get null; no row is added.
void leaveForm(const Source& s, Mapper::Result& out) {
  out.effects.leaveForm = s.content<ChatLeaveMessage>();
}

void leaveReceiptRows(const Source& s, Mapper::Result& out) {
  if (s.history()) {
    if (s.record->content.empty()) return;
    auto a = s.args(TypeText);
    // The stored form is JSON and is turned into one line per field. Content that is not a JSON
    // object gives an empty text, and the row is still added.
    a.content = Mapper::leaveMessageText(s.record->content);
    a.isSender = s.visitorSent();
    addRow(out, a, a.isSender);
    return;
  }
  // The service's receipt of what the visitor left: shown on the visitor's side.
  const auto c = s.content<ChatLeaveReceiveMessage>();
  auto a = s.args(TypeText);
  a.content = c ? c->textContent : std::string();
  // The factory moves the row to the visitor's side because of this flag, while isSender stays
  // false for the delivery state. The row itself is added as a sent one.
  a.receivedSenderByYourself = true;
  addRow(out, a, true);
}

// The stored content is parsed from the record's text. Without a model the row is added with no
// content.
void textTagRows(const Source& s, Mapper::Result& out) {
  auto a = s.args(TypeTextTag);
  std::shared_ptr<OvraMessageTextTagModel> model;
  if (s.history()) {
    a.originalType = s.record->type;
    model = OvraMessageTextTagModel::modelWithContent(platform::Json(s.record->content));
  } else {
    model = s.content<OvraMessageTextTagModel>();
  }
  if (model) a.content = model;
  addRow(out, a, false);
  // Valid only after addRow, which guarantees a last row. Stored rows are not marked.
  out.rows.back().markSentOnly = s.live();
}

// The body a host's custom message shows, by its template, and the row kind it takes.
std::pair<platform::Json, std::string_view> customBody(const KoxCustomizeMessage& c) {
  // Copies just the four named call fields, and only those present. Content that is unreadable or
  // not an object gives an empty body, so the row still appears.
  if (c.templateName == "kox-rtcMedia") {
    const platform::Json call =
        kitUtils::dictionaryWithJsonString(c.content).value_or(platform::Json::object());
    platform::Json body = platform::Json::object();
    for (const char* key : {"rtcMediaVersion", "onlyAudio", "duration", "stopAction"}) {
      if (call.is_object() && call.contains(key)) body[key] = call[key];
    }
    return {body, TypeCustom};
  }
  // The one template shown as a file row; the others all take TypeCustom.
  if (c.templateName == "kox-dravoReportFile") return {c.bodyDic, TypeCustomFile};
  if (c.templateName == "default") {
    // The default template has no ready body, so one is put together from the message's own
    // fields.
    return {platform::Json{{"imgUrl", c.imgUrl},
                           {"shareTitle", c.shareTitle},
                           {"title", c.title},
                           {"content", c.content}},
            TypeCustom};
  }
  return {c.bodyDic, TypeCustom};
}

// Without typed content nothing is added, and the result is not marked as refused.
void customRows(const Source& s, Mapper::Result& out) {
  const auto c = s.content<KoxCustomizeMessage>();
  if (!c) return;
  auto [body, kind] = customBody(*c);
  auto a = s.args(kind);
  // The row's time is when the screen shows it; the time line follows it.
  a.sendTime = static_cast<double>(platform::nowMillis() / 1000 * 1000);
  // The row gets template, body and extra as one JSON text. A null body is replaced by an empty
  // object so that "body" is always an object or the given value; if the text cannot be made, the
  // content is empty.
  a.content =
      kitUtils::DataTOjsonString(
          platform::Json{{"template", c->templateName},
                         {"body", body.is_null() ? platform::Json::object() : std::move(body)},
                         {"extra", c->extra}})
          .value_or(std::string());
  addRow(out, a, true);
}

// For events that are known but show nothing. Having them in the table keeps them from being
// refused and logged.
void nothing(const Source&, Mapper::Result&) {}

// --- The table -------------------------------------------------------------------------------

using Build = void (*)(const Source&, Mapper::Result&);

// Unused slots are filled with empty strings and zeros, so a search must never accept an empty
// type or code 0. An empty hostType means the host cannot send this kind.
struct Kind {
  std::array<std::string_view, 4> liveTypes;  // envelope types of an arriving message
  std::array<int, 8> codes;                   // messageType codes of a history record
  std::string_view hostType;                  // type of a host's send
  Build build;
};

// Every kind a row can come from, live, stored or sent by the host.
const std::array<Kind, 20>& kinds() {
  // The first matching entry wins, so a type or code belongs in one entry only. The robot answers
  // already fill all eight code slots; another code needs a larger array in Kind.
  static const std::array<Kind, 20> table = {{
      {{"TextMessage", "SystemMessage"}, {1}, "text", textRows},
      {{"ChatLeadingWordsMessage"}, {}, {}, leadingWordsRows},
      {{"KoxCommodityCardMessage"}, {10}, {}, commodityCardRows},
      {{"ChatInvestigationMessage"}, {27}, {}, surveyRows},
      {{"RichTextMessage"}, {5}, {}, richTextRows},
      {{"ImageMessage"}, {2}, {}, imageRows},
      {{"VideoMessage"}, {4}, {}, videoRows},
      {{"FileMessage"}, {3}, {}, fileRows},
      {{"VoiceMessage"}, {7}, {}, voiceRows},
      {{"RobotRichMessage", "RobotRichMessage14"},
       {6, 14, 15, 16, 17, 18, 19, 20},
       {},
       robotAnswerRows},
      {{"RobotBridgeMessage"}, {}, {}, robotBridge},
      {{"ChatBridgeMessage"}, {}, {}, agentBridge},
      {{"ChatCloseMessage"}, {}, {}, closeRows},
      {{"ChatQueueMessage", "ChatLocationMessage"}, {}, {}, queueRows},
      {{"WithdrawMessage"}, {}, {}, withdraw},
      {{"ChatLeaveMessage"}, {}, {}, leaveForm},
      {{"ChatLeaveReceiveMessage"}, {12}, {}, leaveReceiptRows},
      {{"MessageTextTag"}, {30}, {}, textTagRows},
      {{}, {}, "customize", customRows},
      {{"ChatOpenMessage", "ChatLeaveQueueMessage", "ChatOfflineMessage", "ChatOnlineMessage"},
       {},
       {},
       nothing},
  }};
  return table;
}

// The returned pointer stays valid after the call because the table is static. Null means no entry
// matched.
template <class Match>
const Kind* findKind(Match match) {
  for (const Kind& kind : kinds()) {
    if (match(kind)) return &kind;
  }
  return nullptr;
}

// Common end of the three entry points. The what text is used only in the log line for a refused
// input.
Mapper::Result run(const Kind* kind, const Source& source, std::string_view what) {
  Mapper::Result out;
  if (!kind) {
    out.refused = true;
    kitUtils::customLogWithFunction("NoxMessageRowMapper", __LINE__,
                                    "无法显示的消息类型 " + std::string(what));
    return out;
  }
  kind->build(source, out);
  return out;
}

}  // namespace

NoxMessageRowMapper::NoxMessageRowMapper(Context context) : context_(std::move(context)) {}

NoxMessageRowMapper::Result NoxMessageRowMapper::mapMessage(const OvraMessage& message) const {
  // Skipping empty slots matters: a message with an empty type would otherwise match the padding
  // of the first entry and show as text.
  const Kind* kind = findKind([&](const Kind& k) {
    for (std::string_view type : k.liveTypes) {
      if (!type.empty() && type == message.type) return true;
    }
    return false;
  });
  return run(kind, Source{Source::Origin::Live, &message, nullptr, context_}, message.type);
}

NoxMessageRowMapper::Result NoxMessageRowMapper::mapRecord(
    const OnlineChatRecordModel& record) const {
  const auto code = static_cast<int>(platform::loose::intValue(record.messageType));
  // Code 0 is turned away before the search, because it would match the zero padding in the first
  // entry and show the record as text.
  const Kind* kind = code == 0 ? nullptr : findKind([&](const Kind& k) {
    for (int c : k.codes) {
      if (c == code) return true;
    }
    return false;
  });
  return run(kind, Source{Source::Origin::History, nullptr, &record, context_},
             "messageType " + record.messageType);
}

NoxMessageRowMapper::Result NoxMessageRowMapper::mapHostSend(const OvraMessage& message) const {
  // Only entries with a host type are considered; without that check an empty message type would
  // match the first entry that has none.
  const Kind* kind =
      findKind([&](const Kind& k) { return !k.hostType.empty() && k.hostType == message.type; });
  return run(kind, Source{Source::Origin::Host, &message, nullptr, context_},
             "host " + message.type);
}

std::string NoxMessageRowMapper::escapedOrNull(const std::string& value) {
  return OnlineSignedUrl::escapeOrNull(value);
}

// Each field adds a line break, its key, a colon and its value, with strings unquoted and other
// values as JSON. {"age":30} builds "\nage:30", and the final substr drops the leading break to
// give "age:30".
std::string NoxMessageRowMapper::leaveMessageText(const std::string& content) {
  const auto json = platform::parseJsonOptional(content);
  // An empty object has to leave here: text would stay empty, and substr(1) on an empty string
  // throws std::out_of_range.
  if (!json || !json->is_object() || json->empty()) return std::string();
  std::string text;
  for (const auto& [key, value] : json->items()) {
    text += "\n" + key + ":" + (value.is_string() ? value.get<std::string>() : value.dump());
  }
  return text.substr(1);
}

}  // namespace ovra
