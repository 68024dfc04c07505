/*
 * Shows a survey page in a web view under a one-pixel progress line, and closes the screen shortly
 * after a tap. Loading the view builds the web view and wires its callbacks, which reach the
 * screen through weak pointers. Each response's address is checked on the way in: the success page
 * is cancelled, while PDF and text addresses are also fetched over HTTP and loaded into the same
 * web view. The address, options and message type are read from public fields, so they have to be
 * set before the view loads.
 */
#include "OvraClientKit/Chat/ViewController/KoxSatisfactionViewController.h"

#include <QStringDecoder>
#include <QUrl>
#include <utility>

#include "OvraClientKit/Category/KitFailureLog.h"
#include "OvraClientKit/Category/StringExtension.h"
#include "OvraClientKit/Chat/Model/InvestigationModel.h"
#include "OvraClientKit/Chat/Model/KoxMediaFetch.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Http.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

constexpr auto kCloseDelay = 500ms;
constexpr auto kProgressFade = 300ms;
constexpr const char* kViewportScript =
    "var meta = document.createElement('meta'); meta.name = 'viewport'; "
    "meta.content = 'width=device-width, user-scalable=no'; "
    "document.getElementsByTagName('head')[0].appendChild(meta);";

// The text in the first of the encodings that reads it without a fault.
std::optional<QString> decodeText(const std::string& bytes) {
  // Order matters: UTF-8 is strict about its byte patterns, so text in a Chinese encoding normally
  // fails there and falls through. The bytes C4 E3, for example, are a fault in UTF-8 because E3
  // cannot follow C4, and GB18030 then reads them as one character. Empty input succeeds at once
  // as an empty string, not as nullopt.
  for (const char* name : {"UTF-8", "GB18030", "GBK"}) {
    // Stateless makes a character cut off at the end of the bytes count as an error instead of
    // being held for a next call.
    QStringDecoder decoder(name, QStringDecoder::Flag::Stateless);
    // Qt may be built without a given codec; such a name is passed over.
    if (!decoder.isValid()) continue;
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!decoder.hasError()) return text;
  }
  return std::nullopt;
}

}  // namespace

KoxSatisfactionViewController::~KoxSatisfactionViewController() {
  if (!webView_) return;
  // The callbacks and signal connections go first, so that stopping the load below cannot call
  // back into a screen being destroyed.
  webView_->decidePolicyForNavigationAction = {};
  webView_->decidePolicyForNavigationResponse = {};
  webView_->didFinishNavigation = {};
  webView_->didFailNavigation = {};
  QObject::disconnect(webView_, nullptr, nullptr, nullptr);
  webView_->stopLoading();
}

void KoxSatisfactionViewController::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  deleteWebCache();
  createWebViewWithURL(urlString);
  // The view owns the recognizer, so a strong pointer here would keep the screen alive through its
  // own view.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  view()->addGestureRecognizer(std::make_unique<platform::TapGestureRecognizer>([weak] {
    if (auto self = std::static_pointer_cast<KoxSatisfactionViewController>(weak.lock())) {
      self->touchTap();
    }
  }));
  view()->setBackgroundColor(QColor());
}

void KoxSatisfactionViewController::deleteWebCache() {
  // Every web view keeps its data in its own off-the-record profile, gone with the view, so
  // no earlier page has left anything to remove.
}

void KoxSatisfactionViewController::createWebViewWithURL(const std::string& url) {
  const QRectF root = view()->bounds();
  // The upper third stays free. With a height of 900 the progress line sits at 300 and the web
  // view starts at 301, 599 high.
  const double top = root.height() / 3;
  progressView_ = view()->addSubview(
      std::make_unique<platform::ProgressView>(QRectF(0, top, view()->frame().width(), 1)));
  progressView_->setProgressTintColor(Qt::yellow);
  progressView_->setTrackTintColor(Qt::white);

  // The survey is a form the service's scripts run: the one kit page that needs JavaScript.
  auto web = platform::WebView::make(
      QRectF(), configuration.value_or(platform::WebViewOptions{.javaScriptEnabled = true}));
  web->setFrame(QRectF(0, top + 1, root.width(), root.height() - (top + 1)));
  webView_ = view()->addSubview(std::move(web));
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  auto self = [weak] {
    return std::static_pointer_cast<KoxSatisfactionViewController>(weak.lock());
  };
  webView_->decidePolicyForNavigationAction = [](const platform::WebNavigationAction&,
                                                 const platform::WebView::Decision& decide) {
    decide(platform::WebPolicy::Allow);
  };
  webView_->decidePolicyForNavigationResponse = [self](
                                                    const platform::WebNavigationResponse& response,
                                                    const platform::WebView::Decision& decide) {
    if (auto screen = self()) {
      screen->decideResponse(response, decide);
    } else {
      // The engine waits for an answer, so one is given even when the screen is gone.
      decide(platform::WebPolicy::Allow);
    }
  };
  // Runs after every finished load, since each new document starts without the viewport tag.
  webView_->didFinishNavigation = [self] {
    if (auto screen = self())
      screen->webView_->evaluateJavaScript(QString::fromUtf8(kViewportScript));
  };
  // The page stays as far as it loaded; the survey can still be closed.
  webView_->didFailNavigation = [](const QString& error) {
    KitFailureLog::write("loading the survey page", error.toStdString());
  };
  QObject::connect(webView_, &platform::WebView::estimatedProgressChanged, webView_,
                   [self](double progress) {
                     if (auto screen = self()) screen->progressChanged(progress);
                   });
  // A title reported by the page resets the screen's title to empty, so the page's own title is
  // not shown.
  QObject::connect(webView_, &platform::WebView::titleChanged, webView_, [self](const QString&) {
    if (auto screen = self()) screen->setTitle(QString());
  });

  // Either field alone is enough to leave the first load to the caller.
  if (configuration || notLoadUrlImmediately) return;
  const QUrl page(QString::fromStdString(url));
  if (!platform::WebView::isAllowedUrl(page)) {
    // Only the scheme is written down: the rest of a refused address may carry anything.
    KIT_DEBUG("satisfaction page refused, scheme \"", page.scheme().toStdString(), "\"");
    return;
  }
  webView_->loadRequest(page);
}

