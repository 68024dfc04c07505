// The row mapper over the service's payload fixtures: a message that arrives and the stored
// record of the same message give the same row; events give their effects; the host's sends
// give their rows; kinds outside the table are refused with one debug line.
#include "OvraClientKit/Chat/Tool/NoxMessageRowMapper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OvraMessageTextTagModel.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeaveMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlineMessageDecoder.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/KoxCustomizeMessage.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/SecretStore.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using Mapper = NoxMessageRowMapper;
using platform::Json;

// Handed to each mapper as its layoutWidth. The parity test expects every row's frame to report
// exactly this value back, so the mapper has to pass it on to the frame unchanged.
constexpr double kWidth = 414;

// Returns the whole file as text. A file that cannot be opened gives an empty string, not an
// error, so a misspelt fixture name shows up later, as a message that does not decode or a row
// that does not match.
std::string fixtureText(const std::string& name) {
  std::ifstream in(std::string(OVRA_ONLINE_FIXTURES) + "/" + name + ".json");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The envelope the messaging client delivers for a payload, as its online dispatch makes it.
std::shared_ptr<OvraMessage> liveMessage(const std::string& fixture) {
  const std::string text = fixtureText(fixture);
  // Text that does not parse becomes an empty object, so the reads below still work on an object
  // and an absent key gives its default, here an empty event name.
  const Json payload = platform::parseJsonOptional(text).value_or(Json::object());
  const std::string event = payload.value("event", "");
  // A "chatMessage" is decoded as a message by its content; every other event name goes to
  // decodeEvent together with its payload. Both get the raw text beside the parsed JSON. When
  // nothing is decoded the caller gets a null pointer, which the table tests assert on before they
  // dereference it.
  const auto decoded = event == "chatMessage"
                           ? OnlineMessageDecoder::decodeChatMessage(payload, text)
                           : OnlineMessageDecoder::decodeEvent(event, payload, text);
  if (!decoded) return nullptr;
  // Two ids go in: a fixed local one first, then the payload's messageUniqueId, which is the id
  // the rows and effects are checked against. The time is the same instant storedRecord uses, so
  // the two routes start from the same facts.
  auto message =
      std::make_shared<OvraMessage>("uuid-1", payload.value("messageUniqueId", ""), decoded->type,
                                    "", "visitor-1", decoded->content, 3, 0, 1700000000000.0);
  // Only a chat message that is not a system notice takes its sender from the payload; events and
  // notices keep the value the envelope was built with. The sender is fetched as a JSON value and
  // left to textOf to turn into text, whatever JSON type the service used.
  if (event == "chatMessage" && !OnlineMessageDecoder::isSystemNotice(payload)) {
    message->senderId = platform::loose::textOf(payload.value("sender", Json("")));
  }
  return message;
}

// The same payload as the history call keeps it.
std::shared_ptr<OnlineChatRecordModel> storedRecord(const std::string& fixture) {
  // Reads the same fixture as liveMessage but fills the record through the model's own field
  // table. The id is then copied by hand from messageUniqueId, and visitor and time are set to
  // what liveMessage uses, the time as text. If these differed, the comparison of the two routes
  // would fail for reasons outside the mapper.
  const Json payload = platform::parseJsonOptional(fixtureText(fixture)).value_or(Json::object());
  auto record = OnlineChatRecordModel::fields().make(payload);
  record->uniqueId = payload.value("messageUniqueId", "");
  record->visitorId = "visitor-1";
  record->createTime = "1700000000000";
  return record;
}

// What a row shows, in a form both routes can be compared by.
std::string summary(const Mapper::Row& row) {
  // The row must hold a frame, a model and a message; none of them is checked here. Callers first
  // assert that the mapper gave a row.
  const auto& model = *row.frame->model();
  const auto& m = *model.message;
  // Type, side and id are written for every row; the parts after them are added only when the
  // content holds that kind of value. Two rows whose contents are of different kinds therefore
  // give different strings even when type, side and id agree.
  std::string text =
      m.type + " side=" + (model.isSender ? "visitor" : "service") + " id=" + m.messageId;
  if (const auto* s = m.content.get<std::string>()) text += " text=" + *s;
  // A list enters by its length alone: a rich text of three elements adds " elements=3". Robot
  // answers below are counted in the same way.
  if (const auto* list = m.contentListOf<RichTextMessage>()) {
    text += " elements=" + std::to_string(list->size());
  }
  if (const auto* list = m.contentListOf<CombinationMessage>()) {
    text += " answers=" + std::to_string(list->size());
  }
  if (const auto card = m.content.getShared<KoxCommodityCardMessage>()) {
    text += " card=" + card->subTitle;
  }
  if (const auto tags = m.content.getShared<OvraMessageTextTagModel>()) {
    text += " tags=" + tags->text;
  }
  // Signed addresses differ by their time stamp; the file they name must not.
  const auto query = model.urlPath.find("&timestamp=");
  text += " url=" + model.urlPath.substr(0, query);
  return text;
}

// The mapper's callbacks write to and read from this fixture, so a test steers them through
// stillId and reads what they were asked from timeLineAsks. Both outlive a single mapper: values
// set for one call are still there for the next.
class NoxMessageRowMapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Laying out a row measures text, and Qt needs an application object for that, so it is made
    // before any test maps a message.
    test::UiTestDriver::ensureApplication();
    // The memory backend goes in before the service settings are saved, so whatever part of them
    // is kept in the secret store lands in memory and not in the machine's own store.
    platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
    auto& save = OnlineDataSave::shareOnlineDataSave();
    // Host and access id must stay equal to the ones written out in signFileUrl below. summary
    // keeps both in the address it compares, so changing one side alone would make live and stored
    // rows differ.
    save.saveOnlineUrl("https://cs.example.com");
    save.saveEnterpriseId("ent1");
    save.saveAccessId("acc1");
    save.saveAccessSecret("secret1");
  }
  void TearDown() override { platform::SecretStore::setSharedForTesting(nullptr); }

  // Gives a fresh mapper on each call. Its callbacks capture this, so it must not be used after
  // the fixture is gone.
  Mapper mapper() {
    Mapper::Context c;
    c.visitorId = "visitor-1";
    c.appSetting = "{\"investigation\":{}}";
    // The chatBridge event is expected to give this title in its effects, while robotBridge is
    // expected to give a name of its own, 小助手.
    c.customTitle = "在线客服";
    c.layoutWidth = kWidth;
    // Records every question and always answers yes. The events test compares the number of
    // questions with the number of rows.
    c.showTime = [this](double millis) {
      timeLineAsks.push_back(millis);
      return true;
    };
    // Signs stored files with a fixed time stamp and signature, the part summary cuts off. Key and
    // name go through the mapper's own escapedOrNull, so they are written as the mapper would
    // write them.
    c.signFileUrl = [](const std::string& key, const std::string& name) {
      return "https://cs.example.com/api/app/message/file?fileKey=" + Mapper::escapedOrNull(key) +
             "&fileName=" + Mapper::escapedOrNull(name) + "&accessId=acc1&timestamp=1&sign=s";
    };
    // Knows one still at most: the message whose id is in stillId has a 120 by 90 picture, any
    // other id has none. stillId starts empty, so a test that leaves it alone sees "mu-1" without
    // a still.
    c.storedStillSize = [this](const std::string& id) -> std::optional<QSizeF> {
      if (id == stillId) return QSizeF(120, 90);
      return std::nullopt;
    };
    return Mapper(std::move(c));
  }

  // As a member it is in place before SetUp runs and goes away only after TearDown.
  test::ScopedSandbox sandbox;
  std::vector<double> timeLineAsks;
  std::string stillId;
};

