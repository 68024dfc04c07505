// The conversation screen end to end: pushed while connected it opens the session and
// announces the visitor; the scripted robot answers; a typed text spins while the acks are
// held and turns sent on release; "转人工" queues and bridges an agent; the close event shows
// the banner and the banner re-opens; after disconnect a send fails with the retry button.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnlineOption/OvraConnectOption.h"
#include "OvraClientLib/OnLine/OnlineOption/OvraInitOption.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Hud.h"
#include "platform/ui/LocalNotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "tests/support/client/StandInSettings.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;
namespace fs = std::filesystem;

class RecordingChat : public OvraCustomerChatVC {
 public:
  std::vector<std::int64_t> statuses;
  void chatStatusChanged(std::int64_t status) override { statuses.push_back(status); }
};

class ChatConversationServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run = test::readStandInRun();
    ASSERT_TRUE(run.is_object()) << "run.json missing";
    sandbox = fs::temp_directory_path() / ("kit-chat-it-" + std::to_string(::getpid()));
    fs::create_directories(sandbox);
    ::setenv("OVRA_SANDBOX_ROOT", sandbox.c_str(), 1);
    platform::UserDefaults::resetForTesting(sandbox / "defaults.json");
    platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
    test::useStandInSettings(run);
    KoxClient::resetForTesting();
    platform::AppLifecycle::shared().resetForTesting();
    platform::LocalNotificationCenter::shared().resetForTesting();
    test::UiTestDriver::ensureApplication();
    window = std::make_unique<platform::Window>(platform::ScreenProfile::main().bounds());
    window->makeKeyAndVisible();
    kit().resetForTesting();
    // Debug lines on, so the log audit sees everything this run writes.
    kitUtils::setLogEnable(true);
  }
  void TearDown() override {
    kitUtils::setLogEnable(false);
    if (nav) nav->setViewControllers({}, false);
    nav.reset();
    chat.reset();
    window.reset();
    if (run.is_object()) control("script", Json{{"closeStyle", "investigation"}});
    kit().resetForTesting();
    KoxClient::resetForTesting();
    platform::LocalNotificationCenter::shared().resetForTesting();
    platform::AppLifecycle::shared().resetForTesting();
    platform::UserDefaults::resetForTesting();
    std::error_code ec;
    fs::remove_all(sandbox, ec);
  }
  static OvraClientKit& kit() { return OvraClientKit::sharedOvraKit(); }
  bool waitFor(const std::function<bool()>& pred, platform::Duration timeout = 15s) {
    return platform::RunLoop::runUntil(pred, timeout);
  }
  void settle(platform::Duration d = 800ms) {
    waitFor([] { return false; }, d);
  }
  bool control(const std::string& route, const Json& body) {
    const platform::HttpResponse reply = test::postStandInControl(run, route, body);
    if (!reply.ok())
      ADD_FAILURE() << "control " << route << " " << reply.status << " " << reply.body;
    return reply.ok();
  }
  void connectAs(const std::string& visitor) {
    kit().initSDK(OvraInitOption(false, run["apiUrl"].get<std::string>(),
                                 run["onlineUrl"].get<std::string>(),
                                 run["online"]["accessId"].get<std::string>(),
                                 run["online"]["accessSecret"].get<std::string>(),
                                 run["online"]["enterpriseId"].get<std::string>(), Json::object()));
    bool connected = false;
    std::string error;
    kit().connect(
        OvraConnectOption(visitor, "访客", "", "13800000000", Json::object()),
        [&] { connected = true; },
        [&](std::int64_t code, const std::string& text) {
          error = std::to_string(code) + " " + text;
        },
        {});
    ASSERT_TRUE(waitFor([&] { return connected || !error.empty(); })) << "no connect outcome";
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_TRUE(waitFor([&] { return kit().mqttConnected(); })) << "never connected";
  }
  void shoot(const char* state) {
    window->layoutIfNeeded();
    const QString dir = QStringLiteral(OVRA_SCREENS_DIR "/chat");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QImage image = window->rootView().renderToImage(platform::ScreenProfile::main().scale());
    EXPECT_EQ(image.size(), QSize(750, 1624));
    EXPECT_TRUE(image.save(dir + "/" + state + ".png", "PNG")) << state;
  }
  void tap(platform::View* view) {
    window->layoutIfNeeded();
    const QPointF p = view->mapToScene(view->bounds().center());
    window->dispatchTouch(1, platform::TouchPhase::Began, p);
    window->dispatchTouch(1, platform::TouchPhase::Ended, p);
  }
  void type(const QString& text) {
    chat->chatBoxVC()->textView()->becomeFirstResponder();
    window->sendText(text);
    window->sendKey(platform::KeyPress{Qt::Key_Return, 0, QStringLiteral("\n")});
  }
  bool hasRow(std::string_view kind, const std::string& text = "") const {
    return std::any_of(chat->dataSource().begin(), chat->dataSource().end(), [&](const auto& r) {
      const auto& m = *r->model()->message;
      return m.type == kind && (text.empty() || m.contentText() == text);
    });
  }
  std::shared_ptr<KoxMessageFrame> lastVisitorRow() const {
    for (auto it = chat->dataSource().rbegin(); it != chat->dataSource().rend(); ++it) {
      if ((*it)->model()->isSender && (*it)->model()->message->type == TypeText) return *it;
    }
    return nullptr;
  }
  std::size_t rows() const { return chat->dataSource().size(); }

  Json run;
  fs::path sandbox;
  platform::AsioMainQueue queue;
  platform::ScopedMainQueue use{queue};
  std::unique_ptr<platform::Window> window;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<RecordingChat> chat;
};

