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

QWebEngineProfile* WebsiteDataStore::profile() const {
  return current_.expired() ? nullptr : profile_.data();
}

std::shared_ptr<QWebEngineProfile> WebsiteDataStore::sharedProfile() {
  if (std::shared_ptr<QWebEngineProfile> live = current_.lock()) {
    // Gone with the application at exit: nothing is handed out then.
    return profile_ ? live : nullptr;
  }
  return makeProfile();
}

void WebsiteDataStore::removeAllWebsiteData() {
  cookies_.clear();
  pageCookies_.clear();
  // A fresh off-the-record profile holds nothing: the old one goes with its last page.
  current_.reset();
  profile_.clear();
}

void WebsiteDataStore::profileReleased(QWebEngineProfile* released) {
  if (profile_.data() != released) return;  // an older one: the live one's cookies stay
  pageCookies_.clear();
  profile_.clear();
}

std::shared_ptr<QWebEngineProfile> WebsiteDataStore::makeProfile() {
  // An engine that refuses to start would end the process: nothing is made then.
  if (!QCoreApplication::instance() || !QtWebView::engineStartRefusal().isEmpty()) return {};
  QtWebView::prepareEngine();
  // The application owns the profile, so that it goes before the engine does at exit; else
  // it goes with the last page that holds it.
  auto* made = new QWebEngineProfile(QCoreApplication::instance());
  std::shared_ptr<QWebEngineProfile> held(
      made, [this, alive = std::weak_ptr<int>(alive_),
             guarded = QPointer<QWebEngineProfile>(made)](QWebEngineProfile* released) {
        if (!alive.expired()) profileReleased(released);
        if (guarded) guarded->deleteLater();  // after its pages have gone
      });
  profile_ = made;
  current_ = held;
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
                     if (profile_.data() == current) pageCookies_[cookieKey(c)] = c;
                   });
  QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, current,
                   [this, current](const QNetworkCookie& c) {
                     if (profile_.data() != current) return;
                     pageCookies_.erase(cookieKey(c));
                     cookies_.erase(cookieKey(c));
                   });
  for (const auto& [key, cookie] : cookies_) store->setCookie(cookie);
  return held;
}

// --- User agent -------------------------------------------------------------------------------

QString WebsiteDataStore::defaultUserAgent() {
  // Known once a profile was made; one made only to read it goes at once.
  if (defaultUserAgent_.isEmpty()) (void)sharedProfile();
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
  std::map<QString, QNetworkCookie> byKey = cookies_;
  for (const auto& [key, cookie] : pageCookies_) byKey[key] = cookie;
  std::vector<QNetworkCookie> all;
  all.reserve(byKey.size());
  for (const auto& [key, cookie] : byKey) all.push_back(cookie);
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
  if (QWebEngineProfile* live = profile()) live->cookieStore()->deleteAllCookies();
  cookies_.clear();
  pageCookies_.clear();
  schemes_.clear();
  observers_.clear();
}

}  // namespace ovra::platform
