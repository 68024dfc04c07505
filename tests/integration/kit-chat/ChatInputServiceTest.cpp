// What the input bar of the conversation screen puts on the wire, read back from the
// stand-in: CJK with a Unicode emoji, a typed emoji code, a picture from the emoji board (as its
// code) each arrive exactly as entered; an empty Return sends nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionBoardView.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/UIEmotionPageView.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/UIEmotionVerticalScrollView.h"
#include "tests/integration/kit-chat/ChatServiceFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

class ChatInputServiceTest : public test::ChatServiceFixture {
 protected:
  NoxChatBox* bar() { return chat->chatBoxVC()->chatBox(); }
  // The contents of the visitor's text messages the stand-in took in, in order.
  std::vector<std::string> receivedTexts() {
    const std::optional<Json> received = test::standInReceived(run);
    EXPECT_TRUE(received) << "the stand-in did not answer";
    std::vector<std::string> texts;
    if (!received) return texts;
    for (const Json& p : (*received)["payloads"]) {
      if (p.value("senderId", "") != me) continue;
      const Json& payload = p["payload"];
      if (payload.value("messageType", "") != "1" || !payload.contains("content")) continue;
      texts.push_back(payload["content"].is_string() ? payload["content"].get<std::string>()
                                                     : payload["content"].dump());
    }
    return texts;
  }
  void focus() {
    bar()->textView()->becomeFirstResponder();
    settle(100ms);
  }
  void typeOnly(const char* text) {
    focus();
    window->sendText(QString::fromUtf8(text));
  }
  void pressReturn() {
    window->sendKey(platform::KeyPress{Qt::Key_Return, 0, QStringLiteral("\n")});
  }
  // Opens the emoji board, taps its first picture and goes back to the keyboard.
  void pickFirstPicture() {
    tap(bar()->faceButton());
    settle(400ms);
    auto* page = chat->chatBoxVC()->chatBoxFaceView()->verticalScrollView()->pageView();
    ASSERT_FALSE(page->emotionHittingRects().empty());
    window->layoutIfNeeded();
    const QPointF p = page->mapToScene(page->emotionHittingRects()[0].center());
    window->dispatchTouch(1, platform::TouchPhase::Began, p);
    window->dispatchTouch(1, platform::TouchPhase::Ended, p);
    settle(200ms);
    tap(bar()->faceButton());
    settle(400ms);
  }

  std::string me;
};

TEST_F(ChatInputServiceTest, ReturnSendsExactlyWhatTheBarShowsAndNothingWhenEmpty) {
  const std::string visitor = "chat-input-" + std::to_string(::getpid());
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  me = KoxClient::sharedKoxClient().userId();
  ASSERT_FALSE(me.empty());
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeRobotCombination); })) << "no robot answer";
  settle();

  const auto catalogue = NoxFaceManager::customEmotion();
  ASSERT_TRUE(catalogue && !catalogue->empty());
  const std::string firstCode = (*catalogue)[0]->face_name;
  ASSERT_EQ(firstCode, "[微笑]");

  struct Case {
    const char* name;
    std::function<void()> enter;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"cjk-and-unicode-emoji", [&] { typeOnly("你好👍🏽世界"); }, "你好👍🏽世界"},
      {"typed-code", [&] { typeOnly("[微笑]"); }, "[微笑]"},
      {"board-picture", [&] { pickFirstPicture(); }, firstCode},
      {"text-picture-text",
       [&] {
         typeOnly("好的");
         pickFirstPicture();
         typeOnly("谢谢🙏");
       },
       "好的" + firstCode + "谢谢🙏"},
  };

  std::vector<std::string> expected = receivedTexts();
  ASSERT_TRUE(expected.empty()) << "a fresh visitor sent something already";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(c.enter());
    pressReturn();
    expected.push_back(c.expected);
    ASSERT_TRUE(waitFor([&] { return receivedTexts().size() >= expected.size(); }))
        << "the stand-in never got it";
    EXPECT_EQ(receivedTexts(), expected);
    EXPECT_TRUE(bar()->textView()->attributedText().string().isEmpty());
    settle(300ms);
  }
  shoot("input-sent");

  // An empty Return: nothing more on the wire, not even a blank.
  const std::size_t rowsBefore = rows();
  focus();
  pressReturn();
  settle(1500ms);
  EXPECT_EQ(receivedTexts(), expected);
  EXPECT_EQ(rows(), rowsBefore);
}

}  // namespace
}  // namespace ovra
