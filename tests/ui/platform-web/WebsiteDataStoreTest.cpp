// The shared website data of web views against a loopback HTTP server: pages that share it
// send its user agent and cookies and share cookies a page was given, a page with its own
// profile sees none of it, and requests reach the request observers only while their scheme
// is registered. The engine is prepared for this process by WebInCellTest.cpp's initialiser;
// waits are bounded and a machine where the engine cannot load skips.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QNetworkCookie>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/WebView.h"
#include "platform/ui/WebsiteDataStore.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/support/ui/WebEngineProcess.h"

namespace ovra::platform {
namespace {

// Answers every request with a small page and keeps each request's headers by path; "/set"
// also gives the cookie fromPage=1.
class LoopbackServer {
 public:
  LoopbackServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(*socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  // Header name (lower case) → value of the last request for path.
  std::map<QByteArray, QByteArray> headersOf(const QByteArray& path) const {
    const auto it = requests_.find(path);
    return it == requests_.end() ? std::map<QByteArray, QByteArray>{} : it->second;
  }
  bool got(const QByteArray& path) const { return requests_.count(path) > 0; }

 private:
  void read(QTcpSocket& socket) {
    QByteArray& buffer = buffers_[&socket];
    buffer += socket.readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QByteArray path = requestLine.value(1);
    std::map<QByteArray, QByteArray> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0)
        headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    requests_[path] = headers;
    buffers_.erase(&socket);
    const QByteArray body = "<html><body><p>shared data</p></body></html>";
    QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n";
    if (path == "/set") reply += "Set-Cookie: fromPage=1; Path=/\r\n";
    reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket.write(reply);
    socket.disconnectFromHost();
  }

  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> buffers_;
  std::map<QByteArray, std::map<QByteArray, QByteArray>> requests_;
};

class WebsiteDataStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { store().resetForTesting(); }
  void TearDown() override { store().resetForTesting(); }
  static WebsiteDataStore& store() { return WebsiteDataStore::defaultDataStore(); }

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
  LoopbackServer server;
};

TEST_F(WebsiteDataStoreTest, SharedPagesCarryItsAgentAndCookiesAndAreSeenWhileTheirSchemeIs) {
  if (!store().profile()) GTEST_SKIP() << "the web engine cannot start here";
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