TEST_F(ChatConversationServiceTest, RobotQueueAgentCloseReopenAndAFailedSend) {
  const std::string visitor = "chat-visitor-" + std::to_string(::getpid());
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  ASSERT_TRUE(control("script", Json{{"closeStyle", "event"}, {"queueMs", 600}}));

  chat = std::make_shared<RecordingChat>();
  nav = std::make_shared<platform::NavigationController>(
      std::make_shared<platform::ViewController>());
  window->setRootViewController(nav);
  nav->pushViewController(chat, false);
  shoot("opened");
  ASSERT_FALSE(chat->statuses.empty());
  EXPECT_EQ(chat->statuses.front(), 0);

  // Session open and the robot's bridge and answer.
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeRobotCombination); })) << "no robot answer";
  EXPECT_EQ(chat->statuses, (std::vector<std::int64_t>{0, 1}));
  EXPECT_EQ(chat->title(), QStringLiteral("智能助手小欧"));
  settle();
  shoot("robot");

  // A text spins while its ack is held, turns sent on release, and the robot answers it.
  const auto robotRows = [&] {
    return std::count_if(chat->dataSource().begin(), chat->dataSource().end(), [](const auto& r) {
      return r->model()->message->type == TypeRobotCombination;
    });
  };
  const auto answered = robotRows();
  ASSERT_TRUE(control("delay-acks", Json{{"hold", true}, {"count", 1}}));
  type(QStringLiteral("你好"));
  auto mine = lastVisitorRow();
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->model()->message->contentText(), "你好");
  EXPECT_EQ(mine->model()->message->deliveryState, DeliveryState::Sending);
  settle();
  shoot("text-sending");
  ASSERT_TRUE(control("release-acks", Json::object()));
  ASSERT_TRUE(
      waitFor([&] { return mine->model()->message->deliveryState == DeliveryState::Sent; }));
  ASSERT_TRUE(waitFor([&] { return robotRows() > answered; })) << "the robot did not answer";
  settle();
  shoot("text-sent");

  // A blank text: the HUD and nothing else.
  const std::size_t before = rows();
  type(QStringLiteral("   "));
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(platform::Hud::visibleCount(&window->rootView()), 1);
  shoot("blank-hud");
  settle(2500ms);

  // Queue, then the agent with the custom title and the welcome rows.
  type(QStringLiteral("转人工"));
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeEventQueue); })) << "no queue row";
  settle(200ms);
  shoot("queued");
  ASSERT_TRUE(waitFor([&] { return chat->statuses.back() == 2; })) << "no agent";
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeText, "您好，请问有什么可以帮您？"); }));
  EXPECT_TRUE(hasRow(HuvRichText));
  EXPECT_EQ(chat->title(), QString());  // the saved custom title: the host set none
  settle(1500ms);
  shoot("agent");

  // The visitor ends the chat: a closing event, the banner, the input hidden, the table cut.
  chat->closeChatActon();
  EXPECT_FALSE(chat->isOpenSession());
  ASSERT_TRUE(waitFor([&] { return !chat->chatCloseView()->isHidden(); })) << "no close event";
  EXPECT_TRUE(chat->chatBoxVC()->view()->isHidden());
  EXPECT_EQ(chat->tableView()->frame().height(), chat->chatCloseView()->frame().y());
  EXPECT_TRUE(hasRow(TypeSystem));
  settle(1200ms);
  shoot("closed");
  const std::size_t closedRows = rows();
  type(QStringLiteral("关闭后不发送"));
  EXPECT_EQ(rows(), closedRows);

  // The banner's button opens the session again.
  platform::Button* reopen = nullptr;
  for (platform::View* v : chat->chatCloseView()->subviews()) {
    if (auto* b = dynamic_cast<platform::Button*>(v)) reopen = b;
  }
  ASSERT_TRUE(reopen);
  tap(reopen);
  ASSERT_TRUE(waitFor([&] { return chat->chatCloseView()->isHidden(); })) << "not re-opened";
  EXPECT_FALSE(chat->chatBoxVC()->view()->isHidden());
  settle();
  shoot("reopened");

  // After disconnect a send fails and shows the retry button.
  bool down = false;
  kit().disconnect(
      std::nullopt, [&] { down = true; }, [&](std::int64_t, const std::string&) { down = true; });
  ASSERT_TRUE(waitFor([&] { return down; }));
  type(QStringLiteral("断开以后"));
  auto failed = lastVisitorRow();
  ASSERT_TRUE(failed);
  ASSERT_TRUE(
      waitFor([&] { return failed->model()->message->deliveryState == DeliveryState::Failed; }));
  settle();
  shoot("text-failed");
}

}  // namespace
}  // namespace ovra
