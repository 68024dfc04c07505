#include "platform/ui/QtWebView.h"

#include <QGraphicsView>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <optional>

#include "platform/ui/Window.h"

namespace ovra::platform {
namespace {

WebNavigationType toType(int type) {
  switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
      return WebNavigationType::LinkActivated;
    case QWebEnginePage::NavigationTypeFormSubmitted:
      return WebNavigationType::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
      return WebNavigationType::BackForward;
    case QWebEnginePage::NavigationTypeReload:
      return WebNavigationType::Reload;
    case QWebEnginePage::NavigationTypeRedirect:
      return WebNavigationType::Redirect;
    default:
      return WebNavigationType::Other;
  }
}

}  // namespace

// Routes the engine's navigation questions to the owner's policy callbacks.
class QtWebView::Page : public QWebEnginePage {
 public:
  Page(QWebEngineProfile* profile, QtWebView& owner) : QWebEnginePage(profile), owner_(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    return owner_.acceptNavigation(url, type, isMainFrame);
  }

 private:
  QtWebView& owner_;
};

QtWebView::QtWebView(const QRectF& frame, const WebViewOptions& options)
    : WebView(frame, options), profile_(std::make_unique<QWebEngineProfile>()) {
  // A profile without a storage name is off the record: nothing reaches the disk.
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  page_ = std::make_unique<Page>(profile_.get(), *this);
  QWebEngineSettings* settings = page_->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, options.javaScriptEnabled);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  connect(page_.get(), &QWebEnginePage::loadStarted, this, [this] { reportStart(); });
  connect(page_.get(), &QWebEnginePage::loadProgress, this,
          [this](int p) { updateProgress(p / 100.0); });
  connect(page_.get(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
    updateProgress(1.0);
    if (ok) {
      reportFinish();
    } else {
      reportFailure(QStringLiteral("load failed"));
    }
  });
  connect(page_.get(), &QWebEnginePage::titleChanged, this,
          [this](const QString& t) { updateTitle(t); });
  connect(page_.get(), &QWebEnginePage::urlChanged, this, [this](const QUrl& u) { updateUrl(u); });
}

QtWebView::~QtWebView() {
  // The widget shows the page, so it goes first; the page goes before its profile.
  if (widget_) std::unique_ptr<QWebEngineView> widget(widget_.data());
  page_.reset();
}

bool QtWebView::acceptNavigation(const QUrl& url, int type, bool mainFrame) {
  const QString scheme = url.scheme().toLower();
  if (ownContentLoad_ && mainFrame && (scheme == "data" || scheme == "about")) {
    ownContentLoad_ = false;  // the string or data this view was asked to show
    return true;
  }
  if (!approved_.isEmpty() && url == approved_) {
    approved_.clear();
    return true;
  }
  if (!isAllowedUrl(url)) return false;
  std::optional<WebPolicy> answer;
  bool deciding = true;
  QPointer<QtWebView> self(this);
  decide({url, toType(type), mainFrame}, [self, url, &answer, &deciding](WebPolicy policy) {
    if (deciding) {
      answer = policy;
      return;
    }
    // Answered later: the engine has moved on, so start the approved load again.
    if (!self || policy != WebPolicy::Allow) return;
    self->approved_ = url;
    self->page_->load(url);
  });
  deciding = false;
  return answer && *answer == WebPolicy::Allow;
}

QUrl QtWebView::safeBaseUrl(const QUrl& url) const { return isAllowedUrl(url) ? url : QUrl(); }

void QtWebView::loadRequest(const QUrl& url) {
  if (!isAllowedUrl(url)) {
    reportFailure(QStringLiteral("unsupported URL"));
    return;
  }
  page_->load(url);
}

void QtWebView::loadHTMLString(const QString& html, const QUrl& baseUrl) {
  ownContentLoad_ = true;
  page_->setHtml(html, safeBaseUrl(baseUrl));
}

void QtWebView::loadData(const QByteArray& data, const QString& mimeType, const QString& encoding,
                         const QUrl& baseUrl) {
  ownContentLoad_ = true;
  QString type = mimeType.isEmpty() ? QStringLiteral("text/html") : mimeType;
  if (!encoding.isEmpty()) type += QStringLiteral(";charset=") + encoding;
  page_->setContent(data, type, safeBaseUrl(baseUrl));
}

void QtWebView::stopLoading() { page_->triggerAction(QWebEnginePage::Stop); }

void QtWebView::reload() { page_->triggerAction(QWebEnginePage::Reload); }

bool QtWebView::canGoBack() const { return page_->history()->canGoBack(); }

void QtWebView::goBack() { page_->triggerAction(QWebEnginePage::Back); }

void QtWebView::evaluateJavaScript(const QString& script,
                                   std::function<void(const QVariant&)> completion) {
  if (!options().javaScriptEnabled) {
    if (completion) completion(QVariant());
    return;
  }
  QPointer<QtWebView> self(this);
  page_->runJavaScript(script, [self, completion = std::move(completion)](const QVariant& v) {
    if (self && completion) completion(v);
  });
}

void QtWebView::layoutSubviews() {
  WebView::layoutSubviews();
  placeWidget();
}

void QtWebView::didMoveToWindow() {
  WebView::didMoveToWindow();
  placeWidget();
}

void QtWebView::placeWidget() {
  Window* w = window();
  QGraphicsView* gv = w ? w->graphicsView() : nullptr;
  if (!gv) {
    if (widget_) widget_->hide();
    return;
  }
  if (!widget_) {
    auto widget = std::make_unique<QWebEngineView>();
    widget->setPage(page_.get());
    widget->setContextMenuPolicy(Qt::NoContextMenu);  // no long-press menu over pages
    widget_ = widget.release();                       // owned by the viewport from here on
  }
  widget_->setParent(gv->viewport());
  widget_->setGeometry(gv->mapFromScene(mapRectToScene(bounds())).boundingRect());
  widget_->setVisible(!isHidden());
}

}  // namespace ovra::platform
