#include "platform/ui/QtWebView.h"

#include <QApplication>
#include <QKeyEvent>

#include <unistd.h>
#include <QCoreApplication>
#include <QGraphicsView>
#include <QPainter>
#include <QPixmap>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/ui/NativeOverlay.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/WebsiteDataStore.h"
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
    : WebView(frame, options), overlay_(std::make_unique<NativeOverlay>(*this)) {
  prepareEngine();
  if (options.sharesWebsiteData)
    sharedProfile_ = WebsiteDataStore::defaultDataStore().sharedProfile();
  QWebEngineProfile* profile = sharedProfile_.get();
  if (!profile) {
    profile_ = std::make_unique<QWebEngineProfile>();
    // A profile without a storage name is off the record: nothing reaches the disk.
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile = profile_.get();
  }
  page_ = std::make_unique<Page>(profile, *this);
  // A reply the engine would save instead of show (a file of a type it does not display)
  // leaves nothing on the page: the view says it cannot be shown, and nothing is saved.
  connect(profile, &QWebEngineProfile::downloadRequested, this,
          [this](QWebEngineDownloadRequest* download) {
            if (!download || download->page() != page_.get()) return;
            download->cancel();
            showLoadFailure(QStringLiteral("the engine does not show this kind of file"));
          });
  QWebEngineSettings* settings = page_->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, options.javaScriptEnabled);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  connect(page_.get(), &QWebEnginePage::loadStarted, this, [this] { reportStart(); });
  connect(page_.get(), &QWebEnginePage::loadProgress, this,
          [this](int p) { updateProgress(p / 100.0); });
  // The load's end is told by its loading report, which comes after loadFinished and says
  // why a load did not succeed (an error reply, no answer, or stopped and turned down).
  connect(page_.get(), &QWebEnginePage::loadFinished, this, [this](bool) {
    updateProgress(1.0);
    setNeedsDisplay();
  });
  connect(page_.get(), &QWebEnginePage::loadingChanged, this,
          [this](const QWebEngineLoadingInfo& info) { loadEnded(info); });
  connect(page_.get(), &QWebEnginePage::titleChanged, this,
          [this](const QString& t) { updateTitle(t); });
  connect(page_.get(), &QWebEnginePage::urlChanged, this, [this](const QUrl& u) { updateUrl(u); });
  connect(page_.get(), &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
            rendererEnded(int(status), exitCode);
          });
}

QString QtWebView::startRefusalFor(bool root, bool disableSandboxSet,
                                   const QByteArray& chromiumFlags, const QStringList& arguments) {
  if (!root || disableSandboxSet) return {};
  for (const QByteArray& flag : chromiumFlags.split(' ')) {
    if (flag.trimmed() == "--no-sandbox") return {};
  }
  // Arguments reach the engine only after its own marker.
  const qsizetype marker = arguments.indexOf(QStringLiteral("--webEngineArgs"));
  if (marker >= 0 && arguments.indexOf(QStringLiteral("--no-sandbox"), marker + 1) > marker) {
    return {};
  }
  return QStringLiteral(
      "the web engine does not start as root without its sandbox switch "
      "(QTWEBENGINE_DISABLE_SANDBOX=1)");
}

QString QtWebView::engineStartRefusal() {
  const QStringList arguments =
      QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
  return startRefusalFor(geteuid() == 0, qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                         qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), arguments);
}

void QtWebView::rendererEnded(int status, int exitCode) {
  if (status == QWebEnginePage::NormalTerminationStatus) return;
  // What the page showed is gone: no stale picture, no blank page over the view.
  painted_ = false;
  overlay_->release();
  if (widget_) widget_->hide();
  const char* why = status == QWebEnginePage::KilledTerminationStatus    ? "was killed"
                    : status == QWebEnginePage::CrashedTerminationStatus ? "crashed"
                                                                         : "ended abnormally";
  showLoadFailure(QStringLiteral("the page's renderer %1 (exit code %2)")
                      .arg(QString::fromLatin1(why))
                      .arg(exitCode));
}

