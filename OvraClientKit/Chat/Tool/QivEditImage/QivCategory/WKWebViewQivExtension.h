// The editor toolbox's web view settings, for the web views that share their website data
// (WebViewOptions::sharesWebsiteData): showing their http and https requests to the
// application's request observers, their user agent, and their cookies. Nothing in the kit's
// own screens calls these; a host that does sets them for every shared page at once.
//
//   qivweb::setCustomUserAgentWithType(1, QString("MyShop/3.2"));   // "<engine agent>-MyShop/3.2"
//   qivweb::setCustomCookieWithName("token", "abc", "shop.example.com", "/", expiry);
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace ovra::qivweb {

// Requests of "http", then "https", go to the website data store's request observers.
void registerSchemeForSupportHttpProtocol();
void unregisterSchemeForSupportHttpProtocol();
// Returns "" at once; once the engine's own agent is known (on the main queue),
// "<that agent>-<text>" becomes the agent of the shared pages.
QString getUserAgentWithString(const QString& text);
// Missing or empty: nothing. Type 0 uses userAgent as it is, any other type appends it to the
// engine's agent through getUserAgentWithString.
void setCustomUserAgentWithType(int type, const std::optional<QString>& userAgent);
void setCustomCookieWithName(const QString& name, const QString& value, const QString& domain,
                             const QString& path, const QDateTime& expiresDate);
// Asks for every cookie of the shared pages and lets the answer go: nothing is returned.
void getAllCookies();

}  // namespace ovra::qivweb
