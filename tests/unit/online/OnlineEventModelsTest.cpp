/*
 * Checks how event messages read their JSON payloads, with no settings or credentials involved.
 * Each model takes the raw content and fills its fields leniently: a missing or wrongly typed
 * member becomes an empty or false default. The models do not all convert in the same way, so
 * numbers, null words and flags have separate cases. The raw text stays in content, which also has
 * to survive encoding and decoding.
 */
#include <gtest/gtest.h>

#include <string>

#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatBridgeMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatCloseMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatInvestigationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeaveMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatQueueMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/RobotBridgeMessage.h"

namespace ovra {
namespace {

// Lines become paragraphs inside a single div. An empty list gives empty text and not an empty
// div, and a bare string is not treated as a one-line list.
TEST(OnlineEventModels, BridgeWelcomeWrapsEachLine) {
  struct Case {
    const char* payload;
    const char* welcomStr;
  };
  const Case cases[] = {
      {R"({"welcome":["a","b"]})", "<div><p>a</p><p>b</p></div>"},
      {R"({"welcome":[]})", ""},
      {R"({"welcome":"a"})", ""},
      {R"({})", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChatBridgeMessage::initMessageWithContent(c.payload)->welcomStr, c.welcomStr)
        << c.payload;
  }
}

// Numbers turn into their text, 1001 into "1001" and 2.5 into "2.5", while objects and arrays are
// dropped instead of being written out as JSON.
TEST(OnlineEventModels, MembersTakenAsTheyAreAcceptNumbersAndIgnoreOtherTypes) {
  auto bridge =
      ChatBridgeMessage::initMessageWithContent(R"({"sender":1001,"clientIntroduce":{"x":1}})");
  EXPECT_EQ(bridge->sender, "1001");
  EXPECT_EQ(bridge->clientIntroduce, "");
  EXPECT_EQ(ChatQueueMessage::initMessageWithContent(R"({"location":2.5})")->locationstr, "2.5");
  EXPECT_EQ(ChatQueueMessage::initMessageWithContent(R"({"location":[1]})")->locationstr, "");
}

// The words null and <null> count as empty, and so does text made of spaces. A lone line feed is
// kept, so the blank test does not cover line breaks.
TEST(OnlineEventModels, MemberTextTreatsBlankAndNullWordsAsEmpty) {
  struct Case {
    const char* payload;
    const char* endMessage;
  };
  const Case cases[] = {
      {R"({"endMessage":"null"})", ""},     {R"({"endMessage":"   "})", ""},
      {R"({"endMessage":"<null>"})", ""},   {R"({"endMessage":null})", ""},
      {R"({"endMessage":"再见"})", "再见"}, {R"({"endMessage":"\n"})", "\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChatCloseMessage::initMessageWithContent(c.payload)->endMessage, c.endMessage)
        << c.payload;
  }
}

// The flag may arrive as a boolean, a number or text: "1" and true set it, while 0, "NO", null and
// a missing member leave it false.
TEST(OnlineEventModels, InvestigationIsCloseFlag) {
  struct Case {
    const char* payload;
    bool isClose;
  };
  const Case cases[] = {
      {R"({})", false},
      {R"({"isClose":null})", false},
      {R"({"isClose":"1"})", true},
      {R"({"isClose":true})", true},
      {R"({"isClose":0})", false},
      {R"({"isClose":"NO"})", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChatInvestigationMessage::initMessageWithContent(c.payload)->isClose, c.isClose)
        << c.payload;
  }
  auto m = ChatInvestigationMessage::initMessageWithContent(
      R"({"investigationUrl":"https://s/x","endMessage":"谢谢"})");
  EXPECT_EQ(m->webUrl, "https://s/x");
  EXPECT_EQ(m->endMessage, "谢谢");
}

// A JSON null becomes empty text, and its neighbour robotId is still read.
TEST(OnlineEventModels, RobotBridgeNullNameIsEmpty) {
  auto m = RobotBridgeMessage::initMessageWithContent(R"({"robotNickName":null,"robotId":"r1"})");
  EXPECT_EQ(m->robotNickName, "");
  EXPECT_EQ(m->robotId, "r1");
}

// An object in place of the list is replaced by an empty array, so code that walks the fields need
// not check the type.
TEST(OnlineEventModels, LeaveMessageFieldsMustBeAnArray) {
  auto fromObject = ChatLeaveMessage::initMessageWithContent(R"({"leaveMessageFields":{"a":1}})");
  EXPECT_TRUE(fromObject->leaveMessageFields.is_array());
  EXPECT_TRUE(fromObject->leaveMessageFields.empty());
  auto fromArray =
      ChatLeaveMessage::initMessageWithContent(R"({"leaveMessageFields":[{"name":"电话"}]})");
  // Stops the test here if the list is empty, before element 0 is accessed.
  ASSERT_EQ(fromArray->leaveMessageFields.size(), 1u);
  EXPECT_EQ(fromArray->leaveMessageFields[0]["name"], "电话");
}

// Text that does not parse and JSON that is not an object, such as [1,2], end alike: the fields
// keep their defaults and content holds the original text.
TEST(OnlineEventModels, NonJsonContentKeepsTextAndDefaults) {
  const std::string text = "not { json";
  auto leave = ChatLeaveMessage::initMessageWithContent(text);
  EXPECT_EQ(leave->content, text);
  EXPECT_EQ(leave->welcomContent, "");
  EXPECT_TRUE(leave->leaveMessageFields.empty());
  auto investigation = ChatInvestigationMessage::initMessageWithContent("[1,2]");
  EXPECT_FALSE(investigation->isClose);
  EXPECT_EQ(investigation->content, "[1,2]");
}

// Removing the tags from the first input leaves "a", a line feed and "b", and dropping the line
// feed gives "ab". A tag may span lines, but a "<" without a closing ">" is ordinary text, so "1 <
// 2" is unchanged.
TEST(OnlineEventModels, ZZStringDropsTagsAndLineFeeds) {
  EXPECT_EQ(ChatBridgeMessage::getZZwithString("<div><p>a</p>\n<p>b</p></div>"), "ab");
  EXPECT_EQ(ChatBridgeMessage::getZZwithString("1 < 2"), "1 < 2");
  EXPECT_EQ(ChatBridgeMessage::getZZwithString("<a\nhref=x>t</a>"), "t");
}

TEST(OnlineEventModels, CopyAndCoderKeepFields) {
  auto m = ChatBridgeMessage::initMessageWithContent(R"({"sender":"a1","welcome":["x"]})");
  // The cast shows that the copy keeps its concrete class; the assertion guards the dereferences
  // that follow.
  auto copy = std::dynamic_pointer_cast<ChatBridgeMessage>(m->copy());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), m.get());
  EXPECT_EQ(copy->welcomStr, m->welcomStr);
  // The decoded object must match in both a parsed field and the raw content.
  auto back = ChatBridgeMessage::initWithCoder(m->encodeWithCoder());
  EXPECT_EQ(back->sender, "a1");
  EXPECT_EQ(back->content, m->content);
}

}  // namespace
}  // namespace ovra
