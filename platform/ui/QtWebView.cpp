#include "platform/ui/QtWebView.h"

#include <QApplication>
#include <QKeyEvent>

#include <signal.h>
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
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/ui/NativeOverlay.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/WebDocumentScheme.h"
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

std::int64_t& rendererMemoryLimitBytes() {
  static std::int64_t limit = QtWebView::kDefaultRendererMemoryLimit;
  return limit;
}

// What a process holds in memory now (its resident set), 0 when it cannot be read.
std::int64_t residentBytesOf(qint64 pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  std::int64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * std::int64_t(sysconf(_SC_PAGESIZE));
}

// A character set means something for text only: on a PDF the engine would show its bytes as
// text instead of opening the viewer.
QString withCharset(const QString& mimeType, const QString& encoding) {
  QString type = mimeType.isEmpty() ? QStringLiteral("text/html") : mimeType;
  const bool text = type.startsWith(QStringLiteral("text/"), Qt::CaseInsensitive) ||
                    type.contains(QStringLiteral("xml"), Qt::CaseInsensitive) ||
                    type.contains(QStringLiteral("json"), Qt::CaseInsensitive);
  if (encoding.isEmpty() || !text) return type;
  return type + QStringLiteral(";charset=") + encoding;
}

bool isPdf(const QString& mimeType) {
  return mimeType.startsWith(QStringLiteral("application/pdf"), Qt::CaseInsensitive);
}

}  // namespace

// Keeps a page that shows only what it was given off the network and the disk: the engine
// already refuses what local content may not fetch, and this refuses whatever it would still
// send (a subframe's navigation, a redirect, a request the setting does not cover).
class QtWebView::NetworkBlock : public QWebEngineUrlRequestInterceptor {
 public:
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    static const QStringList kRemote = {"http", "https", "ws", "wss", "ftp", "file"};
    if (kRemote.contains(info.requestUrl().scheme().toLower())) info.block(true);
  }
};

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
  if (options.localContentOnly) {
    networkBlock_ = std::make_unique<NetworkBlock>();
    page_->setUrlRequestInterceptor(networkBlock_.get());
  }
  // A reply the engine would save instead of show (a file of a type it does not display)
  // leaves nothing on the page: the view says it cannot be shown, and nothing is saved. The
  // engine has told of the stopped load first, so that is the failure reported.
  connect(profile, &QWebEngineProfile::downloadRequested, this,
          [this](QWebEngineDownloadRequest* download) {
            if (!download || download->page() != page_.get()) return;
            download->cancel();
            const QString why = QStringLiteral("the engine does not show this kind of file");
            if (failureReported_) return showLoadFailureState(why);
            failureReported_ = true;
            showLoadFailure(why);
          });
  QWebEngineSettings* settings = page_->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, options.javaScriptEnabled);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  // Content given to the view is local content (WebDocumentScheme): it may show remote
  // pictures as a web page would, unless it is to show only itself.
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                         !options.localContentOnly);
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
  memoryWatch_ =
      MainQueue::current().every(kRendererMemoryCheckInterval, [this] { checkRendererMemory(); });
}

bool QtWebView::setRendererMemoryLimit(std::int64_t bytes) {
  if (bytes < kMinimumRendererMemoryLimit) {
    Log::warning("Web", "renderer memory limit refused (under the minimum): " +
                            std::to_string(bytes) + " bytes");
    return false;
  }
  rendererMemoryLimitBytes() = bytes;
  return true;
}

std::int64_t QtWebView::rendererMemoryLimit() { return rendererMemoryLimitBytes(); }

void QtWebView::checkRendererMemory() {
  const qint64 pid = page_->renderProcessPid();
  if (pid <= 0) return;
  const std::int64_t resident = residentBytesOf(pid);
  if (resident <= rendererMemoryLimit()) return;
  // Ended from here: a page's canvases, typed arrays and WebAssembly memory lie outside the
  // script heap's bound, and would otherwise grow until the system runs out.
  Log::warning("Web",
               "ending a page's renderer that holds " + std::to_string(resident >> 20) + " MB");
  endedForMemory_ = true;
  ::kill(pid_t(pid), SIGKILL);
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
  if (std::exchange(endedForMemory_, false)) {
    showLoadFailure(QStringLiteral("the page's renderer held more than %1 MB and was ended")
                        .arg(rendererMemoryLimit() >> 20));
    return;
  }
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
    stopping_ = false;  // a stop ends the load before it, whose end the engine told first
    failureReported_ = false;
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
    case QWebEngineLoadingInfo::LoadFailedStatus:
      // Also the engine's net::ERR_ABORTED: it refused what it was given.
      failureReported_ = true;
      reportFailure(http ? QStringLiteral("HTTP %1").arg(info.errorCode())
                    : info.errorString().isEmpty()
                        ? QStringLiteral("load failed (error %1)").arg(info.errorCode())
                        : info.errorString());
      return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      loadStopped(info);
      return;
    default:
      break;
  }
  setLoading(false);
}

