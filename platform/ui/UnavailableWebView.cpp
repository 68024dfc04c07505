/*
 * Answers load calls with a failure: the load methods record the request through noteRequest(),
 * then refuse() posts showLoadFailure() with the stored reason to the main queue.
 */
#include "platform/ui/UnavailableWebView.h"

#include <QPointer>
#include <utility>

#include "platform/foundation/MainQueue.h"

namespace ovra::platform {

UnavailableWebView::UnavailableWebView(const QRectF& frame, const WebViewOptions& options,
                                       QString reason)
    : WebView(frame, options), reason_(std::move(reason)) {}

void UnavailableWebView::loadRequest(const QUrl& url) {
  noteRequest(url);
  refuse();
}

void UnavailableWebView::loadHTMLString(const QString&, const QUrl& baseUrl) {
  noteRequest(baseUrl, QStringLiteral("HTML"));
  refuse();
}

void UnavailableWebView::loadData(const QByteArray&, const QString& mimeType, const QString&,
                                  const QUrl& baseUrl) {
  noteRequest(baseUrl, mimeType);
  refuse();
}

void UnavailableWebView::loadFile(const QString&, const QString& mimeType, const QString&) {
  noteRequest(QUrl(), mimeType);
  refuse();
}

void UnavailableWebView::evaluateJavaScript(const QString&,
                                            std::function<void(const QVariant&)> completion) {
  // Runs within the call, with an invalid QVariant, so a caller that waits for its completion
  // still goes on.
  if (completion) completion(QVariant());
}

void UnavailableWebView::refuse() {
  // The view may be destroyed before the posted block runs; the QPointer is null then and the
  // block does nothing.
  QPointer<UnavailableWebView> self(this);
  MainQueue::current().post([self] {
    if (self) self->showLoadFailure(self->reason_);
  });
}

}  // namespace ovra::platform