void QtWebView::loadEnded(const QWebEngineLoadingInfo& info) {
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
    updateHttpStatus(0);
    return;
  }
  const bool http = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
  if (http) updateHttpStatus(info.errorCode());
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      painted_ = true;
      setNeedsDisplay();
      reportFinish();
      return;
    case QWebEngineLoadingInfo::LoadFailedStatus: {
      constexpr int kAborted = -3;  // stopped, or turned down by a policy: nothing failed
      if (info.errorCode() == kAborted) break;
      reportFailure(http                           ? QStringLiteral("HTTP %1").arg(info.errorCode())
                    : info.errorString().isEmpty() ? QStringLiteral("load failed")
                                                   : info.errorString());
      return;
    }
    default:
      break;
  }
  setLoading(false);
}

QByteArray QtWebView::engineFlagsWith(const QByteArray& flags) {
  QByteArray out = flags.trimmed();
  auto add = [&out](const QByteArray& name, const QByteArray& flag) {
    if (out.contains(name)) return;
    if (!out.isEmpty()) out += ' ';
    out += flag;
  };
  add("--js-flags", "--js-flags=--max-old-space-size=" + QByteArray::number(kScriptHeapMegabytes));
  add("--renderer-process-limit", "--renderer-process-limit=1");
  return out;
}

void QtWebView::prepareEngine() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", engineFlagsWith(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
}

void QtWebView::beginLoad() {
  if (loadFailure().isEmpty()) return;
  clearLoadFailure();
  placeWidget();
}

qint64 QtWebView::renderProcessPid() const { return page_->renderProcessPid(); }

QtWebView::~QtWebView() {
  // The widget shows the page, so it goes first (out of the overlay's frame); the page goes
  // before its profile.
  overlay_->release();
  if (widget_) std::unique_ptr<QWebEngineView> widget(widget_.data());
  overlay_.reset();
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
  beginLoad();
  noteRequest(url);
  page_->load(url);
}

void QtWebView::loadHTMLString(const QString& html, const QUrl& baseUrl) {
  beginLoad();
  ownContentLoad_ = true;
  noteRequest(baseUrl, QStringLiteral("HTML"));
  page_->setHtml(html, safeBaseUrl(baseUrl));
}

void QtWebView::loadData(const QByteArray& data, const QString& mimeType, const QString& encoding,
                         const QUrl& baseUrl) {
  beginLoad();
  ownContentLoad_ = true;
  QString type = mimeType.isEmpty() ? QStringLiteral("text/html") : mimeType;
  noteRequest(baseUrl, type);
  QUrl base = safeBaseUrl(baseUrl);
  if (type.compare(QStringLiteral("application/pdf"), Qt::CaseInsensitive) == 0) {
    // The engine's own viewer, for this view's page only; plugins stay off elsewhere. Given
    // a web base URL the engine does not open its viewer, and a PDF resolves nothing
    // against it, so the document goes without one.
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    base = QUrl();
  }
  // A character set means something for text only: on a PDF the engine would show its bytes
  // as text instead of opening the viewer.
  const bool text = type.startsWith(QStringLiteral("text/"), Qt::CaseInsensitive) ||
                    type.contains(QStringLiteral("xml"), Qt::CaseInsensitive) ||
                    type.contains(QStringLiteral("json"), Qt::CaseInsensitive);
  if (!encoding.isEmpty() && text) type += QStringLiteral(";charset=") + encoding;
  page_->setContent(data, type, base);
}

void QtWebView::stopLoading() { page_->triggerAction(QWebEnginePage::Stop); }

void QtWebView::reload() {
  beginLoad();
  page_->triggerAction(QWebEnginePage::Reload);
}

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

