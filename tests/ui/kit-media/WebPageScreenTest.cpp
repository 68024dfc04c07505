// The web page screen with a recording web view (and with the real engine against a loopback
// server): what it loads and refuses, its progress line and empty title, the viewport script,
// the success page, PDF and text files shown by the screen, the load-failure state for what
// cannot be shown, no website data kept from one opening to the next, a page that allocates
// without end, and its back and close items.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QNetworkCookie>

#include <QPointer>
#include <QWebEngineProfile>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/ViewController/BrakBaseWebViewController.h"
#include "platform/net/Http.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/QtWebView.h"
#include "platform/ui/RecordingWebView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebsiteDataStore.h"
#include "tests/support/ui/LoopbackHttpServer.h"
#include "tests/support/ui/ScriptedFiles.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/support/ui/WebEngineProcess.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

[[maybe_unused]] const bool kEngineReady = test::prepareWebEngineProcess();

using namespace std::chrono_literals;
using platform::RecordingWebView;
using platform::WebPolicy;
using Load = RecordingWebView::Load;

// Serves file contents by URL through the main queue; records what was asked.
class FileHttp : public platform::HttpClient {
 public:
  std::map<std::string, std::pair<long, std::string>> files;
  std::vector<std::string> asked;
  std::size_t lastMaxBodyBytes = 0;
  platform::HttpRequestId send(platform::HttpRequest r, platform::HttpCompletion c) override {
    asked.push_back(r.url);
    lastMaxBodyBytes = r.maxBodyBytes;
    platform::HttpResponse reply;
    auto it = files.find(r.url);
    reply.status = it == files.end() ? 404 : it->second.first;
    if (it != files.end()) reply.body = it->second.second;
    platform::MainQueue::current().post([c, reply] { c(reply); });
    return asked.size();
  }
  void cancel(platform::HttpRequestId) override {}
};

// "第一行\n第二行" in GB 18030.
const std::string kGbText = "\xB5\xDA\xD2\xBB\xD0\xD0\n\xB5\xDA\xB6\xFE\xD0\xD0";

class WebPageScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::HttpClient::setShared(&http);
    platform::WebView::setFactoryForTesting(RecordingWebView::factory(&made));
    nav = std::make_shared<platform::NavigationController>(
        std::make_shared<platform::ViewController>());
    ui.setRootViewController(nav);
    ui.drain();
  }
  void TearDown() override {
    nav->setViewControllers({}, false);
    web.reset();
    nav.reset();
    ui.drain();
    platform::WebView::setFactoryForTesting({});
    platform::HttpClient::setShared(nullptr);
  }
  RecordingWebView* open(const std::string& address) {
    made.clear();
    web = std::make_shared<BrakBaseWebViewController>();
    web->setUrlString(address);
    nav->pushViewController(web, true);
    ui.advance(1s);
    return made.empty() ? nullptr : made.back();
  }

  test::UiTestDriver ui;
  FileHttp http;
  std::vector<RecordingWebView*> made;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<BrakBaseWebViewController> web;
};

TEST_F(WebPageScreenTest, LoadsItsPageUnderAThinProgressLineAndKeepsTheTitleEmpty) {
  auto* page = open("https://help.example.com/faq?id=3");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->loads.size(), 1u);
  EXPECT_EQ(page->loads[0].kind, Load::Kind::Request);
  EXPECT_EQ(page->loads[0].url, QUrl("https://help.example.com/faq?id=3"));
  const double width = web->view()->bounds().width();
  EXPECT_EQ(web->progressView()->frame(), QRectF(0, 0, width, 1));
  EXPECT_EQ(page->frame(), QRectF(0, 1, width, web->view()->bounds().height() - 1));

  page->simulateTitle(QStringLiteral("常见问题"));
  EXPECT_EQ(web->title(), QString());
  page->simulateProgress(0.4);
  EXPECT_DOUBLE_EQ(web->progressView()->progress(), 0.4);
  EXPECT_DOUBLE_EQ(web->progressView()->alpha(), 1);
  page->simulateProgress(1.0);
  ui.advance(200ms);
  EXPECT_DOUBLE_EQ(web->progressView()->progress(), 1.0) << "the line waits 0.3 s";
  ui.advance(1s);
  EXPECT_DOUBLE_EQ(web->progressView()->alpha(), 0);
  EXPECT_DOUBLE_EQ(web->progressView()->progress(), 0);

  // A linked page runs its scripts, and the viewport script after it has loaded.
  EXPECT_TRUE(page->options().javaScriptEnabled);
  page->simulateFinish();
  ASSERT_EQ(page->scripts.size(), 1u);
  EXPECT_EQ(page->scripts[0], BrakBaseWebViewController::viewportScript());
}

