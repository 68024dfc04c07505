// Every incoming online payload shape decodes to the right model with the right fields.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "OnlineTestEnv.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ChatLeaveReceiveMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/FileMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ImageMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"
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
#include "OvraClientLib/OnLine/OnLineMessage/OnlineMessageDecoder.h"
#include "platform/foundation/Json.h"

namespace ovra {
namespace {

using Check = std::function<void(const OnlineDecodedContent&)>;

// Gives null in two cases: the content variant holds another alternative, such as an answer list,
// or it holds an object whose class is not M. Callers that read members have to test the result
// first.
template <class M>
std::shared_ptr<M> as(const OnlineDecodedContent& d) {
  // The pointer form of get_if returns null for another alternative, where std::get would throw
  // and end the case with an exception.
  const auto* object = std::get_if<std::shared_ptr<KoxMessageContent>>(&d.content);
  return object ? std::dynamic_pointer_cast<M>(*object) : nullptr;
}

// The content as M for reading its members: a content of another class fails the case and
// reads as an empty M, so a regression is one failed case, not a crashed binary.
template <class M>
std::shared_ptr<M> model(const OnlineDecodedContent& d) {
  // For a case that reads a field straight away, without an ASSERT of its own. M needs a default
  // constructor and a static kClassName for this to compile.
  if (auto m = as<M>(d)) return m;
  // ADD_FAILURE is not fatal, so the function goes on to return the empty M and the caller's field
  // check usually fails as well. The two messages then belong to one cause.
  ADD_FAILURE() << "the content is not a " << M::kClassName;
  return std::make_shared<M>();
}

// Returns a reference, so the fallback has to outlive the call, which is why the empty list is
// static. With other content the caller sees size 0 and its ASSERT on the size stops it before it
// indexes. The reference is good only as long as the decoded content it came from.
const OvraRobotAnswerList& answers(const OnlineDecodedContent& d) {
  static const OvraRobotAnswerList kNone;
  const auto* list = std::get_if<OvraRobotAnswerList>(&d.content);
  return list ? *list : kNone;
}

// One row of the table: a fixture file name without its extension, the type name the decoder must
// report, and a check of the fields. A null check does not mean that nothing is verified: the loop
// then compares the class name of the decoded object with the type.
struct Case {
  const char* fixture;
  const char* type;  // nullptr: nothing to deliver
  Check check;
};

class OnlinePayloadFixturesTest : public testing::OnlineTestEnv {
 protected:
  // The credentials have to be saved before a fixture is decoded, because the expected image
  // address holds the saved host and access id. They go in after the base SetUp, which puts fresh
  // stores in place.
  void SetUp() override {
    OnlineTestEnv::SetUp();
    saveCredentials();
  }

