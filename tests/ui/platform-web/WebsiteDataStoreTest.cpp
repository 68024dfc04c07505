// The shared website data of web views against a loopback HTTP server: pages that share it
// send its user agent and cookies and share cookies a page was given, a page with its own
// profile sees none of it, requests reach the request observers only while their scheme is
// registered, removing the website data leaves no cookie or stored page data, and the profile
// goes with its last page, taking what its pages left along. The engine is
// prepared for this process by WebInCellTest.cpp's initialiser; waits are bounded and a machine
// where the engine cannot load skips.
#include <gtest/gtest.h>

#include <QNetworkCookie>
#include <QPointer>
#include <QWebEngineProfile>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/QtWebView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/WebsiteDataStore.h"
#include "tests/support/ui/LoopbackHttpServer.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/support/ui/WebEngineProcess.h"

namespace ovra::platform {
namespace {

// "/set" also gives the cookie fromPage=1.
void serveCookiePage(test::LoopbackHttpServer& server) {
  server.page("/set", "<html><body><p>shared data</p></body></html>", 200,
              "Set-Cookie: fromPage=1; Path=/\r\n");
}

class WebsiteDataStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store().resetForTesting();
    serveCookiePage(server);
  }
  void TearDown() override { store().resetForTesting(); }
  static WebsiteDataStore& store() { return WebsiteDataStore::defaultDataStore(); }
  static bool engineStarts() { return QtWebView::engineStartRefusal().isEmpty(); }

  WebView* page(bool shared) {
    return ui.root().addSubview(
        WebView::make(QRectF(0, 0, 320, 200), WebViewOptions{.sharesWebsiteData = shared}));
  }
  bool load(WebView* web, const char* path) {
    bool finished = false;
    web->didFinishNavigation = [&finished] { finished = true; };
    web->loadRequest(QUrl(server.url(path)));
    const bool ok = test::runEngineUntil([&] { return finished && server.got(path); },
                                         test::kEngineLoadTimeoutMs, ui);
    web->didFinishNavigation = nullptr;
    return ok;
  }

  test::UiTestDriver ui;
  test::LoopbackHttpServer server;
};

TEST_F(WebsiteDataStoreTest, SharedPagesCarryItsAgentAndCookiesAndAreSeenWhileTheirSchemeIs) {
  if (!engineStarts()) GTEST_SKIP() << "the web engine cannot start here";
  const QString agent = store().defaultUserAgent() + "-OvraTest/1.0";
  store().setHttpUserAgent(agent);
  QNetworkCookie visitor("visitor", "v42");
  visitor.setDomain("127.0.0.1");
  visitor.setPath("/");
  store().setCookie(visitor);
  store().registerSchemeForCustomProtocol("HTTP");
  std::vector<WebRequestInfo> seen;
  ObserverToken watching =
      store().addRequestObserver([&seen](const WebRequestInfo& r) { seen.push_back(r); });

  WebView* first = page(true);
  if (!load(first, "/set")) GTEST_SKIP() << "the web engine did not load within bounds";
  auto headers = server.headersOf("/set");
  EXPECT_EQ(QString::fromUtf8(headers["user-agent"]), agent);
  EXPECT_TRUE(headers["cookie"].contains("visitor=v42")) << headers["cookie"].toStdString();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().url, QUrl(server.url("/set")));
  EXPECT_TRUE(seen.front().mainFrame);
  EXPECT_EQ(seen.front().method, "GET");

  // A second shared page has the cookie the first was given; a page of its own has nothing.
  ASSERT_TRUE(load(page(true), "/second"));
  EXPECT_TRUE(server.headersOf("/second")["cookie"].contains("fromPage=1"));
  ASSERT_TRUE(load(page(false), "/own"));
  headers = server.headersOf("/own");
  EXPECT_FALSE(headers["cookie"].contains("visitor"));
  EXPECT_NE(QString::fromUtf8(headers["user-agent"]), agent);

  // Without the scheme registered the observers see nothing more.
  store().unregisterSchemeForCustomProtocol("http");
  const std::size_t before = seen.size();
  ASSERT_TRUE(load(first, "/after"));
  EXPECT_EQ(seen.size(), before);

  std::vector<QNetworkCookie> all;
  bool answered = false;
  store().getAllCookies([&](std::vector<QNetworkCookie> cookies) {
    all = std::move(cookies);
    answered = true;
  });
  ASSERT_TRUE(test::runEngineUntil([&] { return answered; }, test::kEngineLoadTimeoutMs, ui));
  std::vector<QByteArray> names;
  for (const QNetworkCookie& c : all) names.push_back(c.name());
  EXPECT_NE(std::find(names.begin(), names.end(), "visitor"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "fromPage"), names.end());
}