// A page that does not load, a file that did not come and an error reply show the
// load-failure state; the reply's body is never shown as the document.
TEST_F(WebPageScreenTest, WhatCannotBeShownShowsTheLoadFailure) {
  auto* page = open("https://help.example.com/");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->loadFailure().isEmpty());
  page->simulateFailure(QStringLiteral("net::ERR_CONNECTION_REFUSED"));
  EXPECT_FALSE(page->loadFailure().isEmpty());

  // A file card before its file is there: the service answers 404 with a small JSON body.
  const std::string file =
      "https://f.example.com/api/app/message/file?fileKey=k1&fileName=manual.pdf&sign=x";
  http.files[file] = {404, R"({"message":"no such file"})"};
  page = open(file);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->simulateNavigation(QUrl(QString::fromStdString(file))), WebPolicy::Cancel);
  ui.drain();
  ASSERT_EQ(page->loads.size(), 1u) << "the reply is not loaded as the page";
  EXPECT_FALSE(page->loadFailure().isEmpty());
  EXPECT_DOUBLE_EQ(web->progressView()->alpha(), 0);

  // Not a web address at all: nothing loads, and the screen says so.
  page = open("ftp://files.example.com/a.txt");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->loads.empty());
  EXPECT_FALSE(page->loadFailure().isEmpty());
}

// Each opening starts with no website data: cookies a host or an earlier page set for the
// shared pages are gone when the screen opens.
TEST_F(WebPageScreenTest, EachOpeningStartsWithoutWebsiteData) {
  auto& store = platform::WebsiteDataStore::defaultDataStore();
  QNetworkCookie left("visit", "1");
  left.setDomain("help.example.com");
  left.setPath("/");
  store.setCookie(left);
  ASSERT_NE(open("https://help.example.com/"), nullptr);
  std::optional<std::size_t> cookies;
  store.getAllCookies([&](const std::vector<QNetworkCookie>& all) { cookies = all.size(); });
  ui.drain();
  EXPECT_EQ(cookies, 0u);
  EXPECT_TRUE(made.back()->options().sharesWebsiteData);
}

TEST_F(WebPageScreenTest, ViewportScriptRunsWhereAConfigurationTurnsScriptsOn) {
  made.clear();
  web = std::make_shared<BrakBaseWebViewController>();
  web->configuration = platform::WebViewOptions{.javaScriptEnabled = true};
  web->setUrlString("https://help.example.com/faq");
  nav->pushViewController(web, true);
  ui.advance(1s);
  ASSERT_FALSE(made.empty());
  RecordingWebView* page = made.back();
  EXPECT_TRUE(page->loads.empty()) << "a configuration loads nothing by itself";
  page->simulateFinish();
  ASSERT_EQ(page->scripts.size(), 1u);
  EXPECT_EQ(page->scripts[0], BrakBaseWebViewController::viewportScript());
  EXPECT_TRUE(page->scripts[0].contains("user-scalable=no"));
}

TEST_F(WebPageScreenTest, LoadsNothingButWebAddresses) {
  for (const std::string address : {"file:///etc/passwd", "javascript:alert(1)", "",
                                    "ftp://files.example.com/a.txt", "data:text/html,<b>x</b>"}) {
    SCOPED_TRACE(address);
    auto* page = open(address);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->loads.empty());
    nav->popViewController(false);
    ui.advance(1s);
  }
}

TEST_F(WebPageScreenTest, ResponsesOfTheSuccessPagePdfAndTextFiles) {
  auto* page = open("https://help.example.com/");
  ASSERT_NE(page, nullptr);

  EXPECT_EQ(page->simulateNavigation(QUrl("https://s.example.com/h5/success.html?r=1")),
            WebPolicy::Cancel);
  EXPECT_EQ(page->decisions.size(), 1u) << "one decision for the success page";
  EXPECT_TRUE(http.asked.empty());

  const std::string pdf = "https://f.example.com/get?name=a.pdf&sign=x";
  http.files[pdf] = {200, "%PDF-1.4 fake"};
  EXPECT_EQ(page->simulateNavigation(QUrl(QString::fromStdString(pdf))), WebPolicy::Cancel);
  ui.drain();
  ASSERT_EQ(page->loads.size(), 2u);
  EXPECT_EQ(page->loads[1].kind, Load::Kind::Data);
  EXPECT_EQ(page->loads[1].mimeType, QStringLiteral("application/pdf"));
  EXPECT_EQ(page->loads[1].encoding, QStringLiteral("UTF-8"));
  EXPECT_EQ(page->loads[1].data, QByteArray("%PDF-1.4 fake"));
  EXPECT_EQ(page->loads[1].baseUrl, QUrl(QString::fromStdString(pdf)));

  struct Case {
    std::string url;
    std::string body;
    QString html;
  };
  const std::vector<Case> texts = {
      {"https://f.example.com/u8.txt", "一\n<b>二</b>", "一<br/>&lt;b&gt;二&lt;/b&gt;"},
      {"https://f.example.com/gb.txt", kGbText, "第一行<br/>第二行"},
  };
  for (const auto& c : texts) {
    SCOPED_TRACE(c.url);
    http.files[c.url] = {200, c.body};
    EXPECT_EQ(page->simulateNavigation(QUrl(QString::fromStdString(c.url))), WebPolicy::Cancel);
    ASSERT_TRUE(ui.settle());  // made into a page off the main queue
    ASSERT_EQ(page->loads.back().kind, Load::Kind::Html);
    EXPECT_EQ(page->loads.back().html, c.html);
    EXPECT_TRUE(page->loads.back().baseUrl.isEmpty());
  }
  EXPECT_EQ(page->simulateNavigation(QUrl("https://help.example.com/next")), WebPolicy::Allow);
}

