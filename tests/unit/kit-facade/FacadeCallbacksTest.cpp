// Connection callbacks, incoming messages, previews and counts, the unread reset and the
// host's weak delegates.
#include <functional>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/TextMessage.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Hud.h"
#include "tests/unit/kit-facade/FacadeTestSupport.h"

namespace ovra::test {
namespace {

using platform::Json;

TEST_F(FacadeTest, ConnectionCallbacksSetTheFlagThenPostThenCallTheHostLast) {
  auto host = std::make_shared<HostRecorder>(log);
  kit().setOvraKitConnectionChangeDelegate(host);
  struct Case {
    std::function<void(OvraClientKit&)> call;
    std::vector<std::string> expected;
  };
  const std::string status = std::string(kKoxUpdateConnectStatusNotification);
  const std::vector<Case> cases = {
      {[](OvraClientKit& k) { k.onConnected(); },
       {"note:" + status + " {\"connectStatus\":true} [on]", "host:onConnected [on]"}},
      {[](OvraClientKit& k) { k.onDataSyncing(); }, {"host:onDataSyncing [on]"}},
      {[](OvraClientKit& k) { k.onDataSynced(); }, {"host:onDataSynced [on]"}},
      {[](OvraClientKit& k) { k.onConnecting(); },
       {"note:" + status + " {\"connectStatus\":false} [off]", "host:onConnecting [off]"}},
      {[](OvraClientKit& k) { k.onDataSynced(); }, {"host:onDataSynced [off]"}},
      {[](OvraClientKit& k) { k.onReConnected(); },
       {"note:" + status + " {\"connectStatus\":true} [on]", "host:onReConnected [on]"}},
      {[](OvraClientKit& k) { k.onReConnecting(3, 8); },
       {"note:" + status + " {\"connectStatus\":false} [off]", "host:onReConnecting 3 8 [off]"}},
      {[](OvraClientKit& k) { k.onConnected(); },
       {"note:" + status + " {\"connectStatus\":true} [on]", "host:onConnected [on]"}},
      {[](OvraClientKit& k) { k.onDisConnected(); },
       {"note:" + status + " {\"connectStatus\":false} [off]", "host:onDisConnected [off]"}},
      {[](OvraClientKit& k) { k.onKickOut(); },
       {"note:" + status + " {\"connectStatus\":false,\"kickOut\":true} [off]",
        "host:onKickOut [off]"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    log.clear();
    cases[i].call(kit());
    EXPECT_EQ(log, cases[i].expected) << "case " << i;
  }
}

TEST_F(FacadeTest, StatusLinesAreWrittenWithEverySwitchOff) {
  platform::Log::setEnabled(kitUtils::kConsolePrefix, false);
  kitUtils::setLogEnable(false);
  platform::LogCapture capture(false);  // nothing switched on: only lines that always show
  kit().onConnecting();
  kit().onConnected();
  kit().onDataSyncing();
  kit().onDataSynced();
  kit().onReConnecting(2, 4);
  kit().onReConnected();
  kit().onDisConnected();
  kit().onKickOut();
  kit().onReceivedWithMessageType(message("t", "ep", 3, "TextMessage"), 1);
  std::vector<std::string> lines;
  for (const platform::LogRecord& r : capture.records()) {
    if (r.prefix == kitUtils::kConsolePrefix) lines.push_back(r.message);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "链接状态 ----- 正在连接", "链接状态 ----- 已连接", "链接状态 ----- 同步中",
                       "链接状态 ----- 同步完成", "链接状态 ----- 正在重连 2, interval:4",
                       "链接状态 ----- 已重连", "链接状态 ----- 已断开连接", "链接状态 被踢下线",
                       "进行消息处理messageType： 1", "testMessage：1"}));
  // Debug lines stay behind their switch.
  EXPECT_FALSE(capture.contains("KoxKitDebug"));
}

TEST_F(FacadeTest, UnsetOrGoneHostDelegatesAreSkipped) {
  kit().onConnected();
  kit().onKickOut();
  kit().onReceived(message("m1", "endpoint", 3), 0);
  kit().onChanged(4);
  {
    auto host = std::make_shared<HostRecorder>(log);
    kit().setOvraKitConnectionChangeDelegate(host);
    kit().setKoxKitMessageRecvDelegate(host);
    kit().setKoxTotalUnreadCountChangedDelegate(host);
    kit().onChanged(5);
  }
  kit().onConnected();
  kit().onChanged(6);
  kit().onReceived(message("m2", "endpoint", 3), 0);
  std::vector<std::string> hostCalls;
  for (const std::string& line : log) {
    if (line.rfind("host:", 0) == 0) hostCalls.push_back(line);
  }
  EXPECT_EQ(hostCalls, std::vector<std::string>{"host:changed 5 [off]"});
}

TEST_F(FacadeTest, OnlyMessagesWithAReceiverAndAKnownOriginReachAnyone) {
  auto host = std::make_shared<HostRecorder>(log);
  kit().setKoxKitMessageRecvDelegate(host);
  struct Case {
    std::string receiver;
    std::int64_t from;
    bool accepted;
  };
  // The receiver's length is counted in characters: one CJK character is three bytes.
  const std::vector<Case> cases = {{"", 3, false},       {"e", 3, false},  {"中", 3, false},
                                   {"中文", 3, true},    {"ep", 0, false}, {"ep", 4, false},
                                   {"ep", 1, true},      {"ep", 2, true},  {"ep", 3, true},
                                   {"endpoint", 3, true}};
  for (const Case& c : cases) {
    log.clear();
    lookups.clear();
    kit().onReceived(message("m", c.receiver, c.from), 0);
    ui.drain();
    if (c.accepted) {
      EXPECT_EQ(log, (std::vector<std::string>{
                         "note:" + std::string(kKoxMessageReceivedNotification) + " m [off]",
                         "host:receive m 0 [off]"}))
          << c.receiver << " " << c.from;
      EXPECT_EQ(lookups, std::vector<std::string>{"sender-1"});
    } else {
      EXPECT_TRUE(log.empty()) << c.receiver << " " << c.from;
      EXPECT_TRUE(lookups.empty());
    }
  }
  log.clear();
  kit().onReceived(nullptr, 0);  // a delivery without an envelope
  kit().onMessageRecalled(nullptr);
  ui.drain();
  EXPECT_TRUE(log.empty());
}

TEST_F(FacadeTest, RecallNeedsAReceiverButNoOriginAndNeverBanners) {
  auto host = std::make_shared<HostRecorder>(log);
  kit().setKoxKitMessageRecvDelegate(host);
  kit().onMessageRecalled(message("r1", "x", 3));
  EXPECT_TRUE(log.empty());
  kit().onMessageRecalled(message("r2", "endpoint", 7));
  ui.drain();
  EXPECT_EQ(log, (std::vector<std::string>{
                     "note:" + std::string(kKoxMessageRecalledNotification) + " r2 [off]",
                     "host:recalled r2 [off]"}));
  EXPECT_TRUE(lookups.empty());
}

TEST_F(FacadeTest, TypedReceivesCountPreviewAndResetKeepsTheLastMessage) {
  auto textOf = [](std::string text) {
    auto content = std::make_shared<TextMessage>();
    content->textContent = std::move(text);
    return OvraMessageContent(std::shared_ptr<KoxMessageContent>(content));
  };
  const std::string last = std::string(KOvraClientLibLastMessageReceivedNotification);
  kit().onReceivedWithMessageType(message("a", "ep", 3, "TextMessage"), 6);
  EXPECT_TRUE(log.empty());  // nothing counted yet: no post
  kit().onReceivedWithMessageType(message("b", "ep", 3, "ImageMessage"), 2);
  kit().onReceivedWithMessageType(message("c", "ep", 3, "EventMessage"), 6);
  kit().onReceivedWithMessageType(message("d", "ep", 3, "TextMessage", textOf("你好")), 1);
  kit().onReceivedWithMessageType(message("e", "ep", 3, "TextMessage"), 1);  // no text
  EXPECT_EQ(log, (std::vector<std::string>{
                     "note:" + last + " {\"lastMessage\":\"【图片】\",\"unReadCount\":1} [off]",
                     "note:" + last + " {\"lastMessage\":\"\",\"unReadCount\":1} [off]",
                     "note:" + last + " {\"lastMessage\":\"你好\",\"unReadCount\":2} [off]",
                     "note:" + last + " {\"lastMessage\":\"\",\"unReadCount\":3} [off]"}));
  ASSERT_TRUE(kit().lastMessage());
  EXPECT_EQ(kit().lastMessage()->msg_id, "e");
  EXPECT_EQ(kit().lastMessage()->messageType, 1);

  struct Preview {
    std::int32_t code;
    std::string text;
  };
  for (const Preview& p : std::vector<Preview>{{3, "【文件】"},
                                               {4, "【视频】"},
                                               {5, "【机器人富文本】"},
                                               {7, "【语音】"},
                                               {10, "【卡片】"},
                                               {8, ""},
                                               {0, ""}}) {
    EXPECT_EQ(kit().lastMessageString(message("p", "ep", 3), p.code), p.text) << p.code;
  }
  EXPECT_EQ(kit().unReadCount, 8);

  log.clear();
  // The chat screen going away resets the count.
  auto chat = std::make_shared<OvraCustomerChatVC>();
  ui.setRootViewController(chat);
  ui.setRootViewController(std::make_shared<platform::ViewController>());
  EXPECT_EQ(log, std::vector<std::string>{"note:" + last +
                                          " {\"lastMessage\":\"\",\"unReadCount\":0} [off]"});
  EXPECT_EQ(kit().unReadCount, 0);
  ASSERT_TRUE(kit().lastMessage());
  EXPECT_EQ(kit().lastMessage()->msg_id, "p");
}

TEST_F(FacadeTest, KickOutShowsTheHudEvenWithBannersOff) {
  kit().disableMessageNotificaiton = true;
  platform::AppLifecycle::shared().didEnterBackground();
  kit().onKickOut();
  ui.drain();
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 1);
  EXPECT_TRUE(pending().empty());
}

}  // namespace
}  // namespace ovra::test
