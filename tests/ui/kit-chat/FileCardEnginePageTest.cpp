// An HTML or SVG file card tapped on its row before 下载, shown by the real web engine: the
// chat screen fetches the file from a loopback server standing in for the service, and the
// page shows it as written; its scripts do not run and nothing it refers to is asked of any
// server. The screen's other requests are held unanswered.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/ViewController/BrakBaseWebViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/FileMessage.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Http.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/QtWebView.h"
#include "platform/ui/TableView.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/LoopbackHttpServer.h"
#include "tests/support/ui/ScriptedFiles.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/support/ui/WebEngineProcess.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

// Before the application object exists: the page uses the real engine.
[[maybe_unused]] const bool kEngineReady = test::prepareWebEngineProcess();

using namespace std::chrono_literals;
using platform::Json;

constexpr char kFilePath[] = "/api/app/message/file";

// File addresses go out for real (to the loopback server); every other request is held.
class FileRoutedHttp : public platform::HttpClient {
 public:
  explicit FileRoutedHttp(platform::HttpClient& real) : real_(real) {}
  test::HeldHttp held;
  platform::HttpRequestId send(platform::HttpRequest request,
                               platform::HttpCompletion completion) override {
    const platform::HttpRequestId id = ++last_;
    if (request.url.find(std::string(kFilePath) + "?") == std::string::npos) {
      held.send(std::move(request), std::move(completion));
    } else {
      real_ids_[id] = real_.send(std::move(request), std::move(completion));
    }
    return id;
  }
  void cancel(platform::HttpRequestId id) override {
    if (const auto it = real_ids_.find(id); it != real_ids_.end()) real_.cancel(it->second);
  }

 private:
  platform::HttpClient& real_;
  platform::HttpRequestId last_ = 0;
  std::map<platform::HttpRequestId, platform::HttpRequestId> real_ids_;
};

class FileCardEnginePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::WebView::setFactoryForTesting({});
    auto& save = test::prepareChatScreen(http);
    save.saveOnlineUrl(server.url("").toStdString());
    save.saveAccessId("access-1");
    chat = std::make_shared<OvraCustomerChatVC>();
    nav = test::pushChat(ui, chat);
    http.held.answer(test::kHistoryPath, Json::array());
    ui.drain();
  }
  void TearDown() override { test::closeChat(ui, nav, chat); }

  void receiveFile(const std::string& id, const std::string& fileName) {
    auto file = std::make_shared<FileMessage>();
    file->content = Json{{"fileKey", "k-" + id}, {"fileName", fileName}}.dump();
    auto m = std::make_shared<OvraMessage>("uuid-" + id, id, "FileMessage", "agent-7", "visitor-1",
                                           file, 3, 2, test::kRecordTime);
    platform::NotificationCenter::defaultCenter().post(kKoxMessageReceivedNotification, m);
    ui.drain();
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::LoopbackHttpServer server;
  FileRoutedHttp http{[]() -> platform::HttpClient& {
    platform::HttpClient::setShared(nullptr);
    return platform::HttpClient::shared();
  }()};
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
};

TEST_F(FileCardEnginePageTest, AnHtmlOrSvgCardTappedBeforeDownloadRunsNoScriptAndFetchesNothing) {
  const std::string at = server.url("").toStdString();
  const std::string html = test::scriptedHtml(at, "客服发的网页");
  const std::string svg = test::scriptedSvg(at, "客服发的图");
  struct Case {
    std::string fileName;
    const std::string& bytes;
    QByteArray type;
    QString title;
    QString screenshot;
  };
  const Case cases[] = {
      {"页面.html", html, "text/html; charset=utf-8", "客服发的网页", "file-card-html-engine"},
      {"图表.svg", svg, "image/svg+xml", "客服发的图", "file-card-svg-engine"}};
  int fetches = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    // The service's file address answers with the file, typed as a server would send it.
    server.page(kFilePath, QByteArray::fromStdString(c.bytes), 200, {}, c.type);
    receiveFile("f-" + std::to_string(fetches), c.fileName);
    chat->didSelectRowAtIndexPath(
        *chat->tableView(),
        platform::IndexPath::forRow(static_cast<int>(chat->dataSource().size()) - 1, 0));
    ui.drain();
    auto* web = dynamic_cast<BrakBaseWebViewController*>(nav->topViewController());
    ASSERT_NE(web, nullptr);
    auto* page = dynamic_cast<platform::QtWebView*>(web->webView());
    ASSERT_NE(page, nullptr);
    ++fetches;
    ASSERT_TRUE(test::runEngineUntil(
        [&] {
          return !page->loadFailure().isEmpty() ||
                 (server.count(kFilePath) == fetches && !page->isLoading() &&
                  page->estimatedProgress() >= 1.0 && page->httpStatusCode() == 200);
        },
        test::kEngineLoadTimeoutMs, ui));
    EXPECT_TRUE(page->loadFailure().isEmpty()) << page->loadFailure().toStdString();
    EXPECT_EQ(server.count(kFilePath), fetches) << "the screen fetched the file once";
    EXPECT_EQ(page->title(), c.title) << "the file's script set the title";
    // Clear of what the file draws over its colour (its text, the frame, a picture not got).
    auto green = [&] {
      const QColor colour = QColor::fromRgba(page->grabContent(1).pixel(200, 250));
      return colour.green() > 150 && colour.red() < 150;
    };
    EXPECT_TRUE(test::runEngineUntilDrawn(green, test::kEngineLoadTimeoutMs, ui))
        << "the file's script recoloured it";
    test::expectScriptedFileFetchedNothing(server, ui);
    ui.advance(1s);
    ui.layout();
    EXPECT_TRUE(ui.saveScreenshot("chat", c.screenshot));
    nav->popViewController(false);
    ui.drain();
  }
}

}  // namespace
}  // namespace ovra
