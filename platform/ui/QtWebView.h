// The real WebView: a QWebEnginePage on its own off-the-record profile, shown by a
// QWebEngineView placed over this view's frame when the window has a QGraphicsView (offscreen
// windows load pages without showing them). Made by WebView::make(); owned like any view.
#pragma once

#include <QPointer>
#include <memory>

#include "platform/ui/WebView.h"

class QWebEngineProfile;
class QWebEngineView;

namespace ovra::platform {

class QtWebView : public WebView {
  Q_OBJECT

 public:
  QtWebView(const QRectF& frame, const WebViewOptions& options);
  ~QtWebView() override;

  void loadRequest(const QUrl& url) override;
  void loadHTMLString(const QString& html, const QUrl& baseUrl = QUrl()) override;
  void loadData(const QByteArray& data, const QString& mimeType, const QString& encoding,
                const QUrl& baseUrl = QUrl()) override;
  void stopLoading() override;
  void reload() override;
  bool canGoBack() const override;
  void goBack() override;
  void evaluateJavaScript(const QString& script,
                          std::function<void(const QVariant&)> completion = {}) override;

  void layoutSubviews() override;

 protected:
  void didMoveToWindow() override;

 private:
  class Page;
  friend class Page;

  bool acceptNavigation(const QUrl& url, int type, bool mainFrame);
  void placeWidget();
  QUrl safeBaseUrl(const QUrl& url) const;

  std::unique_ptr<QWebEngineProfile> profile_;
  std::unique_ptr<Page> page_;
  QPointer<QWebEngineView> widget_;  // parented to the graphics view's viewport
  bool ownContentLoad_ = false;
  QUrl approved_;
};

}  // namespace ovra::platform
