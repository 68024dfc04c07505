#include "platform/ui/WebView.h"

#include <QPointer>
#include <memory>

#include "platform/ui/QtWebView.h"

namespace ovra::platform {
namespace {

WebView::Factory& testFactory() {
  static WebView::Factory factory;
  return factory;
}

// Wraps done so that only the first answer counts.
WebView::Decision once(std::function<void(WebPolicy)> done) {
  auto state = std::make_shared<std::function<void(WebPolicy)>>(std::move(done));
  return [state](WebPolicy policy) {
    if (!*state) return;
    auto fn = std::move(*state);
    *state = nullptr;
    fn(policy);
  };
}

}  // namespace

WebView::WebView(const QRectF& frame, const WebViewOptions& options)
    : View(frame), options_(options) {}

WebView::~WebView() = default;

std::unique_ptr<WebView> WebView::make(const QRectF& frame, const WebViewOptions& options) {
  if (testFactory()) return testFactory()(frame, options);
  return std::make_unique<QtWebView>(frame, options);
}

void WebView::setFactoryForTesting(Factory factory) { testFactory() = std::move(factory); }

bool WebView::isAllowedUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https");
}

void WebView::decide(const WebNavigationAction& action, std::function<void(WebPolicy)> done) {
  auto finish = once(std::move(done));
  QPointer<WebView> self(this);
  auto afterAction = [self, action, finish](WebPolicy policy) {
    if (!self) return;  // the view went away before the answer
    const auto& decidePolicyForNavigationResponse = self->decidePolicyForNavigationResponse;
    if (policy != WebPolicy::Allow || !action.mainFrame || !decidePolicyForNavigationResponse) {
      finish(policy);
      return;
    }
    decidePolicyForNavigationResponse({action.url, action.mainFrame}, once(finish));
  };
  if (!decidePolicyForNavigationAction) {
    afterAction(WebPolicy::Allow);
    return;
  }
  decidePolicyForNavigationAction(action, once(afterAction));
}

void WebView::updateProgress(double progress) {
  if (progress == progress_) return;
  progress_ = progress;
  emit estimatedProgressChanged(progress);
}

void WebView::updateTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  emit titleChanged(title);
}

void WebView::reportStart() {
  loading_ = true;
  if (didStartNavigation) didStartNavigation();
}

void WebView::reportFinish() {
  loading_ = false;
  if (didFinishNavigation) didFinishNavigation();
}

void WebView::reportFailure(const QString& error) {
  loading_ = false;
  if (didFailNavigation) didFailNavigation(error);
}

std::string WebView::debugDescription() const {
  return "url=\"" + url_.toString().toStdString() + "\"";
}

}  // namespace ovra::platform