bool QtWebView::showsPdfViewer() const {
  const QWebEngineSettings* settings = page_->settings();
  return settings->testAttribute(QWebEngineSettings::PluginsEnabled) &&
         settings->testAttribute(QWebEngineSettings::PdfViewerEnabled);
}

void QtWebView::layoutSubviews() {
  WebView::layoutSubviews();
  placeWidget();
}

void QtWebView::didMoveToWindow() {
  WebView::didMoveToWindow();
  placeWidget();
}

void QtWebView::ensureWidget() {
  if (widget_) return;
  auto widget = std::make_unique<QWebEngineView>();
  widget->setPage(page_.get());
  widget->setContextMenuPolicy(Qt::NoContextMenu);  // no long-press menu over pages
  widget_ = widget.release();                       // deleted in the destructor
  // The page's input widget is made by the engine later: watch the keys the application
  // hands to anything inside the page.
  qApp->installEventFilter(this);
}

bool QtWebView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !widget_) return WebView::eventFilter(watched, event);
  auto* target = qobject_cast<QWidget*>(watched);
  if (!target || (target != widget_ && !widget_->isAncestorOf(target))) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  Window* w = window();
  if (!w) return false;
  // Before the page sees the key: a screen that goes back takes it, else the page has it.
  return w->sendNavigationKey({key->key(), int(key->modifiers()), key->text()});
}

void QtWebView::placeWidget() {
  Window* w = window();
  if (!w || !loadFailure().isEmpty()) {
    overlay_->release();
    if (widget_) widget_->hide();
    return;
  }
  ensureWidget();
  if (QGraphicsView* gv = w->graphicsView()) {
    widget_->setAttribute(Qt::WA_DontShowOnScreen, false);
    if (page_->zoomFactor() != 1.0) page_->setZoomFactor(1.0);
    overlay_->show(widget_, gv);
    return;
  }
  // An offscreen window: the page lives in a top level that is never put on screen, so that
  // it lays out and paints at the view's size and renders can grab it. It is drawn at the
  // screen's scale (zoomed, so that its layout width stays the view's), for sharp renders.
  overlay_->release();
  widget_->setAttribute(Qt::WA_DontShowOnScreen, true);
  const double scale = std::max(1.0, ScreenProfile::main().scale());
  if (page_->zoomFactor() != scale) page_->setZoomFactor(scale);
  const QSize size = (bounds().size() * scale).toSize().expandedTo(QSize(1, 1));
  if (widget_->size() != size) widget_->resize(size);
  if (!widget_->isVisible()) widget_->show();
}

QImage QtWebView::grabContent(double scale) const {
  if (!widget_ || !painted_ || !window()) return {};
  const QPixmap shot = widget_->grab();
  if (shot.isNull()) return {};
  QImage image = shot.toImage();
  const QSize pixels = (bounds().size() * scale).toSize();
  if (image.size() != pixels && !pixels.isEmpty()) {
    image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  image.setDevicePixelRatio(scale);
  return image;
}

void QtWebView::draw(QPainter& painter) {
  if (!loadFailure().isEmpty()) {
    drawPlaceholder(painter);  // no page over the view now: the scene shows the failure
    return;
  }
  // A shown window's scene paints a widget: the page itself is on top there. The first paint
  // after the window was shown is the sign to move the page over the view.
  if (painter.device() && painter.device()->devType() == QInternal::Widget) {
    if (!overlay_->isShowing() && !placementPosted_) {
      placementPosted_ = true;
      QPointer<QtWebView> self(this);
      MainQueue::current().post([self] {
        if (!self) return;
        self->placementPosted_ = false;
        self->placeWidget();
      });
    }
    return;
  }
  const double scale = std::sqrt(std::fabs(painter.deviceTransform().determinant()));
  const QImage content = grabContent(scale > 0 ? scale : 1);
  if (content.isNull()) {
    drawPlaceholder(painter);
    return;
  }
  painter.drawImage(bounds(), content);
}

}  // namespace ovra::platform