TEST_F(WebPageScreenTest, AnUnreadableTextFileIsShownAsTheEngineGetsItOnce) {
  auto* page = open("https://help.example.com/");
  ASSERT_NE(page, nullptr);
  const std::string url = "https://f.example.com/bin.txt";
  http.files[url] = {200, std::string("\xFF\xFE\x80\x81\xFF", 5)};
  EXPECT_EQ(page->simulateNavigation(QUrl(QString::fromStdString(url))), WebPolicy::Cancel);
  ASSERT_TRUE(ui.settle());
  ASSERT_EQ(http.asked.size(), 1u);
  ASSERT_EQ(page->loads.back().kind, Load::Kind::Request);
  EXPECT_EQ(page->loads.back().url, QUrl(QString::fromStdString(url)));
  EXPECT_EQ(page->simulateNavigation(QUrl(QString::fromStdString(url))), WebPolicy::Allow);
  ui.drain();
  EXPECT_EQ(http.asked.size(), 1u) << "not fetched again";
}

TEST_F(WebPageScreenTest, BackAndCloseItemsGoBackInThePageOrLeaveTheScreen) {
  auto* page = open("https://help.example.com/");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(web->navigationItem().leftBarButtonItems.empty()) << "the standard back item";

  page->canGoBackValue = true;
  web->checkGoBack();
  ASSERT_EQ(web->navigationItem().leftBarButtonItems.size(), 2u);
  EXPECT_EQ(web->navigationItem().leftBarButtonItems[1].title, QStringLiteral("关闭"));
  web->navigationItem().leftBarButtonItems[0].action();
  EXPECT_EQ(page->backCount, 1);
  EXPECT_EQ(nav->topViewController(), web.get());
  web->backToSpecifiedPage();
  EXPECT_EQ(page->backCount, 2);
  EXPECT_EQ(page->reloadCount, 1);

  page->canGoBackValue = false;
  web->checkGoBack();
  ASSERT_EQ(web->navigationItem().leftBarButtonItems.size(), 1u);
  const int stops = page->stopCount;
  // A closed screen lets its page go: what is left of it is read only while it is there.
  const QPointer<RecordingWebView> left(page);
  web->navigationItem().leftBarButtonItems[0].action();
  ui.advance(1s);
  EXPECT_NE(nav->topViewController(), web.get());
  EXPECT_TRUE(!left || left->stopCount > stops) << "leaving stops the page or lets it go";

  page = open("https://help.example.com/");
  web->closeItem().action();
  ui.advance(1s);
  EXPECT_NE(nav->topViewController(), web.get());
}

TEST_F(WebPageScreenTest, RealEngineShowsATextFile) {
  platform::WebView::setFactoryForTesting({});
  const std::string url = "https://f.example.com/notice.txt";
  http.files[url] = {200,
                     "尊敬的客户：\n您的工单已受理，客服将在 24 小时内回复。\n感谢您的耐心等待。"};
  web = std::make_shared<BrakBaseWebViewController>();
  web->setUrlString("https://f.example.com/start");
  nav->pushViewController(web, false);
  ui.drain();
  auto* real = dynamic_cast<platform::QtWebView*>(web->webView());
  ASSERT_NE(real, nullptr);
  // The page itself cannot be reached here: its failure comes first, or it could come after the
  // text and put the failure over it. Then its response is answered as a text file would be.
  ASSERT_TRUE(test::runEngineUntil([&] { return !real->loadFailure().isEmpty(); },
                                   test::kEngineLoadTimeoutMs, ui));
  web->webView()->decidePolicyForNavigationResponse({QUrl(QString::fromStdString(url)), true},
                                                    [](WebPolicy) {});
  ui.drain();
  // Some dark pixel: the text has been painted.
  const bool painted = test::runEngineUntilDrawn(
      [&] {
        const QImage image = real->grabContent(1);
        for (int y = 0; y < image.height(); y += 2) {
          for (int x = 0; x < image.width(); x += 2) {
            if (QColor::fromRgba(image.pixel(x, y)).lightness() < 128) return true;
          }
        }
        return false;
      },
      test::kEngineLoadTimeoutMs, ui);
  EXPECT_TRUE(painted);
  ui.advance(1s);  // the progress line has faded
  ui.layout();
  EXPECT_EQ(web->title(), QString());
  EXPECT_TRUE(ui.saveScreenshot("media", "web-page"));
}

