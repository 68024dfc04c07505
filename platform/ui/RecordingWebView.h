// A WebView for unit tests: records loads, scripts and stops, and lets the test play the
// engine's part (navigations through the policy callbacks, progress, title, finish).
// Install with WebView::setFactoryForTesting(RecordingWebView::factory(&made)).
#pragma once

#include <optional>
#include <vector>

#include "platform/ui/WebView.h"

namespace ovra::platform {

class RecordingWebView : public WebView {
  Q_OBJECT

 public:
  struct Load {
    enum class Kind { Request, Html, Data, File };
    Kind kind = Kind::Request;
    QUrl url;
    QString html;
    QByteArray data;
    QString mimeType;
    QString encoding;
    QUrl baseUrl;
    QString filePath;
  };

  RecordingWebView(const QRectF& frame, const WebViewOptions& options);

  // A factory for WebView::setFactoryForTesting that reports each view it makes.
  static Factory factory(std::vector<RecordingWebView*>* made);

  void loadRequest(const QUrl& url) override;
  void loadHTMLString(const QString& html, const QUrl& baseUrl = QUrl()) override;
  void loadData(const QByteArray& data, const QString& mimeType, const QString& encoding,
                const QUrl& baseUrl = QUrl()) override;
  void loadFile(const QString& path, const QString& mimeType,
                const QString& encoding = QString()) override;
  void stopLoading() override;
  void reload() override { ++reloadCount; }
  bool canGoBack() const override { return canGoBackValue; }
  void goBack() override { ++backCount; }
  void evaluateJavaScript(const QString& script,
                          std::function<void(const QVariant&)> completion = {}) override;

  // The engine's part. simulateNavigation runs both policies and returns the decision when
  // it was made at once; an allowed main-frame navigation becomes the current URL.
  std::optional<WebPolicy> simulateNavigation(
      const QUrl& url, WebNavigationType type = WebNavigationType::LinkActivated,
      bool mainFrame = true);
  void simulateProgress(double progress) { updateProgress(progress); }
  void simulateTitle(const QString& title) { updateTitle(title); }
  void simulateFinish();
  void simulateFailure(const QString& error) { reportFailure(error); }
  void completeScript(std::size_t index, const QVariant& result);

  std::vector<Load> loads;
  std::vector<QString> scripts;
  std::vector<std::function<void(const QVariant&)>> scriptCompletions;
  std::vector<WebPolicy> decisions;  // every decision made, in order
  int stopCount = 0;
  int reloadCount = 0;
  int backCount = 0;
  bool canGoBackValue = false;
};

}  // namespace ovra::platform