void QtWebView::loadStopped(const QWebEngineLoadingInfo& info) {
  if (stopping_ || (!refused_.isEmpty() && info.url() == refused_)) {
    setLoading(false);
    return;
  }
  // The engine gave the load up by itself (a reply it will not show, a file it would save):
  // the page did not come.
  failureReported_ = true;
  reportFailure(info.errorString().isEmpty() ? QStringLiteral("the engine stopped the load")
                                             : info.errorString());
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
  forgetDocument();
  // The widget shows the page, so it goes first (out of the overlay's frame); the page goes
  // before its profile.
  overlay_->release();
  if (widget_) std::unique_ptr<QWebEngineView> widget(widget_.data());
  overlay_.reset();
  page_.reset();
}

bool QtWebView::acceptNavigation(const QUrl& url, int type, bool mainFrame) {
  // The content this view was asked to show (and its reload).
  if (mainFrame && !document_.isEmpty() && url == document_) return true;
  auto refuse = [this, &url, mainFrame] {
    if (mainFrame) refused_ = url;  // its stopped load is no failure
    return false;
  };
  if (options().localContentOnly) return refuse();
  if (!approved_.isEmpty() && url == approved_) {
    approved_.clear();
    return true;
  }
  if (!isAllowedUrl(url)) return refuse();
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
  if (answer && *answer == WebPolicy::Allow) return true;
  return refuse();
}

QUrl QtWebView::safeBaseUrl(const QUrl& url) const { return isAllowedUrl(url) ? url : QUrl(); }

void QtWebView::loadRequest(const QUrl& url) {
  if (!isAllowedUrl(url) || options().localContentOnly) {
    reportFailure(QStringLiteral("unsupported URL"));
    return;
  }
  beginLoad();
  noteRequest(url);
  page_->load(url);
}

QByteArray QtWebView::withBase(QByteArray html, const QUrl& baseUrl) const {
  // The page's own address is the document's: relative addresses resolve against the base.
  const QUrl base = safeBaseUrl(baseUrl);
  if (base.isEmpty()) return html;
  return "<base href=\"" + base.toString(QUrl::FullyEncoded).toHtmlEscaped().toLatin1() + "\">" +
         html;
}

void QtWebView::loadHTMLString(const QString& html, const QUrl& baseUrl) {
  noteRequest(baseUrl, QStringLiteral("HTML"));
  showDocument(withBase(html.toUtf8(), baseUrl), QString(),
               QStringLiteral("text/html;charset=UTF-8"));
}

void QtWebView::loadData(const QByteArray& data, const QString& mimeType, const QString& encoding,
                         const QUrl& baseUrl) {
  const QString type = withCharset(mimeType, encoding);
  noteRequest(baseUrl, mimeType.isEmpty() ? QStringLiteral("text/html") : mimeType);
  if (isPdf(type)) enablePdfViewer();
  // Only a page resolves addresses against the base; a PDF has none to resolve.
  const bool html = type.startsWith(QStringLiteral("text/html"), Qt::CaseInsensitive);
  showDocument(html ? withBase(data, baseUrl) : data, QString(), type);
}

void QtWebView::loadFile(const QString& path, const QString& mimeType, const QString& encoding) {
  const QString type = withCharset(mimeType, encoding);
  noteRequest(QUrl(), mimeType);
  if (isPdf(type)) enablePdfViewer();
  showDocument(QByteArray(), path, type);
}

void QtWebView::enablePdfViewer() {
  // The engine's own viewer, for this view's page only; plugins stay off elsewhere.
  QWebEngineSettings* settings = page_->settings();
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
}

void QtWebView::showDocument(QByteArray bytes, const QString& filePath, const QString& mimeType) {
  beginLoad();
  forgetDocument();
  document_ =
      WebDocumentScheme::of(*page_->profile()).add({std::move(bytes), filePath, mimeType.toUtf8()});
  page_->load(document_);
}

void QtWebView::forgetDocument() {
  if (document_.isEmpty()) return;
  WebDocumentScheme::of(*page_->profile()).remove(document_);
  document_.clear();
}

void QtWebView::stopLoading() {
  stopping_ = true;
  page_->triggerAction(QWebEnginePage::Stop);
}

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
