#include "platform/ui/WebsiteDataStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/QtWebView.h"

namespace ovra::platform {
namespace {

// What pages read before anything of the engine runs.
constexpr char kFallbackUserAgent[] = "Mozilla/5.0 (X11; Linux x86_64)";

}  // namespace

// The engine's request hook (called on the main thread): hands each request to the store.
class WebsiteDataStore::Interceptor : public QWebEngineUrlRequestInterceptor {
 public:
  explicit Interceptor(WebsiteDataStore& store) : store_(store) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    store_.requestWillStart(
        WebRequestInfo{info.requestUrl(), QString::fromLatin1(info.requestMethod()),
                       info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame});
  }

 private:
  WebsiteDataStore& store_;
};

WebsiteDataStore& WebsiteDataStore::defaultDataStore() {
  static WebsiteDataStore store;
  return store;
}

WebsiteDataStore::WebsiteDataStore() = default;

WebsiteDataStore::~WebsiteDataStore() {
  if (profile_) profile_->setUrlRequestInterceptor(nullptr);
}

QWebEngineProfile* WebsiteDataStore::profile() { return sharedProfile().get(); }

std::shared_ptr<QWebEngineProfile> WebsiteDataStore::sharedProfile() {
  if (!profileTried_) makeProfile();
  // Gone with the application at exit: nothing is handed out then.
  if (!profile_) return {};
  return held_;
}

void WebsiteDataStore::removeAllWebsiteData() {
  cookies_.clear();
  if (!held_) return;  // no page has made any yet
  // A fresh off-the-record profile holds nothing: the old one goes with its last page.
  held_.reset();
  profile_.clear();
  profileTried_ = false;
}

void WebsiteDataStore::makeProfile() {
  profileTried_ = true;
  // An engine that refuses to start would end the process: nothing is made then.
  if (!QCoreApplication::instance() || !QtWebView::engineStartRefusal().isEmpty()) return;
  QtWebView::prepareEngine();
  // The application owns the profile, so that it goes before the engine does at exit; else
  // it goes with the last page or store that holds it.
  auto* made = new QWebEngineProfile(QCoreApplication::instance());
  profile_ = made;
  held_ = std::shared_ptr<QWebEngineProfile>(
      made, [guarded = QPointer<QWebEngineProfile>(made)](QWebEngineProfile*) {
        if (guarded) guarded->deleteLater();  // after its pages have gone
      });
  QWebEngineProfile* current = made;
  // Off the record (no storage name): cache and cookies stay in memory.
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  defaultUserAgent_ = profile_->httpUserAgent();
  if (!userAgent_.isEmpty()) profile_->setHttpUserAgent(userAgent_);
  // One hook for every profile the store makes: older pages' requests are seen as well.
  if (!interceptor_) interceptor_ = std::make_unique<Interceptor>(*this);
  profile_->setUrlRequestInterceptor(interceptor_.get());
  QWebEngineCookieStore* store = profile_->cookieStore();
  // Only the current profile's cookies are the store's: an older page's are its own.
  QObject::connect(store, &QWebEngineCookieStore::cookieAdded, current,
                   [this, current](const QNetworkCookie& c) {
                     if (profile_.data() == current) cookies_[cookieKey(c)] = c;
                   });
  QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, current,
                   [this, current](const QNetworkCookie& c) {
                     if (profile_.data() == current) cookies_.erase(cookieKey(c));
                   });
  for (const auto& [key, cookie] : cookies_) store->setCookie(cookie);
}

// --- User agent -------------------------------------------------------------------------------

QString WebsiteDataStore::defaultUserAgent() {
  profile();
  return defaultUserAgent_.isEmpty() ? QString::fromLatin1(kFallbackUserAgent) : defaultUserAgent_;
}

QString WebsiteDataStore::httpUserAgent() {
  return userAgent_.isEmpty() ? defaultUserAgent() : userAgent_;
}

void WebsiteDataStore::setHttpUserAgent(const QString& userAgent) {
  userAgent_ = userAgent;
  if (QWebEngineProfile* p = profile()) p->setHttpUserAgent(httpUserAgent());
}

// --- Cookies ----------------------------------------------------------------------------------

QString WebsiteDataStore::cookieKey(const QNetworkCookie& cookie) {
  return cookie.domain() + QLatin1Char('\n') + cookie.path() + QLatin1Char('\n') +
         QString::fromUtf8(cookie.name());
}

void WebsiteDataStore::setCookie(const QNetworkCookie& cookie) {
  cookies_[cookieKey(cookie)] = cookie;
  if (QWebEngineProfile* p = profile()) p->cookieStore()->setCookie(cookie);
}

void WebsiteDataStore::getAllCookies(CookiesHandler handler) {
  if (!handler) return;
  std::vector<QNetworkCookie> all;
  for (const auto& [key, cookie] : cookies_) all.push_back(cookie);
  MainQueue::current().post(
      [handler = std::move(handler), all = std::move(all)]() mutable { handler(std::move(all)); });
}

// --- Request observation ----------------------------------------------------------------------

void WebsiteDataStore::registerSchemeForCustomProtocol(const QString& scheme) {
  if (!scheme.isEmpty()) schemes_.insert(scheme.toLower());
}

void WebsiteDataStore::unregisterSchemeForCustomProtocol(const QString& scheme) {
  schemes_.remove(scheme.toLower());
}

bool WebsiteDataStore::isSchemeRegistered(const QString& scheme) const {
  return schemes_.contains(scheme.toLower());
}

ObserverToken WebsiteDataStore::addRequestObserver(RequestObserver observer) {
  const int id = nextObserver_++;
  observers_[id] = std::move(observer);
  return ObserverToken([this, id, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.expired()) observers_.erase(id);
  });
}

void WebsiteDataStore::requestWillStart(const WebRequestInfo& request) {
  if (!isSchemeRegistered(request.url.scheme())) return;
  // A copy: an observer may stop observing while it is told.
  const auto observers = observers_;
  for (const auto& [id, observer] : observers) {
    if (observer) observer(request);
  }
}

void WebsiteDataStore::resetForTesting() {
  setHttpUserAgent(QString());
  if (profile_) profile_->cookieStore()->deleteAllCookies();
  cookies_.clear();
  schemes_.clear();
  observers_.clear();
}

}  // namespace ovra::platform
