#include "OvraClientKit/Chat/ViewController/BrakBaseWebViewController.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <QColor>
#include <QFileInfo>
#include <QPointer>
#include <QUrlQuery>
#include <filesystem>
#include <system_error>
#include <vector>

#include "OvraClientKit/Category/KitFailureLog.h"
#include "OvraClientKit/Category/StringExtension.h"
#include "OvraClientKit/Chat/Model/KoxMediaFetch.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/ui/Image.h"
#include "platform/ui/MimeType.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/View.h"
#include "platform/ui/WebsiteDataStore.h"

namespace ovra {

namespace {

constexpr std::string_view kLogPrefix = "BrakBaseWeb";

// Bytes in a legacy encoding as text; nullopt when a byte sequence is not valid in it.
std::optional<QString> decodeWith(const char* encoding, const std::string& bytes) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(encoding, &status);
  if (U_FAILURE(status)) return std::nullopt;
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  std::vector<UChar> out(bytes.size() * 2 + 1);
  const int32_t length = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                       bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  ucnv_close(converter);
  if (U_FAILURE(status)) return std::nullopt;
  return QString(reinterpret_cast<const QChar*>(out.data()), length);
}

template <class T>
std::shared_ptr<T> lockAs(const std::weak_ptr<platform::ViewController>& weak) {
  return std::static_pointer_cast<T>(weak.lock());
}

// A text file as the page shows it; nullopt when no encoding decodes it.
std::optional<QString> textPageOf(const std::string& bytes) {
  const std::optional<QString> decoded = BrakBaseWebViewController::decodeText(bytes);
  if (!decoded) return std::nullopt;
  return kit::stringext::htmlOfText(*decoded);
}

// A stored text file's page; read is false when the file could not be read whole.
struct StoredTextPage {
  bool read = false;
  std::optional<QString> html;
};

// A fetched text file's page; its bytes come back when no encoding decodes them, to be shown
// as plain text. made is false when the work could not run.
struct FetchedTextPage {
  bool made = false;
  std::optional<QString> html;
  std::string bytes;
};

FetchedTextPage fetchedTextPage(std::string bytes) {
  FetchedTextPage page{true, textPageOf(bytes), {}};
  if (!page.html) page.bytes = std::move(bytes);
  return page;
}

// A reply's type without its parameters ("text/html; charset=utf-8" → "text/html").
QString replyType(const platform::HttpResponse& response) {
  const std::string type = response.header("Content-Type").value_or(std::string());
  return QString::fromStdString(type.substr(0, type.find(';'))).trimmed();
}

StoredTextPage storedTextPage(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > KoxRowLimits::kMaxMediaBytes) return {};
  auto bytes = platform::readFile(path);
  if (!bytes) return {};
  return {true, textPageOf(*bytes)};
}

}  // namespace

BrakBaseWebViewController::BrakBaseWebViewController() = default;

void BrakBaseWebViewController::setFileUrlString(std::string url) {
  urlString_ = std::move(url);
  remoteFile_ = true;
}

BrakBaseWebViewController::~BrakBaseWebViewController() { closePage(); }

void BrakBaseWebViewController::closePage() {
  if (fetch_ != 0 && fetchClient_) fetchClient_->cancel(fetch_);
  fetch_ = 0;
  if (progressView_) (void)progressView_->takeFromSuperview();
  progressView_ = nullptr;
  if (!webView_) return;
  QObject::disconnect(webView_, nullptr, nullptr, nullptr);
  webView_->decidePolicyForNavigationAction = {};
  webView_->decidePolicyForNavigationResponse = {};
  webView_->didFinishNavigation = {};
  webView_->didFailNavigation = {};
  webView_->stopLoading();
  // The page goes now, not when the last holder of the screen lets it go: its renderer ends,
  // and the shared website data's profile goes with its last page.
  (void)webView_->takeFromSuperview();
  webView_ = nullptr;
}