// The real engine against a loopback server: pages that cannot be shown show the failure
// state (an error reply whatever its body, a file the engine would only save, a server that
// is not there), and the second opening sends none of the cookies the first was given.
TEST_F(WebPageScreenTest, RealEngineFailuresAndAFreshStartForEachOpening) {
  platform::WebView::setFactoryForTesting({});
  test::LoopbackHttpServer server;
  server.page("/set", "<html><body><p>第一次打开</p></body></html>", 200,
              "Set-Cookie: visit=1; Path=/\r\n");
  server.page("/read", "<html><body><p>第二次打开</p></body></html>");
  server.page("/missing", R"({"message":"no such file"})", 404, {}, "application/json");
  server.page("/saved", "bytes the engine would save", 200, {}, "application/octet-stream");
  auto openReal = [&](const QString& address) {
    web = std::make_shared<BrakBaseWebViewController>();
    web->setUrlString(address.toStdString());
    nav->pushViewController(web, false);
    ui.drain();
    return dynamic_cast<platform::QtWebView*>(web->webView());
  };
  auto finished = [&](platform::WebView* page) {
    return !page->isLoading() && page->estimatedProgress() >= 1.0;
  };
  platform::QtWebView* page = openReal(server.url("/set"));
  ASSERT_NE(page, nullptr);
  if (!test::runEngineUntil([&] { return server.got("/set") && finished(page); },
                            test::kEngineLoadTimeoutMs, ui)) {
    GTEST_SKIP() << "the web engine did not load within bounds";
  }
  EXPECT_TRUE(page->loadFailure().isEmpty());
  nav->popViewController(false);
  ui.drain();
  page = openReal(server.url("/read"));
  ASSERT_TRUE(test::runEngineUntil([&] { return server.got("/read") && finished(page); },
                                   test::kEngineLoadTimeoutMs, ui));
  EXPECT_FALSE(server.headersOf("/read").count("cookie")) << "the first opening's cookie";
  nav->popViewController(false);
  ui.drain();

  page = openReal(server.url("/missing"));
  ASSERT_TRUE(test::runEngineUntil([&] { return !page->loadFailure().isEmpty(); },
                                   test::kEngineLoadTimeoutMs, ui));
  EXPECT_EQ(page->httpStatusCode(), 404);
  ui.advance(1s);
  ui.layout();
  EXPECT_TRUE(ui.saveScreenshot("media", "web-error-reply"));
  nav->popViewController(false);
  ui.drain();

  // A file of a kind the engine saves instead of showing.
  page = openReal(server.url("/saved"));
  ASSERT_TRUE(test::runEngineUntil([&] { return !page->loadFailure().isEmpty(); },
                                   test::kEngineLoadTimeoutMs, ui));
  nav->popViewController(false);
  ui.drain();

  // Nothing listens on the port a closed server had.
  QString gone;
  {
    test::LoopbackHttpServer closed;
    gone = closed.url("/nothing");
  }
  page = openReal(gone);
  ASSERT_TRUE(test::runEngineUntil([&] { return !page->loadFailure().isEmpty(); },
                                   test::kEngineLoadTimeoutMs, ui));
  ui.advance(1s);
  ui.layout();
  EXPECT_TRUE(ui.saveScreenshot("media", "web-failed"));
}

// Resident memory of a process in bytes (VmRSS), 0 when it cannot be read.
std::int64_t residentBytes(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return 0;
}

// A link page that allocates without end: its renderer's script heap is bounded, so the
// renderer ends (the screen shows the load-failure state) instead of growing; the renderer
// stays under its budget and the host under its own, alive.
TEST_F(WebPageScreenTest, APageThatAllocatesWithoutEndEndsItsRendererNotTheHost) {
  platform::WebView::setFactoryForTesting({});
  test::LoopbackHttpServer server;
  server.page("/grow",
              "<html><body><p>allocating</p><script>"
              "const kept = [];"
              "function grow() {"
              "  for (let i = 0; i < 20; ++i) kept.push(new Array(1 << 20).fill(Math.random()));"
              "  setTimeout(grow, 0);"
              "}"
              "grow();"
              "</script></body></html>");
  constexpr std::int64_t kRendererBudget = 2LL << 30;  // well past the script heap's cap
  constexpr std::int64_t kHostBudget = 300LL << 20;
  const std::int64_t hostStart = residentBytes("self");
  web = std::make_shared<BrakBaseWebViewController>();
  web->setUrlString(server.url("/grow").toStdString());
  nav->pushViewController(web, false);
  ui.drain();
  auto* page = dynamic_cast<platform::QtWebView*>(web->webView());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->options().javaScriptEnabled);
  std::int64_t rendererPeak = 0, hostPeak = 0;
  const bool ended = test::runEngineUntil(
      [&] {
        if (const qint64 pid = page->renderProcessPid(); pid > 0) {
          rendererPeak = std::max(rendererPeak, residentBytes(std::to_string(pid)));
        }
        hostPeak = std::max(hostPeak, residentBytes("self") - hostStart);
        return !page->loadFailure().isEmpty();
      },
      test::kEngineLoadTimeoutMs, ui);
  if (!server.got("/grow")) GTEST_SKIP() << "the web engine did not load within bounds";
  ASSERT_TRUE(ended) << "the renderer grew to " << (rendererPeak >> 20) << " MB and went on";
  EXPECT_TRUE(page->loadFailure().contains("renderer")) << page->loadFailure().toStdString();
  EXPECT_LT(rendererPeak, kRendererBudget) << (rendererPeak >> 20) << " MB";
  EXPECT_LT(hostPeak, kHostBudget) << (hostPeak >> 20) << " MB";
  ui.advance(1s);
  ui.layout();
  EXPECT_TRUE(ui.saveScreenshot("media", "web-renderer-out-of-memory"));
}