TEST_F(NoxMessageRowMapperTest, ALiveMessageAndItsStoredRecordGiveTheSameRow) {
  struct Case {
    const char* fixture;
    std::string_view type;
  };
  // The three robot fixtures all end in one row type. msg_file, the leave receipt and the system
  // notice are not in this table because the next test looks at them on their own.
  const Case cases[] = {
      {"msg_text", TypeText},
      {"msg_image", TypePic},
      {"msg_video", TypeVideo},
      {"msg_richtext", HuvRichText},
      {"msg_voice", TypeVoice},
      {"msg_card", TypeCommodityCardDetails},
      {"msg_robot14", TypeRobotCombination},
      {"msg_robot6", TypeRobotCombination},
      {"msg_robot20", TypeRobotCombination},
      {"msg_texttag", TypeTextTag},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const auto message = liveMessage(c.fixture);
    ASSERT_TRUE(message);
    const auto live = mapper().mapMessage(*message);
    // The record is a temporary that is gone after this line, so the rows read below cannot lean
    // on it; they need their own copy or share of what they show. The same holds wherever a
    // message is built inside the call.
    const auto stored = mapper().mapRecord(*storedRecord(c.fixture));
    ASSERT_FALSE(live.refused);
    ASSERT_FALSE(stored.refused);
    // Asserted before the first row is read, since indexing an empty vector is undefined.
    ASSERT_EQ(live.rows.size(), 1u);
    ASSERT_EQ(stored.rows.size(), 1u);
    // summary can only show that the two routes agree; this check fixes which type they have to
    // agree on.
    EXPECT_EQ(live.rows[0].frame->model()->message->type, c.type);
    EXPECT_EQ(summary(live.rows[0]), summary(stored.rows[0]));
    // This flag belongs to the row, not to the model whose isSender went into summary. The two can
    // differ, as the queue event further down shows, so it needs a comparison of its own.
    EXPECT_EQ(live.rows[0].isSender, stored.rows[0].isSender);
    // A card the visitor sent arrives with its ends swapped; a stored one keeps them.
    if (c.type != TypeCommodityCardDetails) {
      EXPECT_EQ(live.rows[0].frame->model()->message->from,
                stored.rows[0].frame->model()->message->from);
    }
    EXPECT_DOUBLE_EQ(live.rows[0].frame->layoutWidth(), kWidth);
    EXPECT_GT(live.rows[0].frame->cellHight, 0);
  }
}

