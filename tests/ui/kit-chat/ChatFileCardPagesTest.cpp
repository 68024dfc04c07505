// Every way a file from a card reaches the web page screen, with a recording web view and the
// screen's requests held: a live file card tapped before and after 下载, a card from the
// history, a robot answer's file, a robot media row, the visitor's own sent file and a host's
// report card; and the file picker's preview, which shows a picked file without the engine.
// Each card's file is shown as a file (no scripts, nothing it refers to fetched, no shared
// website data), from bytes the screen fetched itself or from where it is stored, never as a
// page the engine loads from the address; a file that did not come shows the failure state.
#include <gtest/gtest.h>

#include <QUrl>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileDocumentPreview.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomFileCell.h"
#include "OvraClientKit/Chat/ViewController/BrakBaseWebViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/FileMessage.h"
#include "OvraClientLib/Src/Message/KoxCustomizeMessage.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/net/Http.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RecordingWebView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;
using CardPageLoad = platform::RecordingWebView::Load;

// A card's HTML page: its script would recolour it and call out, its parts come from outside.
const std::string kCardPageHtml =
    "<html><head><title>网页</title><link rel='stylesheet' href='https://out.example.com/s.css'>"
    "</head><body style='background:#34c759'><img src='https://out.example.com/p.png'><script>"
    "document.body.style.background='#ff3b30';fetch('https://out.example.com/ran');</script>"
    "</body></html>";
const std::string kCardPageSvg =
    "<svg xmlns='http://www.w3.org/2000/svg'><rect id='r' width='9' height='9' fill='#34c759'/>"
    "<script>document.getElementById('r').setAttribute('fill','#ff3b30');</script></svg>";
const std::string kCardPageText = "第一行\n<script>alert(1)</script>";

// Records which requests the screen let go of.
class CardPageHttp : public test::HeldHttp {
 public:
  std::vector<platform::HttpRequestId> cancelled;
  void cancel(platform::HttpRequestId id) override { cancelled.push_back(id); }
  // Answers call i with bytes of the given type.
  void serve(std::size_t i, const std::string& bytes, const std::string& type) {
    platform::HttpResponse r;
    r.status = 200;
    r.body = bytes;
    if (!type.empty()) r.headers = {{"Content-Type", type}};
    calls.at(i).completion(r);
  }
};

class ChatFileCardPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::WebView::setFactoryForTesting(platform::RecordingWebView::factory(&pages));
    test::prepareChatScreen(http).saveAccessId("access-1");
    chat = std::make_shared<OvraCustomerChatVC>();
    nav = test::pushChat(ui, chat);
    // The history holds one file card, which names only its file.
    http.answer(test::kHistoryPath, Json::array({Json{{"uniqueId", "u-history"},
                                                      {"messageType", "3"},
                                                      {"senderType", "1"},
                                                      {"createTime", "1765700000000"},
                                                      {"sender", "agent-7"},
                                                      {"visitorId", "visitor-1"},
                                                      {"fileKey", "k-history"},
                                                      {"fileName", "图表.svg"}}}));
    ui.drain();
    ui.layout();
  }
  void TearDown() override {
    platform::WebView::setFactoryForTesting({});
    test::closeChat(ui, nav, chat);
  }

  // A message from the agent (received) or the host's own send (shown as it goes).
  template <class C>
  void post(std::string_view notification, const std::string& uuid, const std::string& id,
            const std::string& type, std::shared_ptr<C> content) {
    const bool host = notification == kKoxMessageUpdateChatUINotification;
    auto m = std::make_shared<OvraMessage>(uuid, id, type, host ? "visitor-1" : "agent-7",
                                           host ? "endpoint-1" : "visitor-1", std::move(content), 3,
                                           2, test::kRecordTime);
    platform::NotificationCenter::defaultCenter().post(notification, m);
    ui.drain();
  }
  void receiveFile(const std::string& id, const std::string& fileName) {
    auto file = std::make_shared<FileMessage>();
    file->content = Json{{"fileKey", "k-" + id}, {"fileName", fileName}}.dump();
    file->fileUrlPath = "https://cs.example.com/files/" + id;  // what 下载 fetches
    post(kKoxMessageReceivedNotification, "uuid-" + id, id, "FileMessage", file);
  }
  int rowOf(const std::string& messageId) const {
    const auto& rows = chat->dataSource();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i]->model()->message->messageId == messageId) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no row " << messageId;
    return -1;
  }
  void tapRow(const std::string& messageId) {
    chat->didSelectRowAtIndexPath(*chat->tableView(),
                                  platform::IndexPath::forRow(rowOf(messageId), 0));
    ui.advance(1s);
  }
  BrakBaseWebViewController* webScreen() const {
    return dynamic_cast<BrakBaseWebViewController*>(nav->topViewController());
  }
  void closeWebScreen() {
    if (webScreen()) nav->popViewController(false);
    ui.advance(1s);
    pages.clear();
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  CardPageHttp http;
  std::vector<platform::RecordingWebView*> pages;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
};