  // Picks the decoder as the table needs it: by the fixture's file name for the customize
  // payloads, otherwise by the "event" field inside the payload.
  static std::optional<OnlineDecodedContent> decode(const std::string& fixture) {
    const std::string text = readFile(std::string(OVRA_ONLINE_FIXTURES) + "/" + fixture + ".json");
    // A fixture that cannot be read comes back as an empty string, and this names it. Without the
    // check, the rows that expect no result could pass for a file that is not there.
    EXPECT_FALSE(text.empty()) << fixture;
    const platform::Json payload = platform::parseJsonOptional(text).value_or(platform::Json());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: "customize_card" gives 0, while "msg_card" gives npos.
    if (fixture.rfind("customize_", 0) == 0) {
      return OnlineMessageDecoder::decodeCustomize(payload, text);
    }
    const std::string event = payload.value("event", "");
    // A chat message is decoded from the parsed payload and the raw text, other events from their
    // name and the raw text alone. A payload without "event" reaches decodeEvent under an empty
    // name.
    if (event == "chatMessage") return OnlineMessageDecoder::decodeChatMessage(payload, text);
    return OnlineMessageDecoder::decodeEvent(event, text);
  }
};

// Runs one table through one loop, so a new payload shape needs only a fixture file and a row. An
// ASSERT inside a row's lambda leaves just that lambda, so the remaining rows still run; an ASSERT
// in the loop body ends the whole test.
TEST_F(OnlinePayloadFixturesTest, EachPayloadBecomesItsModel) {
  const Case cases[] = {
      {"event_robotBridge", "RobotBridgeMessage",
       [](const auto& d) {
         auto m = as<RobotBridgeMessage>(d);
         ASSERT_TRUE(m);
         EXPECT_EQ(m->robotNickName, "小助手");
         EXPECT_EQ(m->robotId, "r-9");
       }},
      {"event_chatBridge", "ChatBridgeMessage",
       [](const auto& d) {
         auto m = as<ChatBridgeMessage>(d);
         ASSERT_TRUE(m);
         EXPECT_EQ(m->sender, "1001");
         EXPECT_EQ(m->clientIntroduce, "客服小王");
         // The greeting is expected with its markup intact: decoding this event does not turn the
         // HTML into plain text.
         EXPECT_EQ(m->welcomStr, "<div><p>您好</p><p>请问有什么可以帮您</p></div>");
       }},
      {"event_chatLeadingWords", "ChatLeadingWordsMessage",
       [](const auto& d) {
         EXPECT_EQ(model<ChatLeadingWordsMessage>(d)->textContent, "请先描述您的问题");
       }},
      {"event_chatLeaveMessage", "ChatLeaveMessage",
       [](const auto& d) {
         auto m = as<ChatLeaveMessage>(d);
         ASSERT_TRUE(m);
         EXPECT_EQ(m->welcomContent, "暂无客服在线");
         EXPECT_EQ(m->leaveTip, "");
         // The size is asserted before the first field is indexed, as an index past the end of a
         // short list would be undefined behaviour.
         ASSERT_EQ(m->leaveMessageFields.size(), 2u);
         EXPECT_EQ(m->leaveMessageFields[0]["must"], "1");
       }},
      {"event_chatOpen", "ChatOpenMessage", nullptr},
      {"event_chatClose", "ChatCloseMessage",
       [](const auto& d) { EXPECT_EQ(model<ChatCloseMessage>(d)->endMessage, "会话已结束"); }},
      {"event_chatQueue", "ChatQueueMessage",
       [](const auto& d) { EXPECT_EQ(model<ChatQueueMessage>(d)->locationstr, "3"); }},
      {"event_chatLocation", "ChatLocationMessage",
       [](const auto& d) { EXPECT_EQ(model<ChatLocationMessage>(d)->locationstr, "2"); }},
      {"event_chatInvestigation", "ChatInvestigationMessage",
       [](const auto& d) {
         auto m = as<ChatInvestigationMessage>(d);
         ASSERT_TRUE(m);
         EXPECT_EQ(m->webUrl, "https://cs.example.com/survey?id=1");
         EXPECT_TRUE(m->isClose);
         EXPECT_EQ(m->endMessage, "");
       }},
      {"event_withdraw", "WithdrawMessage", nullptr},
      {"event_chatOffline", "ChatOfflineMessage", nullptr},
      {"event_chatOnline", "ChatOnlineMessage", nullptr},
      {"event_chatLeaveQueue", "ChatLeaveQueueMessage", nullptr},
      {"event_chatSwitch", nullptr, nullptr},
      {"msg_text", "TextMessage",
       [](const auto& d) {
         EXPECT_EQ(model<TextMessage>(d)->textContent, "你好，请问有什么可以帮您？");
       }},
      {"msg_image", "ImageMessage",
       [](const auto& d) {
         auto m = as<ImageMessage>(d);
         ASSERT_TRUE(m);
         // Only the beginning is compared, since the address goes on with a timestamp and a
         // signature that depend on when the test runs. In the expected part the slash of the key
         // appears as %2F and the space as %20.
         EXPECT_EQ(m->imgUrlPath.rfind("https://cs.example.com/api/app/message/file?fileKey="
                                       "img%2F2024%2001.jpg&fileName=photo%201.jpg&accessId=acc1",
                                       0),
                   0u)
             << m->imgUrlPath;
         // The thumbnail address carries no timestamp or signature, so it can be compared whole.
         EXPECT_EQ(m->thumbImgUrlPath,
                   "https://cs.example.com/image/thumb?fileKey=img%2F2024%2001.jpg"
                   "&fileName=photo%201.jpg");
       }},
      {"msg_file", "FileMessage",
       [](const auto& d) {
         auto m = as<FileMessage>(d);
         ASSERT_TRUE(m);
         // The message decodes to a FileMessage and not to a VideoMessage although its key ends in
         // .mp4; the video nature shows only in this type string.
         EXPECT_EQ(m->type, "HuvVideo");
         // The closing & is part of the pattern, so a key with anything more after .mp4 would not
         // match.
         EXPECT_NE(m->fileUrlPath.find("fileKey=files%2Fclip%20one.mp4&"), std::string::npos);
       }},
      {"msg_video", "VideoMessage",
       [](const auto& d) {
         // The file name keeps its upper-case extension; a decoder that lowered it would fail
         // here.
         EXPECT_NE(model<VideoMessage>(d)->videoUrlPath.find("fileName=movie.MP4&"),
                   std::string::npos);
       }},
      {"msg_richtext", "RichTextMessage",
       [](const auto& d) {
         auto m = as<RichTextMessage>(d);
         ASSERT_TRUE(m);
         ASSERT_EQ(m->elements.size(), 3u);
         EXPECT_EQ(m->elements[1]->type, "a");
         EXPECT_EQ(m->elements[1]->urlPath, "https://example.com/a");
         ASSERT_TRUE(m->repliedMessage);
         EXPECT_EQ(m->repliedMessage->content, "原消息");
         // The time is in milliseconds and far above 4294967295, so a field of 32 bits could not
         // hold it.
         EXPECT_EQ(m->repliedMessage->createTime, 1700000000000);
       }},
      {"msg_voice", "VoiceMessage",
       [](const auto& d) {
         EXPECT_NE(model<VoiceMessage>(d)->voiceUrlPath.find("fileKey=voice%2Fk1&"),
                   std::string::npos);
       }},
      {"msg_card", "KoxCommodityCardMessage",
       [](const auto& d) {
         auto m = as<KoxCommodityCardMessage>(d);
         ASSERT_TRUE(m);
         EXPECT_EQ(m->subTitle, "商品A");
         EXPECT_EQ(m->descriptions, "描述");
         EXPECT_EQ(m->price, "9.9");
         EXPECT_EQ(m->extraInfo.size(), 1u);
       }},
      {"msg_leave_receipt", "ChatLeaveReceiveMessage",
       [](const auto& d) {
         EXPECT_EQ(model<ChatLeaveReceiveMessage>(d)->textContent, "姓名:张三");
       }},
      {"msg_robot14", "RobotRichMessage14",
       [](const auto& d) {
         const auto& list = answers(d);
         ASSERT_EQ(list.size(), 2u);
         EXPECT_EQ(list[0]->type, "5");
         EXPECT_EQ(list[0]->text, "<p>您好</p>");
         EXPECT_EQ(list[1]->type, "7");
         EXPECT_EQ(list[1]->name, "v.mp4");
         // The provider is expected on both answers of the list, not just on the first.
         for (const auto& item : list) EXPECT_EQ(item->robotProvider, "providerX");
       }},
      {"msg_robot6", "RobotRichMessage",
       [](const auto& d) {
         ASSERT_EQ(answers(d).size(), 1u);
         EXPECT_EQ(answers(d)[0]->cards.size(), 1u);
         EXPECT_EQ(answers(d)[0]->robotProvider, "");
       }},
      {"msg_robot20", "RobotRichMessage",
       [](const auto& d) {
         const auto& list = answers(d);
         ASSERT_EQ(list.size(), 1u);
         ASSERT_EQ(list[0]->data.size(), 1u);
         EXPECT_EQ(list[0]->data[0]->name, "常见问题");
         EXPECT_EQ(list[0]->data[0]->topics.size(), 2u);
         EXPECT_EQ(list[0]->robotProvider, "providerY");
       }},
      {"msg_robot_bad_content", "RobotRichMessage",
       [](const auto& d) {
         // The row still expects a decoded result of type RobotRichMessage. It is the content that
         // holds neither an answer list nor an object, so code that uses a robot message has to
         // allow for both being absent.
         EXPECT_EQ(std::get_if<OvraRobotAnswerList>(&d.content), nullptr);
         EXPECT_EQ(as<KoxMessageContent>(d), nullptr);
       }},
      {"msg_texttag", "MessageTextTag",
       [](const auto& d) {
         // The reported type is "MessageTextTag" while the model class has another name, so the
         // row needs a cast of its own to show which class was built.
         auto m = as<OvraMessageTextTagModel>(d);
         ASSERT_TRUE(m);
         EXPECT_EQ(m->text, "请选择标签");
         EXPECT_EQ(m->data.size(), 3u);
         ASSERT_EQ(m->tags.size(), 2u);
         EXPECT_EQ(m->tags[0]->text, "快递");
         EXPECT_EQ(m->tags[1]->bgColor, "#00FF00");
       }},
      {"msg_system_notice", "SystemMessage",
       [](const auto& d) {
         // A system notice is reported as "SystemMessage" but carries a plain TextMessage. The
         // type string therefore does not tell the class of the content.
         EXPECT_EQ(model<TextMessage>(d)->textContent, "系统提示：客服已接入");
       }},
      {"msg_unknown_type", nullptr, nullptr},
      {"customize_card", "KoxCommodityCardMessage",
       [](const auto& d) {
         EXPECT_EQ(model<KoxCommodityCardMessage>(d)->subTitle, "订单");
         EXPECT_EQ(model<KoxCommodityCardMessage>(d)->price, "100");
       }},
      {"customize_card_text_type", "ChatCloseMessage",
       [](const auto& d) { EXPECT_EQ(model<ChatCloseMessage>(d)->endMessage, "再见"); }},
      {"customize_nothing", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Adds the fixture name to failures raised further down, including those inside the lambdas,
    // which do not know the row they belong to.
    SCOPED_TRACE(c.fixture);
    std::optional<OnlineDecodedContent> d = decode(c.fixture);
    // A null type expects the decoder to return nothing at all. The continue has to come before
    // the code below, which dereferences the optional.
    if (!c.type) {
      EXPECT_FALSE(d.has_value());
      continue;
    }
    // Fatal on purpose of the next lines, which read through the optional; a payload that yields
    // nothing here ends the test, and later rows are not run.
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->type, c.type);
    // Without a check of its own a row still has to hold an object, and that object must name
    // itself as the reported type. Rows with a check skip this comparison because the two names
    // may differ, as they do for the system notice.
    if (!c.check) {
      auto object = as<KoxMessageContent>(*d);
      ASSERT_TRUE(object);
      EXPECT_EQ(object->className(), c.type);
    }
    if (c.check) c.check(*d);
  }
}

// Lists event names for which decodeEvent gives no result. "chatMessage" is among them because
// such payloads go through decodeChatMessage; the empty name and an unknown one are refused in the
// same way.
TEST_F(OnlinePayloadFixturesTest, ModelFreeEventsAreNotDecoded) {
  for (const char* event :
       {"chatSwitch", "chatInquiry", "chatSwitchNext", "chatSubmitInvestigation",
        "chatSubmitInquiry", "chatMessage", "", "somethingNew"}) {
    // The body is a valid empty object each time, so the only thing that differs between the calls
    // is the event name.
    EXPECT_FALSE(OnlineMessageDecoder::decodeEvent(event, "{}").has_value()) << event;
  }
}

// The code may arrive as text: "20" reads as 20, and an object without the key reads as 0, so 0
// cannot be told apart from a missing code. For the sender, the number 5 marks a system notice and
// the text "2" does not.
TEST_F(OnlinePayloadFixturesTest, MessageTypeCodeReadsTextForm) {
  const platform::Json p = {{"messageType", "20"}};
  EXPECT_EQ(OnlineMessageDecoder::messageTypeCode(p), 20);
  EXPECT_EQ(OnlineMessageDecoder::messageTypeCode(platform::Json::object()), 0);
  EXPECT_TRUE(OnlineMessageDecoder::isSystemNotice({{"senderType", 5}}));
  EXPECT_FALSE(OnlineMessageDecoder::isSystemNotice({{"senderType", "2"}}));
}

}  // namespace
}  // namespace ovra