QString BrakBaseWebViewController::viewportScript() {
  return QStringLiteral(
      "var script = document.createElement('meta');script.name = 'viewport';script.content=\""
      "width=device-width, user-scalable=no\";document.getElementsByTagName('head')[0]."
      "appendChild(script);");
}

std::optional<QString> BrakBaseWebViewController::decodeText(const std::string& bytes) {
  for (const char* encoding : {"UTF-8", "GB18030", "GBK"}) {
    if (auto text = decodeWith(encoding, bytes)) return text;
  }
  return std::nullopt;
}

void BrakBaseWebViewController::viewDidLoad() {
  OvraBaseViewController::viewDidLoad();
  deleteWebCache();
  createWebViewWithURL(urlString_);
  webViewNeedLongPress();
}

void BrakBaseWebViewController::viewWillAppear(bool animated) {
  OvraBaseViewController::viewWillAppear(animated);
  // Shown again after it was closed: a fresh opening.
  if (webView_) return;
  deleteWebCache();
  createWebViewWithURL(urlString_);
  webViewNeedLongPress();
}

void BrakBaseWebViewController::viewWillDisappear(bool animated) {
  if (webView_) webView_->stopLoading();
  OvraBaseViewController::viewWillDisappear(animated);
}

void BrakBaseWebViewController::viewDidDisappear(bool animated) {
  OvraBaseViewController::viewDidDisappear(animated);
  // Covered by another screen it stays; taken off its stack it has closed.
  if (!parentViewController()) closePage();
}

void BrakBaseWebViewController::viewDidLayoutSubviews() {
  OvraBaseViewController::viewDidLayoutSubviews();
  // The screen's view is sized by its navigation controller after the page was made.
  const QRectF bounds = view()->bounds();
  if (progressView_) progressView_->setFrame(QRectF(0, 0, bounds.width(), 1));
  if (webView_) webView_->setFrame(QRectF(0, 1, bounds.width(), bounds.height() - 1));
}

void BrakBaseWebViewController::deleteWebCache() {
  // Link pages share the host's website data (its agent, its request observers): each
  // opening starts without the cookies, cache and storage an earlier page left there.
  platform::WebsiteDataStore::defaultDataStore().removeAllWebsiteData();
}

void BrakBaseWebViewController::createWebViewWithURL(const std::string& address) {
  platform::View* root = view();
  const double width = root->bounds().width();
  auto progress = std::make_unique<platform::ProgressView>(QRectF(0, 0, width, 1));
  progress->setProgressTintColor(QColor(Qt::yellow));
  progress->setTrackTintColor(QColor(Qt::white));
  progressView_ = root->addSubview(std::move(progress));

  const QRectF frame(0, 1, width, root->bounds().height() - 1);
  // Link pages run their scripts (the engine bounds each renderer's memory) and share the
  // host's user agent and request observers. A file from a card came from someone else,
  // whether stored or at its address: it is shown without its scripts, and nothing it refers
  // to is fetched. Files fetched for a link page are escaped text or a document, so nothing of
  // theirs runs as script either.
  const platform::WebViewOptions linkPage{.javaScriptEnabled = true, .sharesWebsiteData = true};
  const platform::WebViewOptions file{.localContentOnly = true};
  webView_ = root->addSubview(
      platform::WebView::make(frame, configuration.value_or(showsFile() ? file : linkPage)));
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  webView_->decidePolicyForNavigationAction = [](const platform::WebNavigationAction&,
                                                 const platform::WebView::Decision& decide) {
    decide(platform::WebPolicy::Allow);
  };
  webView_->decidePolicyForNavigationResponse = [weak](
                                                    const platform::WebNavigationResponse& response,
                                                    const platform::WebView::Decision& decide) {
    auto self = lockAs<BrakBaseWebViewController>(weak);
    if (!self) return decide(platform::WebPolicy::Cancel);
    self->decideResponse(response, decide);
  };
  webView_->didFinishNavigation = [weak] {
    auto self = lockAs<BrakBaseWebViewController>(weak);
    if (!self || !self->webView_) return;
    // An error reply is no page to show: the visitor reads that it cannot be shown.
    const int status = self->webView_->httpStatusCode();
    if (status >= 400) return self->showFailure(QStringLiteral("HTTP %1").arg(status));
    self->webView_->evaluateJavaScript(viewportScript());
  };
  // A page that did not load says so instead of staying white.
  webView_->didFailNavigation = [weak](const QString& error) {
    KitFailureLog::write("loading a web page", error.toStdString());
    if (auto self = lockAs<BrakBaseWebViewController>(weak)) self->showFailure(error);
  };
  // Owned: the view and its connections go with the screen's page.
  QObject::connect(webView_, &platform::WebView::estimatedProgressChanged, webView_,
                   [this](double p) { progressChanged(p); });
  QObject::connect(webView_, &platform::WebView::titleChanged, webView_,
                   [this](const QString&) { setTitle(QString()); });

  if (configuration || notLoadUrlImmediately) return;
  if (!localFilePath_.empty()) return showLocalFile();
  const QUrl url(QString::fromStdString(address));
  if (!platform::WebView::isAllowedUrl(url)) {
    platform::Log::warning(kLogPrefix, "not a web address: " + platform::redactUrl(address));
    return showFailure(QStringLiteral("not a web address"));
  }
  if (remoteFile_) return fetchFile(url);
  webView_->loadRequest(url);
}

