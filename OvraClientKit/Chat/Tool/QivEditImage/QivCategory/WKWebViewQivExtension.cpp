/*
 * Changes the one default website data store, so each setting reaches the pages that share it.
 * Custom agents either go straight to the store or are built on the engine's agent in a main queue
 * task. Cookies are assembled here and handed to the same store.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivCategory/WKWebViewQivExtension.h"

#include <QNetworkCookie>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/WebsiteDataStore.h"

namespace ovra::qivweb {
namespace {

platform::WebsiteDataStore& store() { return platform::WebsiteDataStore::defaultDataStore(); }

}  // namespace

void registerSchemeForSupportHttpProtocol() {
  store().registerSchemeForCustomProtocol(QStringLiteral("http"));
  store().registerSchemeForCustomProtocol(QStringLiteral("https"));
}

void unregisterSchemeForSupportHttpProtocol() {
  store().unregisterSchemeForCustomProtocol(QStringLiteral("http"));
  store().unregisterSchemeForCustomProtocol(QStringLiteral("https"));
}

QString getUserAgentWithString(const QString& text) {
  // The engine's profile tells its agent without a probe page; the answer still comes later,
  // as a page's script answer would.
  platform::MainQueue::current().post([text] {
    // The two-argument arg() fills both places in one pass, so a percent marker inside text stays
    // as written.
    store().setHttpUserAgent(QStringLiteral("%1-%2").arg(store().defaultUserAgent(), text));
  });
  // The agent isn't set yet at this point, so callers can't use the result.
  return QString();
}

void setCustomUserAgentWithType(int type, const std::optional<QString>& userAgent) {
  if (!userAgent || userAgent->isEmpty()) return;
  if (type == 0) {
    store().setHttpUserAgent(*userAgent);
    return;
  }
  getUserAgentWithString(*userAgent);
}

void setCustomCookieWithName(const QString& name, const QString& value, const QString& domain,
                             const QString& path, const QDateTime& expiresDate) {
  QNetworkCookie cookie(name.toUtf8(), value.toUtf8());
  cookie.setDomain(domain);
  cookie.setPath(path);
  // An invalid date makes this a session cookie.
  cookie.setExpirationDate(expiresDate);
  store().setCookie(cookie);
}

void getAllCookies() {
  store().getAllCookies([](const std::vector<QNetworkCookie>&) {});
}

}  // namespace ovra::qivweb
