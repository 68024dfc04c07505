// What the web views that share their website data have in common: one off-the-record engine
// profile (cookies, cache and page storage in memory, nothing written to disk), its user
// agent, its cookie store and which URL schemes' requests the application's request observers
// see. Web views made with WebViewOptions::sharesWebsiteData use it; the others keep a profile
// of their own. removeAllWebsiteData() starts the shared pages afresh: the pages made after it
// find no cookie, cache or storage of before.
// Process-wide, main thread only. Where the engine cannot start the store keeps the agent
// and cookies itself, so settings made before or without it are not lost.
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

  // The shared profile, made on first use; nullptr where the engine cannot start.
  QWebEngineProfile* profile();
  // The same, held: a page keeps the profile it was made with for as long as it lives, also
  // after removeAllWebsiteData() gave the pages made later a new one.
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
  // Every cookie of the shared pages (those they were given and those set through here), on
  // the main queue.
  void getAllCookies(CookiesHandler handler);

  // Requests of a registered scheme ("http", "https") are shown to the request observers
  // before they start; the observers see, they do not change or stop them.
  void registerSchemeForCustomProtocol(const QString& scheme);
  void unregisterSchemeForCustomProtocol(const QString& scheme);
  bool isSchemeRegistered(const QString& scheme) const;
  ObserverToken addRequestObserver(RequestObserver observer);
  // Called for each request of a shared page (the engine's request hook, tests).
  void requestWillStart(const WebRequestInfo& request);

  // Forgets the agent, cookies, schemes and observers (tests); the profile stays.
  void resetForTesting();

 private:
  class Interceptor;

  WebsiteDataStore();
  ~WebsiteDataStore();
  static QString cookieKey(const QNetworkCookie& cookie);
  void makeProfile();

  // The application owns the profile (it goes before the engine at exit); the pages made
  // with it hold it while they live.
  QPointer<QWebEngineProfile> profile_;
  std::shared_ptr<QWebEngineProfile> held_;
  std::unique_ptr<Interceptor> interceptor_;
  bool profileTried_ = false;
  QString defaultUserAgent_;
  QString userAgent_;
  std::map<QString, QNetworkCookie> cookies_;
  QSet<QString> schemes_;
  std::map<int, RequestObserver> observers_;
  int nextObserver_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ovra::platform