TEST_F(NoxMessageRowMapperTest, WhereTheRoutesDifferEachKeepsItsOwnRule) {
  // A received voice is a remote address: one second until played; a stored one counts 1.
  const auto voiceLive = mapper().mapMessage(*liveMessage("msg_voice"));
  const auto voiceStored = mapper().mapRecord(*storedRecord("msg_voice"));
  EXPECT_EQ(voiceLive.rows[0].frame->model()->message->voiceDuration, 1000);
  EXPECT_EQ(voiceStored.rows[0].frame->model()->message->voiceDuration, 1);

  // A received .mp4 file is a video of a fixed size; the stored one looks for its still.
  const auto fileLive = mapper().mapMessage(*liveMessage("msg_file"));
  ASSERT_EQ(fileLive.rows.size(), 1u);
  EXPECT_EQ(fileLive.rows[0].frame->model()->message->type, TypeVideo);
  EXPECT_EQ(fileLive.rows[0].frame->model()->picWidth, 84);
  // Set only now, so the received file above was mapped with no still on hand. storedRecord takes
  // the id "mu-1" from the payload, storedStillSize answers 120 by 90 for it, and the row gets
  // that width. Since the still exists, the row carries no stillSource to make one from.
  stillId = "mu-1";
  const auto fileStored = mapper().mapRecord(*storedRecord("msg_file"));
  ASSERT_EQ(fileStored.rows.size(), 1u);
  EXPECT_EQ(fileStored.rows[0].frame->model()->message->type, TypeVideo);
  EXPECT_EQ(fileStored.rows[0].frame->model()->picWidth, 120);
  EXPECT_FALSE(fileStored.rows[0].stillSource);

  // The service's receipt of a left message shows on the visitor's side when it arrives.
  const auto receipt = mapper().mapMessage(*liveMessage("msg_leave_receipt"));
  ASSERT_EQ(receipt.rows.size(), 1u);
  EXPECT_TRUE(receipt.rows[0].isSender);
  EXPECT_TRUE(receipt.rows[0].frame->model()->isSender);
  // The stored receipt is held to its text only; the rule about the visitor's side is checked
  // above for the arriving one.
  const auto receiptStored = mapper().mapRecord(*storedRecord("msg_leave_receipt"));
  ASSERT_EQ(receiptStored.rows.size(), 1u);
  EXPECT_EQ(receiptStored.rows[0].frame->model()->message->contentText(), "姓名:张三");

  // A notice arrives as "SystemMessage" and is a notice row.
  const auto notice = mapper().mapMessage(*liveMessage("msg_system_notice"));
  ASSERT_EQ(notice.rows.size(), 1u);
  EXPECT_EQ(notice.rows[0].frame->model()->message->type, TypeSystem);
}