// Removing the website data leaves the shared pages nothing of before: no cookie (given by a
// page or set through the store) and no stored page data; the agent, the schemes and the
// observers stay, and a page made before goes on working.
TEST_F(WebsiteDataStoreTest, RemovingTheWebsiteDataLeavesNoCookieNorStorage) {
  if (!engineStarts()) GTEST_SKIP() << "the web engine cannot start here";
  server.page("/store",
              "<html><body><script>localStorage.setItem('visit', 'seen');</script></body></html>",
              200, "Set-Cookie: fromPage=1; Path=/\r\n");
  server.page("/read", "<html><body><p>read</p></body></html>");
  const QString agent = store().defaultUserAgent() + "-OvraTest/2.0";
  store().setHttpUserAgent(agent);
  QNetworkCookie visitor("visitor", "v42");
  visitor.setDomain("127.0.0.1");
  visitor.setPath("/");
  store().setCookie(visitor);
  store().registerSchemeForCustomProtocol("http");
  int seen = 0;
  ObserverToken watching = store().addRequestObserver([&seen](const WebRequestInfo&) { ++seen; });
  auto scripted = [&] {
    return ui.root().addSubview(
        WebView::make(QRectF(0, 0, 320, 200),
                      WebViewOptions{.javaScriptEnabled = true, .sharesWebsiteData = true}));
  };
  auto storedVisit = [&](WebView* web) {
    QVariant value;
    bool answered = false;
    web->evaluateJavaScript("localStorage.getItem('visit')", [&](const QVariant& v) {
      value = v;
      answered = true;
    });
    test::runEngineUntil([&] { return answered; }, test::kEngineLoadTimeoutMs, ui);
    return value.toString();
  };

  WebView* before = scripted();
  if (!load(before, "/store")) GTEST_SKIP() << "the web engine did not load within bounds";
  ASSERT_EQ(storedVisit(before), "seen");

  store().removeAllWebsiteData();
  std::vector<QNetworkCookie> all{QNetworkCookie("x", "y")};
  store().getAllCookies([&](std::vector<QNetworkCookie> cookies) { all = std::move(cookies); });
  ui.drain();
  EXPECT_TRUE(all.empty());

  WebView* after = scripted();
  const int seenBefore = seen;
  ASSERT_TRUE(load(after, "/read"));
  const auto headers = server.headersOf("/read");
  EXPECT_FALSE(headers.count("cookie")) << headers.at("cookie").toStdString();
  EXPECT_EQ(QString::fromUtf8(headers.at("user-agent")), agent);
  EXPECT_GT(seen, seenBefore) << "the observers still see the shared pages";
  EXPECT_TRUE(storedVisit(after).isEmpty());
  // The page made before keeps its own, and still loads.
  EXPECT_TRUE(load(before, "/again"));
}