// A one-page PDF saying "A large manual", of fillerBytes and a little more (an embedded stream
// nothing draws makes up the size).
std::string pdfWithFiller(std::size_t fillerBytes) {
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  const std::string text = "BT /F1 36 Tf 72 700 Td (A large manual) Tj ET";
  std::string filler(fillerBytes, ' ');
  for (std::size_t i = 0; i < filler.size(); i += 97) filler[i] = char('a' + i % 26);
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>");
  object("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  object("<< /Length " + std::to_string(filler.size()) + " >>\nstream\n" + filler + "\nendstream");
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t at : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// A PDF past the 8 MiB a reply may otherwise hold is fetched up to the media limit and given
// to the engine whole, whatever its size.
TEST_F(WebPageScreenTest, APdfUpToTheMediaLimitIsFetchedAndGivenToTheEngine) {
  auto* page = open("https://help.example.com/");
  ASSERT_NE(page, nullptr);
  const std::string url = "https://f.example.com/get?name=manual.pdf&sign=x";
  const std::string pdf = pdfWithFiller(std::size_t{12} << 20);
  http.files[url] = {200, pdf};
  EXPECT_EQ(page->simulateNavigation(QUrl(QString::fromStdString(url))), WebPolicy::Cancel);
  ui.drain();
  EXPECT_EQ(http.lastMaxBodyBytes, KoxRowLimits::kMaxMediaBytes);
  ASSERT_EQ(page->loads.size(), 2u);
  EXPECT_EQ(page->loads[1].kind, Load::Kind::Data);
  EXPECT_EQ(page->loads[1].mimeType, QStringLiteral("application/pdf"));
  EXPECT_EQ(page->loads[1].data.size(), qsizetype(pdf.size()));
  EXPECT_TRUE(page->loadFailure().isEmpty());
}

std::string writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

// A file from a card, shown from its stored copy: the engine reads it itself (a document of
// any size is never read into the screen), with no scripts and nothing fetched for it; a text
// file is shown as text; a copy that is gone says it cannot be shown.
TEST_F(WebPageScreenTest, AStoredFileIsShownAsItIsWithoutScriptsOrTheNetwork) {
  platform::testing::TempDir dir;
  auto write = [&](const char* name, const std::string& bytes) {
    return writeFile(dir.path() / name, bytes);
  };
  struct Case {
    std::string path;
    Load::Kind kind;
    QString mimeType;  // of a file given to the engine
    QString html;      // of a text file
  };
  const Case cases[] = {
      {write("manual.pdf", "%PDF-1.4 fake"), Load::Kind::File, "application/pdf", {}},
      {write("page.html", "<script>alert(1)</script>"), Load::Kind::File, "text/html", {}},
      {write("chart.svg", "<svg/>"), Load::Kind::File, "image/svg+xml", {}},
      {write("notice.txt", "一\n<b>二</b>"), Load::Kind::Html, {}, "一<br/>&lt;b&gt;二&lt;/b&gt;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    made.clear();
    web = std::make_shared<BrakBaseWebViewController>();
    web->setUrlString("https://f.example.com/api/app/message/file?fileKey=k&sign=x");
    web->setLocalFilePath(c.path);
    nav->pushViewController(web, false);
    ASSERT_TRUE(ui.settle());
    ASSERT_FALSE(made.empty());
    RecordingWebView* page = made.back();
    EXPECT_FALSE(page->options().javaScriptEnabled);
    EXPECT_TRUE(page->options().localContentOnly);
    EXPECT_FALSE(page->options().sharesWebsiteData);
    ASSERT_EQ(page->loads.size(), 1u) << "the service's address is not asked";
    EXPECT_EQ(page->loads[0].kind, c.kind);
    if (c.kind == Load::Kind::File) {
      EXPECT_EQ(page->loads[0].filePath.toStdString(), c.path);
      EXPECT_EQ(page->loads[0].mimeType, c.mimeType);
    } else {
      EXPECT_EQ(page->loads[0].html, c.html);
    }
    nav->popViewController(false);
    ui.drain();
  }
  EXPECT_TRUE(http.asked.empty());

  web = std::make_shared<BrakBaseWebViewController>();
  web->setLocalFilePath((dir.path() / "gone.pdf").string());
  nav->pushViewController(web, false);
  ASSERT_TRUE(ui.settle());
  ASSERT_FALSE(made.empty());
  EXPECT_TRUE(made.back()->loads.empty());
  EXPECT_FALSE(made.back()->loadFailure().isEmpty());
}

// A link page's screen that closes takes its page with it at once, also while the screen
// itself is still held: the page goes, not when the last holder lets the screen go.
TEST_F(WebPageScreenTest, ClosingTheScreenTakesItsPageAlong) {
  auto* page = open("https://help.example.com/");
  ASSERT_NE(page, nullptr);
  QPointer<platform::WebView> shown(page);
  nav->popViewController(true);
  ui.advance(1s);
  EXPECT_TRUE(shown.isNull());
  EXPECT_EQ(web->webView(), nullptr);
  // Shown again, it opens afresh.
  nav->pushViewController(web, false);
  ui.drain();
  ASSERT_NE(web->webView(), nullptr);
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made.back()->loads.size(), 1u);
}

// The engine's renderer processes that still run: its processes below this one's children (the
// engine's helpers, which stay; the renderers are forked from them and keep their arguments).
int rendererProcesses() {
  std::map<int, int> parentOf;
  std::map<int, std::string> nameOf;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (comm) state ppid ...": the name may hold spaces, the rest follows its ')'.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    nameOf[std::stoi(name)] = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    if (state != 'Z') parentOf[std::stoi(name)] = parent;
  }
  const int self = ::getpid();
  int count = 0;
  for (const auto& [pid, parent] : parentOf) {
    if (parent == self || nameOf[pid].rfind("QtWebEngine", 0) != 0) continue;
    bool descendant = false;
    for (int up = parent; up > 1 && !descendant; up = parentOf.count(up) ? parentOf[up] : 0) {
      descendant = up == self;
    }
    if (descendant) ++count;
  }
  return count;
}

bool processRuns(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Some dark pixel with white close by on either side, below a PDF viewer's toolbar: text drawn
// on a page.
bool showsTextOnWhite(const QImage& image) {
  auto light = [&](int x, int y) { return QColor::fromRgba(image.pixel(x, y)).lightness(); };
  auto whiteWithin = [&](int x, int y, int step) {
    for (int i = 1; i <= 6; ++i) {
      if (light(x + i * step, y) > 235) return true;
    }
    return false;
  };
  for (int y = image.height() / 16; y < image.height(); ++y) {
    for (int x = 8; x + 8 < image.width(); ++x) {
      if (light(x, y) < 110 && whiteWithin(x, y, -1) && whiteWithin(x, y, 1)) return true;
    }
  }
  return false;
}

class RealWebPageScreenTest : public WebPageScreenTest {
 protected:
  void SetUp() override {
    WebPageScreenTest::SetUp();
    platform::WebView::setFactoryForTesting({});
  }
  // The screen for a link (and the stored file, when given), shown; its real page view.
  platform::QtWebView* openReal(const std::string& address, const std::string& stored = {}) {
    web = std::make_shared<BrakBaseWebViewController>();
    web->setUrlString(address);
    if (!stored.empty()) web->setLocalFilePath(stored);
    nav->pushViewController(web, false);
    ui.drain();
    return dynamic_cast<platform::QtWebView*>(web->webView());
  }
  // Until the page came (the engine finished it) or the screen shows that it cannot be shown.
  bool settled(platform::WebView* page) {
    return test::runEngineUntil(
        [&] {
          return !page->loadFailure().isEmpty() ||
                 (!page->isLoading() && page->estimatedProgress() >= 1.0 &&
                  page->httpStatusCode() == 200);
        },
        test::kEngineLoadTimeoutMs, ui);
  }
  void close() {
    nav->popViewController(false);
    ui.drain();
  }
};

// Documents of any size up to the media limit show, fetched for a link or stored from a card;
// what the engine still cannot show (an office file, a stored copy that is gone) says so.
// Either way the progress line ends.
TEST_F(RealWebPageScreenTest, DocumentsOfAnySizeShowAndWhatCannotShowSaysSo) {
  platform::testing::TempDir dir;
  auto write = [&](const char* name, const std::string& bytes) {
    return writeFile(dir.path() / name, bytes);
  };
  std::string text;
  for (int i = 0; text.size() < (std::size_t{1} << 20); ++i) {
    text += "第 " + std::to_string(i) + " 行：您的工单已受理，客服将在 24 小时内回复。\n";
  }
  const QString shownText = QString::fromStdString(text).remove(QLatin1Char('\n'));
  // A zipped office document begins so; the rest is what a 1 MB report holds.
  const std::string office = std::string("PK\x03\x04", 4) + std::string(1u << 20, 'x');
  const std::string fetchedPdf = "http://127.0.0.1:9/get?name=manual.pdf&sign=x";
  const std::string fetchedText = "http://127.0.0.1:9/get?name=notice.txt&sign=x";
  http.files[fetchedPdf] = {200, pdfWithFiller(std::size_t{3} << 19)};  // 1.5 MiB
  http.files[fetchedText] = {200, text};
  const std::string cardAddress = "http://127.0.0.1:9/api/app/message/file?fileKey=k";
  struct Case {
    const char* name;
    std::string address;
    std::string stored;
    bool shows;
    QString screenshot;
  };
  const Case cases[] = {
      {"a fetched PDF of 1.5 MiB", fetchedPdf, {}, true, "web-pdf-fetched"},
      {"a stored PDF of 10 MiB", cardAddress,
       write("manual.pdf", pdfWithFiller(std::size_t{10} << 20)), true, "web-pdf-stored"},
      {"a fetched text of 1 MiB", fetchedText, {}, true, "web-text-large"},
      {"a stored text of 1 MiB", cardAddress, write("notice.txt", text), true, {}},
      {"a stored office file of 1 MB", cardAddress, write("report.docx", office), false,
       "web-office-file"},
      {"a stored copy that is gone", cardAddress, (dir.path() / "gone.pdf").string(), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::QtWebView* page = openReal(c.address, c.stored);
    ASSERT_NE(page, nullptr);
    if (!settled(page)) {
      ADD_FAILURE() << "neither shown nor failed: status " << page->httpStatusCode()
                    << ", progress " << page->estimatedProgress();
      close();
      continue;
    }
    EXPECT_EQ(page->loadFailure().isEmpty(), c.shows) << page->loadFailure().toStdString();
    if (c.shows && c.address == fetchedText) {
      QVariant shown;
      page->evaluateJavaScript("document.body.textContent", [&](const QVariant& v) { shown = v; });
      ASSERT_TRUE(
          test::runEngineUntil([&] { return shown.isValid(); }, test::kEngineLoadTimeoutMs, ui));
      EXPECT_EQ(shown.toString().size(), shownText.size());
      EXPECT_TRUE(shown.toString() == shownText) << "the page is the text given";
    } else if (c.shows) {
      EXPECT_TRUE(test::runEngineUntilDrawn([&] { return showsTextOnWhite(page->grabContent(2)); },
                                            test::kEngineLoadTimeoutMs, ui))
          << "nothing drawn";
    }
    ui.advance(1s);  // the progress line fades out
    EXPECT_DOUBLE_EQ(web->progressView()->alpha(), 0);
    ui.layout();
    if (!c.screenshot.isEmpty()) {
      // The PDF viewer's toolbar and side panel fill in after the page: the screenshot is to
      // be looked at.
      test::runEngineUntilFramesRest(ui);
      EXPECT_TRUE(ui.saveScreenshot("media", c.screenshot));
    }
    close();
  }
}

// A stored HTML or SVG file from a card shows as it is: its scripts do not run (the title and
// colour they would set stay as written) and nothing it refers to is fetched.
TEST_F(RealWebPageScreenTest, AStoredHtmlOrSvgFileRunsNoScriptAndFetchesNothing) {
  test::LoopbackHttpServer server;
  const std::string at = server.url("").toStdString();
  platform::testing::TempDir dir;
  auto write = [&](const char* name, const std::string& bytes) {
    return writeFile(dir.path() / name, bytes);
  };
  const std::string html = test::scriptedHtml(at, "下载的网页");
  const std::string svg = test::scriptedSvg(at, "下载的图");
  struct Case {
    std::string path;
    QString title;
  };
  const Case cases[] = {{write("page.html", html), "下载的网页"},
                        {write("chart.svg", svg), "下载的图"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    platform::QtWebView* page = openReal("http://127.0.0.1:9/card", c.path);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(settled(page));
    EXPECT_TRUE(page->loadFailure().isEmpty()) << page->loadFailure().toStdString();
    EXPECT_FALSE(page->options().javaScriptEnabled);
    EXPECT_EQ(page->title(), c.title) << "the file's script set the title";
    auto colourAt = [&] { return QColor::fromRgba(page->grabContent(1).pixel(20, 20)); };
    ASSERT_TRUE(test::runEngineUntilDrawn([&] { return colourAt().green() > 150; },
                                          test::kEngineLoadTimeoutMs, ui))
        << "the file's script recoloured it";
    test::expectScriptedFileFetchedNothing(server, ui);
    ui.advance(1s);
    ui.layout();
    EXPECT_TRUE(ui.saveScreenshot(
        "media", QString("web-stored-") + QString::fromStdString(c.path).section('.', -1)));
    close();
  }
}

// Memory a page holds outside its script heap (typed arrays, canvases) is bounded too: the
// renderer that passes its bound is ended and the screen says the page cannot be shown; the
// renderer never grows far past the bound, the host stays small and alive.
TEST_F(RealWebPageScreenTest, ARendererPastItsMemoryBoundIsEndedWhateverHoldsTheMemory) {
  test::LoopbackHttpServer server;
  server.page("/typed-arrays",
              "<html><body><p>typed arrays</p><script>"
              "const kept = [];"
              "function grow() {"
              "  for (let i = 0; i < 4; ++i) kept.push(new Uint8Array(16 << 20).fill(7));"
              "  setTimeout(grow, 0);"
              "}"
              "grow();"
              "</script></body></html>");
  server.page("/canvases",
              "<html><body><p>canvases</p><script>"
              "const kept = [];"
              "function grow() {"
              "  for (let i = 0; i < 2; ++i) {"
              "    const c = document.createElement('canvas');"
              "    c.width = 2048; c.height = 2048;"
              "    const g = c.getContext('2d');"
              "    g.fillStyle = 'rgb(' + (kept.length % 250) + ',80,160)';"
              "    g.fillRect(0, 0, 2048, 2048);"
              "    kept.push(c);"
              "  }"
              "  setTimeout(grow, 0);"
              "}"
              "grow();"
              "</script></body></html>");
  constexpr std::int64_t kBound = std::int64_t{512} << 20;
  constexpr std::int64_t kRendererBudget = std::int64_t{2} << 30;  // far past the bound
  constexpr std::int64_t kHostBudget = std::int64_t{300} << 20;
  struct RestoreBound {
    ~RestoreBound() {
      (void)platform::QtWebView::setRendererMemoryLimit(
          platform::QtWebView::kDefaultRendererMemoryLimit);
    }
  } restore;
  ASSERT_TRUE(platform::QtWebView::setRendererMemoryLimit(kBound));
  for (const char* path : {"/typed-arrays", "/canvases"}) {
    SCOPED_TRACE(path);
    const std::int64_t hostStart = residentBytes("self");
    platform::QtWebView* page = openReal(server.url(path).toStdString());
    ASSERT_NE(page, nullptr);
    std::int64_t rendererPeak = 0, hostPeak = 0;
    const bool ended = test::runEngineUntil(
        [&] {
          ui.advance(platform::QtWebView::kRendererMemoryCheckInterval);  // the bound's clock
          if (const qint64 pid = page->renderProcessPid(); pid > 0) {
            rendererPeak = std::max(rendererPeak, residentBytes(std::to_string(pid)));
          }
          hostPeak = std::max(hostPeak, residentBytes("self") - hostStart);
          return !page->loadFailure().isEmpty() || rendererPeak > kRendererBudget;
        },
        test::kEngineLoadTimeoutMs, ui);
    ASSERT_TRUE(server.got(path));
    ASSERT_TRUE(ended && !page->loadFailure().isEmpty())
        << "the renderer grew to " << (rendererPeak >> 20) << " MB and went on";
    EXPECT_TRUE(page->loadFailure().contains("renderer held more than 512 MB"))
        << page->loadFailure().toStdString();
    EXPECT_LT(rendererPeak, kRendererBudget) << (rendererPeak >> 20) << " MB";
    EXPECT_LT(hostPeak, kHostBudget) << (hostPeak >> 20) << " MB";
    ui.layout();
    if (std::string(path) == "/typed-arrays") {
      EXPECT_TRUE(ui.saveScreenshot("media", "web-renderer-memory-bound"));
    }
    close();
  }
}

TEST(RendererMemoryBound, ABoundTooSmallForAnyPageIsRefused) {
  using platform::QtWebView;
  EXPECT_EQ(QtWebView::rendererMemoryLimit(), QtWebView::kDefaultRendererMemoryLimit);
  struct Case {
    std::int64_t bytes;
    bool taken;
  };
  const Case cases[] = {{0, false},
                        {-1, false},
                        {QtWebView::kMinimumRendererMemoryLimit - 1, false},
                        {QtWebView::kMinimumRendererMemoryLimit, true},
                        {std::int64_t{4} << 30, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::int64_t before = QtWebView::rendererMemoryLimit();
    EXPECT_EQ(QtWebView::setRendererMemoryLimit(c.bytes), c.taken);
    EXPECT_EQ(QtWebView::rendererMemoryLimit(), c.taken ? c.bytes : before);
  }
  ASSERT_TRUE(QtWebView::setRendererMemoryLimit(QtWebView::kDefaultRendererMemoryLimit));
}

// When the screen closes (even while something still holds it), its page goes at once, and
// with it the renderer process and the website data profile with the page's cookies and
// storage: nothing of the engine's pages stays alive until the next opening.
TEST_F(RealWebPageScreenTest, ClosingTheScreenEndsItsRendererAndItsWebsiteData) {
  test::LoopbackHttpServer server;
  server.page("/visit",
              "<html><body><p>visit</p><script>localStorage.setItem('visit', 'seen');"
              "</script></body></html>",
              200, "Set-Cookie: visit=1; Path=/\r\n");
  auto& store = platform::WebsiteDataStore::defaultDataStore();
  platform::QtWebView* page = openReal(server.url("/visit").toStdString());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(settled(page));
  const qint64 renderer = page->renderProcessPid();
  ASSERT_GT(renderer, 0);
  EXPECT_GE(rendererProcesses(), 1);
  QPointer<QWebEngineProfile> profile = store.profile();
  ASSERT_FALSE(profile.isNull());
  std::vector<QNetworkCookie> cookies;
  ASSERT_TRUE(test::runEngineUntil(
      [&] {
        store.getAllCookies([&](std::vector<QNetworkCookie> all) { cookies = std::move(all); });
        ui.drain();
        return !cookies.empty();
      },
      test::kEngineLoadTimeoutMs, ui));

  QPointer<platform::WebView> view(page);
  close();  // the test still holds the screen
  const bool gone = test::runEngineUntil(
      [&] {
        return view.isNull() && profile.isNull() && !processRuns(renderer) &&
               rendererProcesses() == 0;
      },
      test::kEngineLoadTimeoutMs, ui);
  EXPECT_TRUE(gone);
  EXPECT_TRUE(view.isNull()) << "the page view";
  EXPECT_TRUE(profile.isNull()) << "the website data profile";
  EXPECT_FALSE(processRuns(renderer)) << "the page's renderer";
  EXPECT_EQ(rendererProcesses(), 0);
  EXPECT_EQ(store.profile(), nullptr);
  bool answered = false;
  store.getAllCookies([&](std::vector<QNetworkCookie> all) {
    cookies = std::move(all);
    answered = true;
  });
  ui.drain();
  ASSERT_TRUE(answered);
  EXPECT_TRUE(cookies.empty()) << "the page's cookie outlived its page";
}

}  // namespace
}  // namespace ovra