void KoxSatisfactionViewController::touchTap() {
  // A further tap restarts the wait: taps at 0 and 300 ms close the screen at 800 ms.
  closeTimer_.cancel();
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  closeTimer_ = platform::MainQueue::current().after(kCloseDelay, [weak] {
    if (auto self = weak.lock()) self->dismissViewController(true);
  });
}

void KoxSatisfactionViewController::viewWillDisappear(bool animated) {
  if (webView_) webView_->stopLoading();
  if (messageTypeString == "ChatInvestigationMessage") {
    platform::NotificationCenter::defaultCenter().post(kBackInvestigationNotification, model);
  }
  platform::ViewController::viewWillDisappear(animated);
}

void KoxSatisfactionViewController::progressChanged(double progress) {
  // An earlier load that reached 1.0 has faded the bar out, so it is made visible again before it
  // moves.
  progressView_->setAlpha(1.0);
  progressView_->setProgress(progress, true);
  if (progress < 1.0) return;
  platform::ProgressView* bar = progressView_;
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::View::animate(
      kProgressFade, kProgressFade, 0, [bar] { bar->setAlpha(0); },
      [weak, bar](bool) {
        // Back to zero without animation once faded, so the next load does not start from a full
        // bar. The bar belongs to the screen's view, so it is touched only while the screen lives.
        if (weak.lock()) bar->setProgress(0, false);
      });
}

void KoxSatisfactionViewController::decideResponse(const platform::WebNavigationResponse& response,
                                                   const platform::WebView::Decision& decision) {
  const QString address = response.url.toString();
  // The tests look anywhere in the address, query included, and the first match wins:
  // "a.pdf?n=b.txt" is taken as a PDF. Cancelling here keeps the current page in place and does
  // not close the screen.
  if (address.contains(QStringLiteral("h5/success.html"))) {
    decision(platform::WebPolicy::Cancel);
    return;
  }
  if (address.contains(QStringLiteral(".pdf"))) {
    loadDocument(response.url, true);
  } else if (address.contains(QStringLiteral(".txt"))) {
    loadDocument(response.url, false);
  }
  // Reached for documents too: the engine's own display stands until the separately fetched copy
  // replaces it. Each path answers the decision exactly once.
  decision(platform::WebPolicy::Allow);
}

void KoxSatisfactionViewController::loadDocument(const QUrl& url, bool pdf) {
  if (!platform::WebView::isAllowedUrl(url)) return;
  // A document up to the media limit, as the web page screen shows.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::HttpClient::shared().send(
      KoxMediaFetch::request(url.toString(QUrl::FullyEncoded).toStdString()),
      [weak, url, pdf](const platform::HttpResponse& reply) {
        // The reply can come after the screen has closed; it is then dropped.
        auto self = std::static_pointer_cast<KoxSatisfactionViewController>(weak.lock());
        // A failed fetch leaves the page as the engine shows it.
        if (!self || !self->webView_ || !reply.ok()) return;
        if (pdf) {
          self->webView_->loadData(QByteArray::fromStdString(reply.body),
                                   QStringLiteral("application/pdf"), QStringLiteral("UTF-8"), url);
          return;
        }
        self->showText(reply.body);
      });
}

void KoxSatisfactionViewController::showText(const std::string& bytes) {
  const std::optional<QString> text = decodeText(bytes);
  // Unreadable text stays as the engine showed it; asking for it again would only come back
  // here.
  if (!text) return;
  // The text is shown as text: markup in it must not become part of the page.
  webView_->loadHTMLString(kit::stringext::htmlOfText(*text), QUrl());
}

}  // namespace ovra
