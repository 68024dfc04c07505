/*
 * Checks the message envelope: the type string worked out from a content's class, and what the
 * envelope returns for the different kinds of content it can hold. A content object, raw Json and
 * a list of robot answers are alternatives, each with its own accessor that gives null when
 * something else is held. Two small content classes cover the edges of the type lookup, one with a
 * messaging ancestor and one without.
 */
#include "OvraClientLib/Src/Message/OvraMessage.h"

#include <gtest/gtest.h>

#include "OvraClientLib/Src/Message/KoxCustomizeMessage.h"
#include "OvraClientLib/Src/Message/KoxFileMessage.h"
#include "OvraClientLib/Src/Message/KoxImageMessage.h"
#include "OvraClientLib/Src/Message/KoxLbsMessage.h"
#include "OvraClientLib/Src/Message/KoxNotifyMessage.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "OvraClientLib/Src/Message/KoxVideoMessage.h"
#include "OvraClientLib/Src/Message/KoxVoiceMessage.h"

namespace ovra {
namespace {

// An online model deriving from a messaging content keeps its ancestor's type.
class DerivedText : public KoxContentCoding<DerivedText, KoxTextMessage> {
 public:
  static const platform::FieldTable<DerivedText>& fields() {
    // The table starts from the parent's fields. As a local static it is built once, on first use,
    // when the parent's table can be built on demand, so initialisation order across source files
    // does not matter.
    static const auto t = platform::FieldTable<DerivedText>(KoxTextMessage::fields());
    return t;
  }
};
// Derives straight from the coding base with no messaging class in between, so the lookup finds no
// type for it.
class OnlineModel : public KoxContentCoding<OnlineModel> {
 public:
  static const platform::FieldTable<OnlineModel>& fields() {
    static const platform::FieldTable<OnlineModel> t;
    return t;
  }
};

TEST(OvraMessageTest, TypeStringsByContentClass) {
  struct Case {
    std::shared_ptr<KoxMessageContent> content;
    std::string type;
  };
  // A customize message gives the same "unKown" as an unrelated model or a null pointer, so this
  // string alone cannot tell them apart.
  const Case cases[] = {
      {std::make_shared<KoxTextMessage>(), "text"},
      {std::make_shared<KoxImageMessage>(), "image"},
      {std::make_shared<KoxVoiceMessage>(), "voice"},
      {std::make_shared<KoxVideoMessage>(), "video"},
      {std::make_shared<KoxFileMessage>(), "file"},
      {std::make_shared<KoxLbsMessage>(), "lbs"},
      {std::make_shared<KoxNotifyMessage>(), "private"},
      {std::make_shared<KoxCustomizeMessage>(), "unKown"},
      {std::make_shared<OnlineModel>(), "unKown"},
      {std::make_shared<DerivedText>(), "text"},
      {nullptr, "unKown"},
  };
  for (const auto& c : cases) EXPECT_EQ(OvraMessage::getMessageType(c.content), c.type);
}

TEST(OvraMessageTest, FreshEnvelopeHoldsItsArgumentsAndMessageTypeMinusOne) {
  OvraMessage m("uuid", "mid", "text", "s", "r", KoxTextMessage::initMessageWithContent("hi"), 3, 2,
                1700000000000.0);
  // messageType is not a constructor argument; it stays -1 until updateSenderType() sets it.
  EXPECT_EQ(m.messageType, -1);
  EXPECT_EQ(m.messageUUID, "uuid");
  EXPECT_EQ(m.msg_id, "mid");
  EXPECT_EQ(m.type, "text");
  EXPECT_EQ(m.senderId, "s");
  EXPECT_EQ(m.receiverId, "r");
  EXPECT_EQ(m.msg_from, 3);
  EXPECT_EQ(m.status, 2);
  // Exact comparison of doubles works here because whole numbers of this size, below 2^53, are
  // represented without rounding.
  EXPECT_EQ(m.timestamp, 1700000000000.0);
  ASSERT_NE(m.contentAs<KoxTextMessage>(), nullptr);
  EXPECT_EQ(m.contentAs<KoxTextMessage>()->content, "hi");
  // Asking for the wrong class gives null and does not throw, so contentAs can be used to probe.
  EXPECT_EQ(m.contentAs<KoxImageMessage>(), nullptr);
  EXPECT_EQ(m.robotAnswers(), nullptr);
  EXPECT_EQ(m.rawContent(), nullptr);
  m.updateSenderType(4);
  EXPECT_EQ(m.messageType, 4);
}

TEST(OvraMessageTest, UnsupportedAndRobotContentsAreNotContentObjects) {
  OvraMessage raw("u", "m", "unSupport", "s", "r", OvraMessageContent(platform::Json("x")), 1, 6,
                  0);
  ASSERT_NE(raw.rawContent(), nullptr);
  EXPECT_EQ(*raw.rawContent(), "x");
  // An envelope with raw Json has no content object, so code that expects one must check for null
  // first.
  EXPECT_EQ(raw.contentObject(), nullptr);
  OvraMessage robot("u", "m", "RobotRichMessage", "s", "r", OvraRobotAnswerList{}, 3, 0, 0);
  ASSERT_NE(robot.robotAnswers(), nullptr);
  // An empty answer list is still a list: the accessor returns a valid pointer, unlike the null it
  // gives for a text message.
  EXPECT_TRUE(robot.robotAnswers()->empty());
  OvraMessage none("u", "m", "text", "s", "r", nullptr, 3, 0, 0);
  EXPECT_EQ(none.contentObject(), nullptr);
}

}  // namespace
}  // namespace ovra