TEST_F(ChatFileCardPagesTest, EveryWayAFileOpensShowsItWithoutScriptsOrWhatItRefersTo) {
  const auto picked = sandbox.path() / "我的页面.html";
  ASSERT_TRUE(platform::writeFileAtomically(picked, kCardPageHtml).ok());
  const auto stored = NoxChatMessageCustomFileCell::localFilePath("已下载.html");
  ASSERT_TRUE(stored);

  struct Case {
    const char* name;
    std::function<void()> open;
    std::string address;  // part of the address fetched; empty when the file is stored
    std::string bytes, replyType;
    CardPageLoad::Kind kind;
    QString mimeType;
    std::string filePath = {};  // for a stored file
  };
  const std::vector<Case> cases = {
      {"a live card before 下载",
       [&] {
         receiveFile("f-live", "页面.html");
         tapRow("f-live");
       },
       "/api/app/message/file?fileKey=k-f-live&fileName=%E9%A1%B5%E9%9D%A2.html&", kCardPageHtml,
       "text/html", CardPageLoad::Kind::Data, "text/html"},
      {"a live card after 下载",
       [&] {
         receiveFile("f-kept", "已下载.html");
         ui.layout();
         auto* cell =
             dynamic_cast<NoxChatMessageCustomFileCell*>(chat->tableView()->cellForRowAtIndexPath(
                 platform::IndexPath::forRow(rowOf("f-kept"), 0)));
         ASSERT_NE(cell, nullptr);
         cell->downLoadAction();
         ASSERT_NE(http.calls.back().request.url.find("/files/f-kept"), std::string::npos);
         http.reply(http.calls.size() - 1, 200, kCardPageHtml);
         ui.drain();
         ASSERT_TRUE(platform::isRegularFile(*stored));
         tapRow("f-kept");
       },
       "", "", "", CardPageLoad::Kind::File, "text/html", stored->string()},
      {"a card from the history", [&] { tapRow("u-history"); },
       "/api/app/message/file?fileKey=k-history&", kCardPageSvg, "application/octet-stream",
       CardPageLoad::Kind::Data, "image/svg+xml"},
      {"a robot answer's file",
       [&] {
         chat->tableView()->routerEvent(
             std::string(HuvRouterEventCombinationFileTapEventName),
             {{std::string(kUrlPathKey),
               std::string(
                   "https://cs.example.com/bot_media?fileKey=b-1&fileName=%E8%AF%B4%E6%98%8E"
                   ".txt&provider=p&isDownload=false")}});
         ui.advance(1s);
       },
       "/bot_media?fileKey=b-1&", kCardPageText, "text/html", CardPageLoad::Kind::Html, ""},
      {"a robot media row, its kind from the reply",
       [&] {
         auto a = test::rowArgs(TypeCustom, std::string("{}"), false);
         a.msgId = "bot-media";
         a.urlPath = "https://cs.example.com/bot_media/guide";
         chat->addObject(test::row(a), false, false);
         tapRow("bot-media");
       },
       "/bot_media/guide", kCardPageSvg, "image/svg+xml; charset=utf-8", CardPageLoad::Kind::Data,
       "image/svg+xml"},
      {"the visitor's own sent file",
       [&] {
         chat->documentPickerDidPickDocumentsAtURLs(
             {QUrl::fromLocalFile(QString::fromStdString(picked.string()))
                  .toString()
                  .toStdString()});
         ui.drain();
         chat->didSelectRowAtIndexPath(
             *chat->tableView(),
             platform::IndexPath::forRow(static_cast<int>(chat->dataSource().size()) - 1, 0));
         ui.advance(1s);
       },
       "", "", "", CardPageLoad::Kind::File, "text/html", picked.string()},
      {"a host's report card, its UUID not UTF-8",
       [&] {
         post(kKoxMessageUpdateChatUINotification, "uuid-\xC4\xE3", "m-report", "customize",
              KoxCustomizeMessage::initMessageWithBody("kox-dravoReportFile",
                                                       Json{{"fileName", "报告.html"}}, ""));
         tapRow("m-report");
       },
       // The key as the rest of the kit carries such text: replaced where invalid. Its address
       // names no file, so the reply's type says what it is.
       "/api/app/message/file?fileKey=uuid-%EF%BF%BD%EF%BF%BD&", kCardPageHtml,
       "text/html; charset=utf-8", CardPageLoad::Kind::Data, "text/html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t callsBefore = http.calls.size();
    ASSERT_NO_THROW(c.open());
    ASSERT_TRUE(ui.settle());
    ASSERT_NE(webScreen(), nullptr);
    ASSERT_EQ(pages.size(), 1u);
    platform::RecordingWebView& page = *pages[0];
    EXPECT_FALSE(page.options().javaScriptEnabled);
    EXPECT_TRUE(page.options().localContentOnly);
    EXPECT_FALSE(page.options().sharesWebsiteData);
    if (!c.address.empty()) {
      EXPECT_TRUE(page.loads.empty()) << "shown before the file came";
      ASSERT_GT(http.calls.size(), callsBefore);
      const std::size_t fetch = http.calls.size() - 1;
      EXPECT_NE(http.calls[fetch].request.url.find(c.address), std::string::npos)
          << http.calls[fetch].request.url;
      http.serve(fetch, c.bytes, c.replyType);
      ASSERT_TRUE(ui.settle());  // a text is made into a page off the main queue
    }
    ASSERT_EQ(page.loads.size(), 1u);
    const CardPageLoad& load = page.loads[0];
    EXPECT_EQ(load.kind, c.kind);
    switch (c.kind) {
      case CardPageLoad::Kind::Data:
        EXPECT_EQ(load.data.toStdString(), c.bytes);
        EXPECT_EQ(load.mimeType, c.mimeType);
        EXPECT_TRUE(load.baseUrl.isEmpty()) << "nothing resolves against the service's address";
        break;
      case CardPageLoad::Kind::Html:
        EXPECT_TRUE(load.html.contains(QStringLiteral("&lt;script&gt;")))
            << load.html.toStdString();
        EXPECT_FALSE(load.html.contains(QStringLiteral("<script>")));
        break;
      case CardPageLoad::Kind::File:
        EXPECT_EQ(load.filePath.toStdString(), c.filePath);
        EXPECT_EQ(load.mimeType, c.mimeType);
        break;
      case CardPageLoad::Kind::Request:
        ADD_FAILURE() << "the engine was sent to the file's address";
        break;
    }
    closeWebScreen();
  }
}

// A file that did not come is no page: the screen says it cannot be shown. One still on its
// way when the screen closes is let go of, and its late reply shows nothing.
TEST_F(ChatFileCardPagesTest, AFileThatDidNotComeShowsTheFailureStateAndAClosedScreenLetsItGo) {
  receiveFile("f-1", "页面.html");
  struct Case {
    const char* name;
    long status;
    std::string error;
  };
  const Case cases[] = {{"an error reply", 404, ""},
                        {"no answer", 0, "connection refused"},
                        {"past the media limit", 200, "the body is larger than allowed"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tapRow("f-1");
    ASSERT_EQ(pages.size(), 1u);
    platform::HttpResponse r;
    r.status = c.status;
    r.error = c.error;
    r.body = kCardPageHtml;  // an error page's body is not shown either
    http.calls.back().completion(r);
    ui.drain();
    EXPECT_TRUE(pages[0]->loads.empty());
    EXPECT_FALSE(pages[0]->loadFailure().isEmpty());
    closeWebScreen();
  }

  tapRow("f-1");
  ASSERT_EQ(pages.size(), 1u);
  const std::size_t fetch = http.calls.size() - 1;
  closeWebScreen();
  ASSERT_EQ(http.cancelled.size(), 1u);
  EXPECT_EQ(http.cancelled[0], fetch + 1);
  platform::HttpResponse late;
  late.cancelled = true;
  http.calls[fetch].completion(late);
  ui.drain();
  EXPECT_EQ(nav->topViewController(), chat.get());
}

// The file picker's preview shows a picked page itself, never through the web engine: its
// source is text, and nothing of it runs; an SVG says it cannot be previewed.
TEST(ChatFilePickerPreview, APickedPageOrSvgIsShownWithoutTheWebEngine) {
  std::vector<platform::RecordingWebView*> made;
  platform::WebView::setFactoryForTesting(platform::RecordingWebView::factory(&made));
  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  auto root = std::make_shared<platform::ViewController>();
  ui.setRootViewController(root);
  ui.drain();
  struct Case {
    const char* name;
    const std::string& bytes;
    WynCacheFileDocumentPreview::Content content;
  };
  const Case cases[] = {{"page.html", kCardPageHtml, WynCacheFileDocumentPreview::Content::Text},
                        {"chart.svg", kCardPageSvg, WynCacheFileDocumentPreview::Content::None}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = sandbox.path() / c.name;
    ASSERT_TRUE(platform::writeFileAtomically(path, c.bytes).ok());
    auto preview = std::make_shared<WynCacheFileDocumentPreview>(path.string());
    ASSERT_TRUE(root->presentViewController(preview, false));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(preview->content(), c.content);
    if (c.content == WynCacheFileDocumentPreview::Content::Text) {
      ASSERT_NE(preview->textView(), nullptr);
      EXPECT_EQ(preview->textView()->text().toStdString(), c.bytes);
    }
    EXPECT_TRUE(made.empty());
    root->dismissViewController(false);
    ui.drain();
  }
  platform::WebView::setFactoryForTesting({});
}

}  // namespace
}  // namespace ovra