// No profile outlives the shared pages: when the last goes, so does the profile with the
// cookies and storage its pages left, and nothing of it reaches the next page; what was set
// through the store (a cookie, the agent) is the next profile's too.
TEST_F(WebsiteDataStoreTest, TheProfileGoesWithItsLastPageAndTakesWhatItsPagesLeft) {
  if (!engineStarts()) GTEST_SKIP() << "the web engine cannot start here";
  server.page("/store",
              "<html><body><script>localStorage.setItem('visit', 'seen');</script></body></html>",
              200, "Set-Cookie: fromPage=1; Path=/\r\n");
  const QString agent = store().defaultUserAgent() + "-OvraTest/3.0";
  store().setHttpUserAgent(agent);
  QNetworkCookie visitor("visitor", "v42");
  visitor.setDomain("127.0.0.1");
  visitor.setPath("/");
  store().setCookie(visitor);
  auto scripted = [&] {
    return WebView::make(QRectF(0, 0, 320, 200),
                         WebViewOptions{.javaScriptEnabled = true, .sharesWebsiteData = true});
  };
  WebView* first = ui.root().addSubview(scripted());
  if (!load(first, "/store")) GTEST_SKIP() << "the web engine did not load within bounds";
  QPointer<QWebEngineProfile> profile = store().profile();
  ASSERT_FALSE(profile.isNull());
  auto cookieNames = [&] {
    std::vector<QByteArray> names;
    store().getAllCookies([&](const std::vector<QNetworkCookie>& all) {
      for (const QNetworkCookie& c : all) names.push_back(c.name());
    });
    ui.drain();
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_TRUE(test::runEngineUntil([&] { return cookieNames().size() == 2; },
                                   test::kEngineLoadTimeoutMs, ui));

  (void)first->takeFromSuperview();
  ASSERT_TRUE(
      test::runEngineUntil([&] { return profile.isNull(); }, test::kEngineLoadTimeoutMs, ui))
      << "the profile outlived its last page";
  EXPECT_EQ(store().profile(), nullptr);
  EXPECT_EQ(cookieNames(), std::vector<QByteArray>{"visitor"});

  WebView* next = ui.root().addSubview(scripted());
  ASSERT_TRUE(load(next, "/read"));
  const auto headers = server.headersOf("/read");
  EXPECT_EQ(headers.at("cookie"), "visitor=v42");
  EXPECT_EQ(QString::fromUtf8(headers.at("user-agent")), agent);
  QVariant stored;
  bool answered = false;
  next->evaluateJavaScript("localStorage.getItem('visit')", [&](const QVariant& v) {
    stored = v;
    answered = true;
  });
  ASSERT_TRUE(test::runEngineUntil([&] { return answered; }, test::kEngineLoadTimeoutMs, ui));
  EXPECT_TRUE(stored.toString().isEmpty()) << stored.toString().toStdString();
}

TEST_F(WebsiteDataStoreTest, SettingsKeepTheirLastValueAndAnEmptyAgentMeansTheEngines) {
  struct Case {
    QString set;
    bool isDefault;
  };
  for (const Case& c : {Case{"Custom/1", false}, Case{"", true}}) {
    store().setHttpUserAgent(c.set);
    EXPECT_EQ(store().httpUserAgent(), c.isDefault ? store().defaultUserAgent() : c.set);
  }
  QNetworkCookie a("a", "1");
  a.setDomain("example.com");
  a.setPath("/");
  QNetworkCookie replaced("a", "2");
  replaced.setDomain("example.com");
  replaced.setPath("/");
  store().setCookie(a);
  store().setCookie(replaced);
  std::vector<QNetworkCookie> all;
  store().getAllCookies([&](std::vector<QNetworkCookie> cookies) { all = std::move(cookies); });
  EXPECT_TRUE(all.empty()) << "answered on the main queue, not during the call";
  ui.drain();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].value(), "2");
  EXPECT_FALSE(store().isSchemeRegistered("https"));
  store().registerSchemeForCustomProtocol("https");
  EXPECT_TRUE(store().isSchemeRegistered("HTTPS"));
}

}  // namespace
}  // namespace ovra::platform