void BrakBaseWebViewController::webViewNeedLongPress() {
  // The platform's web view shows no long-press menu over its pages, which is what this
  // screen asks for when needLongPress is off.
}

void BrakBaseWebViewController::progressChanged(double progress) {
  platform::ProgressView* bar = progressView_;
  if (!bar) return;
  bar->setAlpha(1);
  bar->setProgress(progress, true);
  if (progress < 1.0) return;
  // The fade may end after the screen and its bar went.
  QPointer<platform::ProgressView> guarded(bar);
  platform::View::animate(
      kFadeDuration, kFadeDelay, 0, [bar] { bar->setAlpha(0); },
      [guarded](bool finished) {
        if (finished && guarded) guarded->setProgress(0, false);
      });
}

void BrakBaseWebViewController::decideResponse(const platform::WebNavigationResponse& response,
                                               const platform::WebView::Decision& decision) {
  const QUrl& url = response.url;
  if (!passThrough_.isEmpty() && url == passThrough_) {
    passThrough_.clear();
    return decision(platform::WebPolicy::Allow);
  }
  const QString u = url.toString();
  if (u.contains(QLatin1String(kSuccessMarker.data(), kSuccessMarker.size()))) {
    return decision(platform::WebPolicy::Cancel);
  }
  const bool pdf = u.contains(QLatin1String(kPdfMarker.data(), kPdfMarker.size()));
  const bool text = !pdf && u.contains(QLatin1String(kTextMarker.data(), kTextMarker.size()));
  if (!pdf && !text) return decision(platform::WebPolicy::Allow);
  // The screen shows these files itself from their fetched contents.
  decision(platform::WebPolicy::Cancel);
  fetch(url, text);
}

void BrakBaseWebViewController::fetch(const QUrl& url, bool text) {
  if (!platform::WebView::isAllowedUrl(url)) return;
  if (fetch_ != 0 && fetchClient_) fetchClient_->cancel(fetch_);
  // A document of any size the media limit allows; a larger one shows the failure state.
  platform::HttpRequest request =
      KoxMediaFetch::request(url.toString(QUrl::FullyEncoded).toStdString());
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  fetchClient_ = &platform::HttpClient::shared();
  fetch_ = fetchClient_->send(std::move(request),
                              [weak, url, text](const platform::HttpResponse& response) {
                                auto self = lockAs<BrakBaseWebViewController>(weak);
                                if (self) self->fetched(url, text, response);
                              });
}

