// The WebView made where the web engine cannot start (as root without its sandbox switch the
// engine ends the whole process when it starts). It loads nothing: every load shows the
// load-failure state and reports why, so a screen with a page never takes the host down.
// Made by WebView::make(); owned like any view.
#pragma once

#include "platform/ui/WebView.h"

namespace ovra::platform {

class UnavailableWebView : public WebView {
  Q_OBJECT

 public:
  UnavailableWebView(const QRectF& frame, const WebViewOptions& options, QString reason);

  void loadRequest(const QUrl& url) override;
  void loadHTMLString(const QString& html, const QUrl& baseUrl = QUrl()) override;
  void loadData(const QByteArray& data, const QString& mimeType, const QString& encoding,
                const QUrl& baseUrl = QUrl()) override;
  void loadFile(const QString& path, const QString& mimeType,
                const QString& encoding = QString()) override;
  void stopLoading() override {}
  void reload() override { refuse(); }
  bool canGoBack() const override { return false; }
  void goBack() override {}
  void evaluateJavaScript(const QString& script,
                          std::function<void(const QVariant&)> completion = {}) override;

 private:
  // Later than the caller's own call, as a real load fails.
  void refuse();

  QString reason_;
};

}  // namespace ovra::platform
