// What the web views that share their website data have in common: one off-the-record engine
// profile (cookies, cache and page storage in memory, nothing written to disk), its user
// agent, its cookie store and which URL schemes' requests the application's request observers
// see. Web views made with WebViewOptions::sharesWebsiteData use it; the others keep a profile
// of their own. The profile lives while a page made with it does: when the last goes, so do
// the profile and what the pages left in it (their cookies, cache and storage), and the next
// page gets a new one. removeAllWebsiteData() starts the shared pages afresh at once: the pages
// made after it find no cookie, cache or storage of before.
// Process-wide, main thread only. The agent, the cookies set through the store, the schemes
// and the observers are the store's own: they outlive the profiles (and are kept where the
// engine cannot start), and every new profile gets them.
//
//   auto& store = WebsiteDataStore::defaultDataStore();
//   store.setHttpUserAgent(store.defaultUserAgent() + "-MyApp/2.0");
//   store.setCookie(cookie);
//   store.registerSchemeForCustomProtocol("https");
//   ObserverToken t = store.addRequestObserver([](const WebRequestInfo& r) { ... });
#pragma once

#include <QNetworkCookie>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/foundation/ObserverToken.h"

class QWebEngineProfile;

namespace ovra::platform {

// A request a shared web view is about to make.
struct WebRequestInfo {
  QUrl url;
  QString method;
  bool mainFrame = false;
};

class WebsiteDataStore {
 public:
  using RequestObserver = std::function<void(const WebRequestInfo&)>;
  using CookiesHandler = std::function<void(std::vector<QNetworkCookie>)>;

  static WebsiteDataStore& defaultDataStore();

  // The profile the shared pages use now; nullptr while no page holds one.
  QWebEngineProfile* profile() const;
  // The shared profile, made when no page holds one; nullptr where the engine cannot start.
  // A page keeps the profile it was made with for as long as it lives, also after
  // removeAllWebsiteData() gave the pages made later a new one.
  std::shared_ptr<QWebEngineProfile> sharedProfile();

  // Every kind of website data the shared pages keep (cookies, including those set through
  // here, the cache, page storage) is gone for the pages made from now on; the user agent,
  // the schemes and the request observers stay. Pages made before keep what they have.
  void removeAllWebsiteData();

  // The engine's own agent (what pages read as navigator.userAgent before any change).
  QString defaultUserAgent();
  QString httpUserAgent();
  // "" goes back to the engine's own agent.
  void setHttpUserAgent(const QString& userAgent);

  // Sets (or replaces: same name, domain and path) a cookie for the shared pages.
  void setCookie(const QNetworkCookie& cookie);
  // Every cookie of the shared pages (those the live profile's pages were given and those set
  // through here), on the main queue.
  void getAllCookies(CookiesHandler handler);

  // Requests of a registered scheme ("http", "https") are shown to the request observers
  // before they start; the observers see, they do not change or stop them.
  void registerSchemeForCustomProtocol(const QString& scheme);
  void unregisterSchemeForCustomProtocol(const QString& scheme);
  bool isSchemeRegistered(const QString& scheme) const;
  ObserverToken addRequestObserver(RequestObserver observer);
  // Called for each request of a shared page (the engine's request hook, tests).
  void requestWillStart(const WebRequestInfo& request);

  // Forgets the agent, cookies, schemes and observers (tests); a live profile stays.
  void resetForTesting();

 private:
  class Interceptor;

  WebsiteDataStore();
  ~WebsiteDataStore();
  static QString cookieKey(const QNetworkCookie& cookie);
  std::shared_ptr<QWebEngineProfile> makeProfile();
  // The last holder of a profile let it go.
  void profileReleased(QWebEngineProfile* profile);

  // The application owns the profile (it goes before the engine at exit, should a page still
  // hold it); the pages made with it hold it while they live.
  QPointer<QWebEngineProfile> profile_;
  std::weak_ptr<QWebEngineProfile> current_;
  std::unique_ptr<Interceptor> interceptor_;
  QString defaultUserAgent_;
  QString userAgent_;
  std::map<QString, QNetworkCookie> cookies_;      // set through the store
  std::map<QString, QNetworkCookie> pageCookies_;  // in the live profile's cookie store
  QSet<QString> schemes_;
  std::map<int, RequestObserver> observers_;
  int nextObserver_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ovra::platform