void BrakBaseWebViewController::fetched(const QUrl& url, bool text,
                                        const platform::HttpResponse& response) {
  fetch_ = 0;
  if (response.cancelled || !webView_) return;
  // No file came (an error reply, no answer): its body is no document to show.
  if (!response.ok()) {
    return showFailure(response.status > 0 ? QStringLiteral("HTTP %1").arg(response.status)
                                           : QStringLiteral("the file was not fetched"));
  }
  if (text) return showText(response.body, url);
  // A document of any size the fetch allowed: the engine reads it as it shows it.
  webView_->loadData(QByteArray::fromStdString(response.body), "application/pdf", "UTF-8", url);
}

void BrakBaseWebViewController::showText(std::string bytes, const QUrl& url) {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::asyncThenMain(
      platform::globalQueue(), [bytes = std::move(bytes)] { return textPageOf(bytes); },
      [weak, url](const std::optional<QString>& html) {
        if (auto self = lockAs<BrakBaseWebViewController>(weak)) self->textPageReady(html, url);
      });
}

void BrakBaseWebViewController::textPageReady(const std::optional<QString>& html, const QUrl& url) {
  if (!webView_) return;
  if (html) return webView_->loadHTMLString(*html, QUrl());
  platform::Log::info(kLogPrefix, "showing as fetched by the page: " +
                                      platform::redactUrl(url.toString().toStdString()));
  passThrough_ = url;
  webView_->loadRequest(url);
}

void BrakBaseWebViewController::showFailure(const QString& reason) {
  if (webView_) webView_->showLoadFailureState(reason);
  if (progressView_) progressView_->setAlpha(0);
}

void BrakBaseWebViewController::showLocalFile() {
  const QString name = QString::fromStdString(localFilePath_);
  if (!QFileInfo(name).isFile()) {
    platform::Log::warning(kLogPrefix, "stored file not there");
    return showFailure(QStringLiteral("the stored file was not read"));
  }
  // The engine reads a document as it shows it, whatever its size.
  if (name.endsWith(QLatin1String(kPdfMarker.data(), kPdfMarker.size()))) {
    return webView_->loadFile(name, QStringLiteral("application/pdf"));
  }
  if (!name.endsWith(QLatin1String(kTextMarker.data(), kTextMarker.size()))) {
    // Any other kind goes to the engine as its type says; it shows what it can.
    return webView_->loadFile(
        name, QString::fromStdString(kitUtils::mimeTypeForFileAtPath(localFilePath_)),
        QStringLiteral("UTF-8"));
  }
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::asyncThenMain(
      platform::globalQueue(), [path = localFilePath_] { return storedTextPage(path); },
      [weak](const StoredTextPage& page) {
        auto self = lockAs<BrakBaseWebViewController>(weak);
        if (!self || !self->webView_) return;
        if (!page.read) return self->showFailure(QStringLiteral("the stored file was not read"));
        if (page.html) return self->webView_->loadHTMLString(*page.html, QUrl());
        self->webView_->loadFile(QString::fromStdString(self->localFilePath_),
                                 QStringLiteral("text/plain"), QStringLiteral("UTF-8"));
      },
      StoredTextPage{});
}

void BrakBaseWebViewController::fetchFile(const QUrl& url) {
  if (fetch_ != 0 && fetchClient_) fetchClient_->cancel(fetch_);
  // The file's bytes, up to the media limit; the page is made of them alone.
  platform::HttpRequest request =
      KoxMediaFetch::request(url.toString(QUrl::FullyEncoded).toStdString());
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  fetchClient_ = &platform::HttpClient::shared();
  fetch_ = fetchClient_->send(std::move(request), [weak, url](const platform::HttpResponse& r) {
    if (auto self = lockAs<BrakBaseWebViewController>(weak)) self->fileFetched(url, r);
  });
}

