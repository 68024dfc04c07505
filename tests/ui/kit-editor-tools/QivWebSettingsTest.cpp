// The editor toolbox's web view settings on the shared website data store: the user agent by
// type (as given, or after the engine's own agent once that is known), cookies, and http and
// https requests shown to the request observers only while registered.
#include <gtest/gtest.h>

#include <QNetworkCookie>
#include <optional>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/QivCategory/WKWebViewQivExtension.h"
#include "platform/ui/WebsiteDataStore.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/support/ui/WebEngineProcess.h"

namespace ovra {
namespace {

// The store's profile needs the engine set up before the application object.
[[maybe_unused]] const bool kEngineReady = test::prepareWebEngineProcess();

platform::WebsiteDataStore& store() { return platform::WebsiteDataStore::defaultDataStore(); }

class QivWebSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { store().resetForTesting(); }
  void TearDown() override {
    qivweb::unregisterSchemeForSupportHttpProtocol();
    store().resetForTesting();
  }
  test::UiTestDriver ui;
};

TEST_F(QivWebSettingsTest, UserAgentByType) {
  const QString engine = store().defaultUserAgent();
  struct Case {
    int type;
    std::optional<QString> given;
    QString rightAway;  // the agent right after the call
    QString later;      // once the main queue ran
  };
  const Case cases[] = {
      {0, QString("MyShop/3.2"), "MyShop/3.2", "MyShop/3.2"},
      {1, QString("MyShop/3.2"), engine, engine + "-MyShop/3.2"},
      {7, QString("App"), engine, engine + "-App"},
      {0, QString(""), engine, engine},  // empty: nothing changes
      {1, std::nullopt, engine, engine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    store().setHttpUserAgent(QString());
    qivweb::setCustomUserAgentWithType(c.type, c.given);
    EXPECT_EQ(store().httpUserAgent(), c.rightAway);
    ui.drain();
    EXPECT_EQ(store().httpUserAgent(), c.later);
  }
  EXPECT_EQ(qivweb::getUserAgentWithString("X"), "") << "the answer comes later";
}

TEST_F(QivWebSettingsTest, CookiesAndSchemesReachTheSharedPages) {
  const QDateTime expiry = QDateTime::currentDateTimeUtc().addDays(7);
  qivweb::setCustomCookieWithName("token", "abc", "shop.example.com", "/orders", expiry);
  qivweb::getAllCookies();  // asks and lets the answer go
  std::vector<QNetworkCookie> all;
  store().getAllCookies([&](std::vector<QNetworkCookie> cookies) { all = std::move(cookies); });
  ui.drain();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].name(), "token");
  EXPECT_EQ(all[0].value(), "abc");
  EXPECT_EQ(all[0].domain(), "shop.example.com");
  EXPECT_EQ(all[0].path(), "/orders");
  EXPECT_EQ(all[0].expirationDate().toSecsSinceEpoch(), expiry.toSecsSinceEpoch());

  std::vector<QUrl> seen;
  platform::ObserverToken watching = store().addRequestObserver(
      [&seen](const platform::WebRequestInfo& r) { seen.push_back(r.url); });
  const QUrl urls[] = {QUrl("http://shop.example.com/a"), QUrl("https://shop.example.com/b"),
                       QUrl("ftp://shop.example.com/c")};
  auto request = [&] {
    for (const QUrl& url : urls) store().requestWillStart({url, "GET", true});
  };
  request();
  EXPECT_TRUE(seen.empty()) << "nothing registered yet";
  qivweb::registerSchemeForSupportHttpProtocol();
  request();
  EXPECT_EQ(seen, (std::vector<QUrl>{urls[0], urls[1]}));
  qivweb::unregisterSchemeForSupportHttpProtocol();
  request();
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace ovra
