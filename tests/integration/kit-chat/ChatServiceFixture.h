// The conversation screen against the stand-in and the real broker: a sandboxed kit, a
// window, the connect, the control API (files it serves, what the agent sends), typing into the
// input bar, rows in view and screenshots. Shared by the kit-chat integration tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageImageCell.h"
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
#include "platform/foundation/WorkerPool.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/Hud.h"
#include "platform/ui/LocalNotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "tests/support/client/StandInSettings.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::test {

class RecordingChat : public OvraCustomerChatVC {
 public:
  std::vector<std::int64_t> statuses;
  void chatStatusChanged(std::int64_t status) override { statuses.push_back(status); }
};

class ChatServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    run = test::readStandInRun();
    ASSERT_TRUE(run.is_object()) << "run.json missing";
    sandbox =
        std::filesystem::temp_directory_path() / ("kit-chat-it-" + std::to_string(::getpid()));
    std::filesystem::create_directories(sandbox);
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
    if (run.is_object()) control("script", platform::Json{{"closeStyle", "investigation"}});
    kit().resetForTesting();
    KoxClient::resetForTesting();
    platform::LocalNotificationCenter::shared().resetForTesting();
    platform::AppLifecycle::shared().resetForTesting();
    platform::UserDefaults::resetForTesting();
    std::error_code ec;
    std::filesystem::remove_all(sandbox, ec);
    // Work still running on the pool (a big picture's decode, started by a reply that landed
    // while the calls above waited) ends here, not during the next test or the process's
    // exit, which takes Qt's drawing state with it.
    EXPECT_TRUE(platform::WorkerPool::shared().waitIdle(std::chrono::seconds(120)));
  }
  static OvraClientKit& kit() { return OvraClientKit::sharedOvraKit(); }
  // The bound only catches a hang: a busy two-core machine under the sanitizers takes many
  // seconds for the stand-in's round trips, and every wait here ends on its state.
  bool waitFor(const std::function<bool()>& pred,
               platform::Duration timeout = std::chrono::seconds(60)) {
    return platform::RunLoop::runUntil(pred, timeout);
  }
  void settle(platform::Duration d = std::chrono::milliseconds(800)) {
    waitFor([] { return false; }, d);
  }
  bool control(const std::string& route, const platform::Json& body) {
    const platform::HttpResponse reply = test::postStandInControl(run, route, body);
    if (!reply.ok())
      ADD_FAILURE() << "control " << route << " " << reply.status << " " << reply.body;
    return reply.ok();
  }
  void connectAs(const std::string& visitor) {
    kit().initSDK(
        OvraInitOption(false, run["apiUrl"].get<std::string>(), run["onlineUrl"].get<std::string>(),
                       run["online"]["accessId"].get<std::string>(),
                       run["online"]["accessSecret"].get<std::string>(),
                       run["online"]["enterpriseId"].get<std::string>(), platform::Json::object()));
    bool connected = false;
    std::string error;
    kit().connect(
        OvraConnectOption(visitor, "访客", "", "13800000000", platform::Json::object()),
        [&] { connected = true; },
        [&](std::int64_t code, const std::string& text) {
          error = std::to_string(code) + " " + text;
        },
        {});
    ASSERT_TRUE(waitFor([&] { return connected || !error.empty(); })) << "no connect outcome";
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_TRUE(waitFor([&] { return kit().mqttConnected(); })) << "never connected";
  }
  // The conversation screen pushed over a plain root, as a host app shows it.
  void openChat() {
    chat = std::make_shared<RecordingChat>();
    nav = std::make_shared<platform::NavigationController>(
        std::make_shared<platform::ViewController>());
    window->setRootViewController(nav);
    nav->pushViewController(chat, false);
  }
  void shoot(const char* state) {
    window->layoutIfNeeded();
    // The pass on the clustered broker runs beside this one: its screens go to a folder of
    // their own, so no two processes write the same picture.
    const std::string backend = run["broker"].value("backend", "mosquitto");
    const QString dir =
        QStringLiteral(OVRA_SCREENS_DIR "/chat") +
        (backend == "mosquitto" ? QString() : "-" + QString::fromStdString(backend));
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
  // The row's place in the table; rows() when it is not there.
  int indexOf(const std::shared_ptr<KoxMessageFrame>& row) const {
    const auto& all = chat->dataSource();
    return static_cast<int>(std::find(all.begin(), all.end(), row) - all.begin());
  }
  // The row lies whole in the table's visible part, which ends at the input bar's top: what a
  // screenshot of the row shows.
  bool rowInView(const std::shared_ptr<KoxMessageFrame>& row) {
    window->layoutIfNeeded();
    const int at = indexOf(row);
    if (at >= static_cast<int>(rows())) return false;
    auto* table = chat->tableView();
    const QRectF rect = table->rectForRowAtIndexPath(platform::IndexPath::forRow(at, 0));
    const QRectF visible(table->contentOffset(), table->bounds().size());
    const double tableBottom = table->mapToScene(QPointF(0, table->bounds().height())).y();
    const double barTop = chat->chatBoxVC()->view()->mapToScene(QPointF()).y();
    return !rect.isEmpty() && rect.top() >= visible.top() - 0.5 &&
           rect.bottom() <= visible.bottom() + 0.5 && tableBottom <= barTop + 0.5;
  }
  // The picture a picture row's cell on screen draws: null when the row has no cell on screen
  // or its cell shows the placeholder (still coming, or failed).
  platform::Image pictureShown(const std::shared_ptr<KoxMessageFrame>& row) {
    window->layoutIfNeeded();
    auto* cell = dynamic_cast<NoxChatMessageImageCell*>(
        chat->tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(indexOf(row), 0)));
    if (!cell) return {};
    platform::Image shown =
        cell->imageBtn()->backgroundImageForState(platform::kControlStateNormal);
    if (shown.isNull() || NoxMediaManager::sharedManager().looksLikePlaceholder(shown)) return {};
    return shown;
  }
  bool showsPicture(const std::shared_ptr<KoxMessageFrame>& row) {
    return !pictureShown(row).isNull();
  }
  // Stores bytes as a file of type the stand-in's media routes serve under key, at
  // bytesPerSecond when above 0. A large file takes its time to go up.
  bool putFile(const std::string& key, const std::string& bytes, const std::string& type,
               std::size_t bytesPerSecond = 0) {
    platform::HttpRequest r = test::standInControlRequest(run, "file", platform::Json::object());
    r.query = {{"fileKey", key}, {"contentType", type}};
    if (bytesPerSecond > 0) r.query.emplace_back("bytesPerSecond", std::to_string(bytesPerSecond));
    r.bodyKind = platform::HttpBodyKind::Raw;
    r.json.clear();
    r.raw = bytes;
    r.rawContentType = type;
    r.timeout = std::chrono::seconds(120);
    std::optional<platform::HttpResponse> reply;
    platform::HttpClient::shared().send(r, [&](const platform::HttpResponse& got) { reply = got; });
    return waitFor([&] { return reply.has_value(); }, std::chrono::seconds(180)) && reply->ok();
  }
  // The agent sends the visitor a message through the stand-in; a media message names the
  // stored file it shows (key) and the file's name.
  bool agentSends(int messageType, const std::string& content, const std::string& key = "",
                  const std::string& name = "") {
    platform::Json payload = {
        {"type", "event"},       {"event", "chatMessage"}, {"messageType", messageType},
        {"content", content},    {"senderType", "1"},      {"sender", "agent-7"},
        {"sendName", "客服小欧"}};
    if (!key.empty()) {
      payload["fileKey"] = key;
      payload["fileName"] = name;
    }
    return control(
        "push", platform::Json{{"visitorId", OnlineDataSave::shareOnlineDataSave().getVisitorId()},
                               {"payload", payload}});
  }
  // The agent sends the stored file key as a picture.
  bool pushPicture(const std::string& key) { return agentSends(2, "", key, key + ".jpg"); }

  platform::Json run;
  std::filesystem::path sandbox;
  platform::AsioMainQueue queue;
  platform::ScopedMainQueue use{queue};
  std::unique_ptr<platform::Window> window;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<RecordingChat> chat;
};

}  // namespace ovra::test