void BrakBaseWebViewController::fileFetched(const QUrl& url,
                                            const platform::HttpResponse& response) {
  fetch_ = 0;
  if (response.cancelled || !webView_) return;
  if (!response.ok()) {
    // An error reply, no answer, or more than the media limit: no file to show.
    const bool errorReply = response.error.empty() && response.status > 0;
    return showFailure(errorReply ? QStringLiteral("HTTP %1").arg(response.status)
                                  : QStringLiteral("the file was not fetched"));
  }
  const QString name =
      QUrlQuery(url).queryItemValue(QStringLiteral("fileName"), QUrl::FullyDecoded);
  const QByteArray bytes = QByteArray::fromStdString(response.body);
  if (name.endsWith(QLatin1String(kPdfMarker.data(), kPdfMarker.size()))) {
    return webView_->loadData(bytes, QStringLiteral("application/pdf"), QStringLiteral("UTF-8"));
  }
  if (!name.endsWith(QLatin1String(kTextMarker.data(), kTextMarker.size()))) {
    // Any other kind goes to the engine as its name (else the reply) says; it shows what it can.
    QString type = QString::fromStdString(
        platform::mimeTypeForPathExtension(QFileInfo(name).suffix().toStdString()));
    if (type.isEmpty()) type = replyType(response);
    if (type.isEmpty()) type = QStringLiteral("application/octet-stream");
    return webView_->loadData(bytes, type, QStringLiteral("UTF-8"));
  }
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::asyncThenMain(
      platform::globalQueue(),
      [body = response.body]() mutable { return fetchedTextPage(std::move(body)); },
      [weak](const FetchedTextPage& page) {
        auto self = lockAs<BrakBaseWebViewController>(weak);
        if (!self || !self->webView_) return;
        if (!page.made) return self->showFailure(QStringLiteral("the file could not be shown"));
        if (page.html) return self->webView_->loadHTMLString(*page.html, QUrl());
        self->webView_->loadData(QByteArray::fromStdString(page.bytes),
                                 QStringLiteral("text/plain"), QStringLiteral("UTF-8"));
      },
      FetchedTextPage{});
}

platform::BarButtonItem BrakBaseWebViewController::returnButton() {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::BarButtonItem item;
  item.image = platform::Image::named(QStringLiteral("login_back"));
  item.action = [weak] {
    if (auto self = lockAs<BrakBaseWebViewController>(weak)) self->respondsToReturnToBack();
  };
  return item;
}

platform::BarButtonItem BrakBaseWebViewController::closeItem() {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::BarButtonItem item;
  item.title = QStringLiteral("关闭");
  item.action = [weak] {
    if (auto self = lockAs<BrakBaseWebViewController>(weak)) self->respondsToReturnToFind();
  };
  navigationItem().leftBarButtonItems = {item};
  return item;
}

void BrakBaseWebViewController::checkGoBack() {
  if (webView_ && webView_->canGoBack()) {
    navigationItem().leftBarButtonItems.clear();
    showLeftNaviItem();
    return;
  }
  navigationItem().leftBarButtonItems = {returnButton()};
}

void BrakBaseWebViewController::showLeftNaviItem() {
  platform::BarButtonItem back = returnButton();
  platform::BarButtonItem close = closeItem();
  navigationItem().leftBarButtonItems = {back, close};
}

void BrakBaseWebViewController::setBackButton() {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::BarButtonItem item;
  item.image = platform::Image::named(QStringLiteral("login_back"));
  item.action = [weak] {
    if (auto self = lockAs<BrakBaseWebViewController>(weak)) self->backToSpecifiedPage();
  };
  navigationItem().leftBarButtonItems = {item};
}

void BrakBaseWebViewController::respondsToReturnToBack() {
  if (webView_ && webView_->canGoBack()) return webView_->goBack();
  popScreen();
}

void BrakBaseWebViewController::respondsToReturnToFind() { popScreen(); }

void BrakBaseWebViewController::backToSpecifiedPage() {
  if (webView_ && webView_->canGoBack()) {
    webView_->goBack();
    webView_->reload();
    return;
  }
  popScreen();
}

void BrakBaseWebViewController::popScreen() {
  if (auto* nav = navigationController()) nav->popViewController(true);
}

}  // namespace ovra