// Skipped means no row and refused still false; a kind the mapper does not know sets refused,
// which the last test covers. Callers can so tell an empty record from an unknown one.
TEST_F(NoxMessageRowMapperTest, StoredRecordsWithoutARowAreSkippedNotRefused) {
  struct Case {
    const char* name;
    const char* messageType;
    std::string content;
    std::string fileName;
    std::size_t rows;
    std::string_view type;
  };
  // An upper-case CLIP.MP4 counts as a video under code 4 but stays a file under code 3, while
  // code 4 with clip.mov gives nothing. Code 12 gives no row when empty, yet text that is not JSON
  // is still shown as text. Where no row is expected the type is left empty and not looked at.
  const Case cases[] = {
      {"empty text", "1", "", "", 0, {}},
      {"empty leave text", "12", "", "", 0, {}},
      {"empty survey", "27", "", "", 0, {}},
      {"video without mp4", "4", "", "clip.mov", 0, {}},
      {"file named MP4 is a file", "3", "", "CLIP.MP4", 1, TypeCustomFile},
      {"video named MP4", "4", "", "CLIP.MP4", 1, TypeVideo},
      {"leave text not JSON", "12", "plain", "", 1, TypeText},
      {"notice by sender type", "1", "hi", "", 1, TypeText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built by hand, not from a fixture, so every field not set here keeps its default; senderType
    // in particular stays unset.
    OnlineChatRecordModel r;
    r.messageType = c.messageType;
    r.content = c.content;
    r.fileName = c.fileName;
    r.uniqueId = "u1";
    r.createTime = "1700000000000";
    const auto out = mapper().mapRecord(r);
    EXPECT_FALSE(out.refused);
    ASSERT_EQ(out.rows.size(), c.rows);
    if (c.rows) {
      EXPECT_EQ(out.rows[0].frame->model()->message->type, c.type);
    }
  }
  // The counterpart of the last table row: the same code 1 with text, but senderType "5" turns it
  // from a text row into a notice. The use of at(0) makes a missing row throw and fail the test
  // instead of reading past the end.
  OnlineChatRecordModel notice;
  notice.messageType = "1";
  notice.content = "系统";
  notice.senderType = "5";
  EXPECT_EQ(mapper().mapRecord(notice).rows.at(0).frame->model()->message->type, TypeSystem);
}

// A picture row from the history is the live one's: no path until the screen's downloads find
// its stored picture by the message's id; a video row comes with its stored still's size, or
// the address to make it from.
TEST_F(NoxMessageRowMapperTest, PictureRowsLeaveTheirStoredPictureToTheScreenStillsComeWithThem) {
  auto record = storedRecord("msg_image");
  // Replaces the fixture's key with a known one, so the address can be searched for it below.
  record->fileKey = "pic01.jpg";
  const auto stored = mapper().mapRecord(*record);
  ASSERT_EQ(stored.rows.size(), 1u);
  const auto& model = *stored.rows[0].frame->model();
  EXPECT_EQ(model.mediaPath, "");
  EXPECT_EQ(model.message->messageId, record->uniqueId);
  EXPECT_NE(model.urlPath.find("fileKey=pic01.jpg"), std::string::npos);
  // stillId is empty here, so this width does not come from storedStillSize; it is what the row
  // has before any picture is found.
  EXPECT_EQ(model.picWidth, 100);

  const auto video = mapper().mapMessage(*liveMessage("msg_video"));
  // With no still known for the message, the row hands out the address to make one from and leaves
  // the width at 0. In the earlier test a known still gave the reverse: a width of 120 and no
  // source.
  ASSERT_TRUE(video.rows[0].stillSource);
  EXPECT_NE(video.rows[0].stillSource->find("fileName=movie.MP4"), std::string::npos);
  EXPECT_EQ(video.rows[0].frame->model()->picWidth, 0);
}

TEST_F(NoxMessageRowMapperTest, EventsGiveTheirEffectsAndRows) {
  // The kit's log is switched on so that a refusal line would reach the capture; the check that
  // none was written would mean little with the log off. It is switched off again at the end, as
  // the switch is shared by all tests.
  kitUtils::setLogEnable(true);
  // Each expected row is one string, its type and then its text after a space. An empty optional
  // means the event must leave that effect unset, not set it to an empty value.
  struct Case {
    const char* fixture;
    std::vector<std::string> rows;  // type and text of each row
    std::optional<std::int64_t> status;
    std::optional<std::string> title;
    std::optional<std::string> lookup;  // user id and sender type
    Mapper::Closing closing;
  };
  // robotBridge gives three effects and no row; chatBridge gives effects and two rich-text rows.
  // In the survey case the second row is a text row with empty text, hence the trailing space. The
  // last four events give neither row nor effect, yet must not count as refused.
  const Case cases[] = {
      {"event_robotBridge", {}, 1, "小助手", "r-9/4", Mapper::Closing::None},
      {"event_chatBridge",
       {std::string(HuvRichText), std::string(HuvRichText)},
       2,
       "在线客服",
       "1001/1",
       Mapper::Closing::None},
      {"event_chatClose",
       {std::string(TypeSystem) + " 会话已结束"},
       {},
       {},
       {},
       Mapper::Closing::Closed},
      {"event_chatInvestigation",
       {std::string(TypeInvestigation), std::string(TypeText) + " "},
       {},
       {},
       {},
       Mapper::Closing::AfterSurvey},
      {"event_chatQueue", {std::string(TypeEventQueue) + " 3"}, {}, {}, {}, Mapper::Closing::None},
      {"event_chatLocation",
       {std::string(TypeEventQueue) + " 2"},
       {},
       {},
       {},
       Mapper::Closing::None},
      {"event_chatLeadingWords",
       {std::string(TypeSystem) + " 请先描述您的问题"},
       {},
       {},
       {},
       Mapper::Closing::None},
      {"event_chatOpen", {}, {}, {}, {}, Mapper::Closing::None},
      {"event_chatOnline", {}, {}, {}, {}, Mapper::Closing::None},
      {"event_chatOffline", {}, {}, {}, {}, Mapper::Closing::None},
      {"event_chatLeaveQueue", {}, {}, {}, {}, Mapper::Closing::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const auto message = liveMessage(c.fixture);
    ASSERT_TRUE(message);
    // A new capture for each case, started before the mapping, so that a line from one event
    // cannot be taken for another's.
    platform::LogCapture log;
    // The list belongs to the fixture and would otherwise still hold the questions of earlier
    // cases.
    timeLineAsks.clear();
    const auto out = mapper().mapMessage(*message);
    EXPECT_FALSE(out.refused);
    EXPECT_FALSE(log.contains("无法显示的消息类型"));
    std::vector<std::string> rows;
    for (const auto& row : out.rows) {
      const auto& m = *row.frame->model()->message;
      const auto* text = m.content.get<std::string>();
      // A queue row with text 3 becomes its type followed by " 3". Rich text holds no string, so
      // text is null and the type stands alone. A survey row's text is left out on purpose; its
      // details are checked through extraText below.
      rows.push_back(m.type + (text && m.type != TypeInvestigation ? " " + *text : ""));
    }
    EXPECT_EQ(rows, c.rows);
    // The time-line rule is asked once per row, no more.
    EXPECT_EQ(timeLineAsks.size(), out.rows.size());
    EXPECT_EQ(out.effects.chatStatus, c.status);
    EXPECT_EQ(out.effects.title, c.title);
    // Joins user id and sender type into one string, so "1001/1" is user 1001 of sender type 1.
    // Without a lookup it stays empty and is compared as such.
    EXPECT_EQ(out.effects.clientInfo
                  ? std::optional<std::string>(out.effects.clientInfo->userId + "/" +
                                               out.effects.clientInfo->senderType)
                  : std::nullopt,
              c.lookup);
    EXPECT_EQ(out.effects.closing, c.closing);
  }
  // The model puts the queue row on the visitor's side while the row's own flag says it was not
  // sent by the visitor. Code that reads one flag must not assume the other.
  const auto queue = mapper().mapMessage(*liveMessage("event_chatQueue"));
  EXPECT_EQ(queue.rows.at(0).frame->model()->message->from, "visitor-1");
  EXPECT_TRUE(queue.rows.at(0).frame->model()->isSender);
  EXPECT_FALSE(queue.rows.at(0).isSender);

  // A recall adds no row; it only names the message to be taken back.
  const auto withdraw = mapper().mapMessage(*liveMessage("event_withdraw"));
  EXPECT_TRUE(withdraw.rows.empty());
  EXPECT_EQ(withdraw.effects.recalledId, "mu-1");
  const auto leave = mapper().mapMessage(*liveMessage("event_chatLeaveMessage"));
  ASSERT_TRUE(leave.effects.leaveForm);
  EXPECT_EQ(leave.effects.leaveForm->welcomContent, "暂无客服在线");

  const auto survey = mapper().mapMessage(*liveMessage("event_chatInvestigation"));
  // The survey's state travels as JSON text in the first row's extra field, so it is parsed before
  // it is checked. alreadyInvestigation is the text "0", not a number.
  const auto extra =
      platform::parseJsonOptional(survey.rows.at(0).frame->model()->message->extraText());
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->value("alreadyInvestigation", ""), "0");
  EXPECT_EQ(extra->value("uniqueId", ""), "mu-1");
  EXPECT_EQ(extra->value("mainUniqueId", ""), "sess-1") << "the session the survey came in";
  // An ordinary message can have an effect too: a rich text reports its own id beside giving its
  // row.
  const auto rich = mapper().mapMessage(*liveMessage("msg_richtext"));
  EXPECT_EQ(rich.effects.richTextId, "mu-1");
  kitUtils::setLogEnable(false);
}

TEST_F(NoxMessageRowMapperTest, TheHostsSendsBecomeVisitorRowsByTemplate) {
  // Wraps a content in the envelope of a message the visitor sends. The envelope is gone when this
  // returns, so the checks read only what the result holds.
  auto send = [&](std::shared_ptr<KoxMessageContent> content, std::string type) {
    auto m = std::make_shared<OvraMessage>("uuid-9", "srv-9", std::move(type), "visitor-1",
                                           "endpoint", std::move(content), 3, 2, 1700000000000.0);
    return mapper().mapHostSend(*m);
  };
  // Reads the first row's content text back as JSON. Text that does not parse gives a null value
  // in place of the object the checks look for.
  auto body = [](const Mapper::Result& out) {
    const auto json =
        platform::parseJsonOptional(out.rows.at(0).frame->model()->message->contentText());
    return json ? *json : Json();
  };

  const auto text = send(KoxTextMessage::initMessageWithContent("你好"), "text");
  ASSERT_EQ(text.rows.size(), 1u);
  EXPECT_EQ(text.rows[0].frame->model()->message->type, TypeText);
  EXPECT_EQ(text.rows[0].frame->model()->message->contentText(), "你好");
  EXPECT_TRUE(text.rows[0].isSender);
  // The two ids of the envelope part ways: the local "uuid-9" ends up as the row's fileKey, the
  // second one, "srv-9", as its messageId.
  EXPECT_EQ(text.rows[0].frame->model()->message->fileKey, "uuid-9");
  EXPECT_EQ(text.rows[0].frame->model()->message->messageId, "srv-9");

  struct Case {
    const char* name;
    std::shared_ptr<KoxCustomizeMessage> content;
    std::string_view type;
    Json body;
  };
  // The first four arguments come back in the body as rtcMediaVersion, onlyAudio, duration and
  // stopAction. The fifth is not part of the expected body.
  auto call = KoxCustomizeMessage::initMessageWithRTCMedia("1", true, 65, "hangup", "x");
  auto report = KoxCustomizeMessage::initMessageWithBody("kox-dravoReportFile",
                                                         Json{{"fileName", "报告.pdf"}}, "");
  // Four texts after the template name select another overload than a JSON body does; they become
  // imgUrl, shareTitle, title and content, in that order.
  auto share = KoxCustomizeMessage::initMessageWithBody("default", "https://h/p.png", "分享",
                                                        "标题", "内容");
  auto own = KoxCustomizeMessage::initMessageWithBody("my-card", Json{{"k", "v"}}, "");
  // Only the report template becomes a file row. The others, including "my-card", a name the host
  // made up, become custom rows, so an unfamiliar template is shown and not refused.
  const Case cases[] = {
      {"call record", call, TypeCustom,
       Json{{"rtcMediaVersion", "1"},
            {"onlyAudio", true},
            {"duration", 65},
            {"stopAction", "hangup"}}},
      {"report file", report, TypeCustomFile, Json{{"fileName", "报告.pdf"}}},
      {"share card", share, TypeCustom,
       Json{{"imgUrl", "https://h/p.png"},
            {"shareTitle", "分享"},
            {"title", "标题"},
            {"content", "内容"}}},
      {"host template", own, TypeCustom, Json{{"k", "v"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = send(c.content, "customize");
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_EQ(out.rows[0].frame->model()->message->type, c.type);
    EXPECT_TRUE(out.rows[0].isSender);
    EXPECT_TRUE(out.rows[0].frame->model()->isSender);
    const Json json = body(out);
    // The row's text is an object with template, body and extra. Template and extra are compared
    // with the content object itself, so the table has to spell out only the body.
    EXPECT_EQ(json.value("template", ""), c.content->templateName);
    EXPECT_EQ(json.value("body", Json()), c.body);
    EXPECT_EQ(json.value("extra", ""), c.content->extra);
  }
}

TEST_F(NoxMessageRowMapperTest, KindsOutsideTheTableAreRefusedWithOneDebugLine) {
  kitUtils::setLogEnable(true);
  // One code is a number with no row, the other is not a number at all; both must end in a
  // refusal.
  OnlineChatRecordModel unknownCode;
  unknownCode.messageType = "21";
  unknownCode.content = "x";
  OnlineChatRecordModel noCode;
  noCode.messageType = "abc";
  // This message and the next carry no content, so the refusal has to come from the type alone,
  // before any content is read.
  const OvraMessage unknownLive("u", "m", "unSupport", "agent", "visitor-1",
                                std::shared_ptr<KoxMessageContent>(), 3, 0, 0);
  const OvraMessage unknownHost("u", "m", "image", "visitor-1", "endpoint",
                                std::shared_ptr<KoxMessageContent>(), 3, 0, 0);
  // The three routes take different arguments, so each case wraps its call in a function. It takes
  // the mapper as const, which holds all three calls to leaving the mapper unchanged.
  struct Case {
    const char* name;
    std::function<Mapper::Result(const Mapper&)> map;
    const char* line;
  };
  const Case cases[] = {
      {"live", [&](const Mapper& m) { return m.mapMessage(unknownLive); }, "unSupport"},
      {"record", [&](const Mapper& m) { return m.mapRecord(unknownCode); }, "messageType 21"},
      {"no code", [&](const Mapper& m) { return m.mapRecord(noCode); }, "messageType abc"},
      {"host", [&](const Mapper& m) { return m.mapHostSend(unknownHost); }, "host image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::LogCapture log;
    const auto out = c.map(mapper());
    EXPECT_TRUE(out.refused);
    EXPECT_TRUE(out.rows.empty());
    // Only lines with the refusal phrase are counted, so other log output does not disturb the
    // test. Each must also name the kind it refused, with "messageType" before a record's code and
    // "host" before a host send's type, and there must be exactly one for each mapping.
    std::size_t lines = 0;
    for (const auto& record : log.records()) {
      if (record.message.find("无法显示的消息类型") != std::string::npos) {
        ++lines;
        EXPECT_NE(record.message.find(c.line), std::string::npos) << record.message;
      }
    }
    EXPECT_EQ(lines, 1u);
  }
  kitUtils::setLogEnable(false);
}

}  // namespace
}  // namespace ovra
