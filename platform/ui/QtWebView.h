// The real WebView: a QWebEnginePage on its own off-the-record profile (or the shared one of
// WebsiteDataStore when its options ask to share website data), shown by a
// QWebEngineView. In a shown window the page widget sits over this view through a
// NativeOverlay (following moves, scrolling, hiding and clipping of the view's ancestors); in
// an offscreen window it is kept off screen at the view's size, and renders (renderToImage,
// test screenshots) draw what the page shows, or the marked placeholder until it has painted.
// Content given as a string, as data or as a file reaches the engine through
// WebDocumentScheme, under an address only this view's profile answers, at any size. PDF
// content turns the engine's PDF viewer on for this view only.
// A renderer that ends (killed, out of memory, crashed) leaves the load-failure state until
// the next load. Every page's script heap is bounded, the pages share one renderer, and a
// renderer whose resident memory passes rendererMemoryLimit() is ended. Made by
// WebView::make(); owned like any view.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/WebView.h"

class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;

namespace ovra::platform {

class NativeOverlay;

class QtWebView : public WebView {
  Q_OBJECT

 public:
  QtWebView(const QRectF& frame, const WebViewOptions& options);
  ~QtWebView() override;

  // Why the engine cannot start in this process, empty when it can: as root it needs its
  // sandbox switch (QTWEBENGINE_DISABLE_SANDBOX, or --no-sandbox among the engine's flags).
  static QString engineStartRefusal();
  // Bounds every page before the engine starts (once per process, before its first profile):
  // a renderer's script heap is capped (kScriptHeapMegabytes; a page past it loses its
  // renderer, and shows the load-failure state), and all pages share one renderer process.
  // Flags the host already gave for either are kept.
  static void prepareEngine();
  static constexpr int kScriptHeapMegabytes = 512;
  static QByteArray engineFlagsWith(const QByteArray& flags);
  // The resident memory a page's renderer process may hold (script, typed arrays, canvases,
  // WebAssembly, the page itself) before it is ended, its pages showing the load-failure
  // state. Process-wide; each page's renderer is looked at every kRendererMemoryCheckInterval
  // of the main queue's clock. A limit under kMinimumRendererMemoryLimit is refused.
  static constexpr std::int64_t kDefaultRendererMemoryLimit = std::int64_t{1} << 30;
  static constexpr std::int64_t kMinimumRendererMemoryLimit = std::int64_t{128} << 20;
  static constexpr auto kRendererMemoryCheckInterval = std::chrono::milliseconds(250);
  static bool setRendererMemoryLimit(std::int64_t bytes);
  static std::int64_t rendererMemoryLimit();
  static QString startRefusalFor(bool root, bool disableSandboxSet, const QByteArray& chromiumFlags,
                                 const QStringList& arguments);

  void loadRequest(const QUrl& url) override;
  void loadHTMLString(const QString& html, const QUrl& baseUrl = QUrl()) override;
  void loadData(const QByteArray& data, const QString& mimeType, const QString& encoding,
                const QUrl& baseUrl = QUrl()) override;
  void loadFile(const QString& path, const QString& mimeType,
                const QString& encoding = QString()) override;
  void stopLoading() override;
  void reload() override;
  bool canGoBack() const override;
  void goBack() override;
  void evaluateJavaScript(const QString& script,
                          std::function<void(const QVariant&)> completion = {}) override;

  void layoutSubviews() override;

  // What the page shows now, at the view's size in points × scale pixels (null before the
  // page painted or without a window).
  QImage grabContent(double scale) const;
  // The overlay that keeps the page over the view in a shown window (tests, adapters).
  NativeOverlay& overlay() const { return *overlay_; }
  // The engine's PDF viewer is on for this view.
  bool showsPdfViewer() const;
  // The page's renderer process (0 while none runs), for tests that end it.
  qint64 renderProcessPid() const;

 protected:
  void didMoveToWindow() override;
  void draw(QPainter& painter) override;
  // Escape and Alt+Left typed into the page still leave the screen, as anywhere else.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Page;
  class NetworkBlock;
  friend class Page;

  bool acceptNavigation(const QUrl& url, int type, bool mainFrame);
  void rendererEnded(int status, int exitCode);
  void loadEnded(const QWebEngineLoadingInfo& info);
  // A load that ended without its page: a failure unless this view stopped or refused it.
  void loadStopped(const QWebEngineLoadingInfo& info);
  void checkRendererMemory();
  // Shows a document through the profile's WebDocumentScheme in place of the last one.
  void showDocument(QByteArray bytes, const QString& filePath, const QString& mimeType);
  void enablePdfViewer();
  void forgetDocument();
  QByteArray withBase(QByteArray html, const QUrl& baseUrl) const;
  void loadFailureChanged() override { placeWidget(); }
  // A new load: the failure state, if any, ends and the page is shown again.
  void beginLoad();
  void ensureWidget();
  void placeWidget();
  QUrl safeBaseUrl(const QUrl& url) const;

  std::unique_ptr<QWebEngineProfile> profile_;        // absent when the page uses the shared one
  std::shared_ptr<QWebEngineProfile> sharedProfile_;  // the shared one it was made with
  std::unique_ptr<NetworkBlock> networkBlock_;        // for localContentOnly pages
  std::unique_ptr<Page> page_;
  QPointer<QWebEngineView> widget_;  // ours; in the overlay's frame or a hidden top level
  std::unique_ptr<NativeOverlay> overlay_;
  QUrl document_;         // the address of the content this view shows, empty for a web page
  bool painted_ = false;  // a load finished, so the page has content to draw
  bool placementPosted_ = false;
  bool stopping_ = false;         // stopLoading() since the last load began
  bool failureReported_ = false;  // didFailNavigation told of the last load
  QUrl refused_;                  // the last main-frame navigation the policy turned down
  QUrl approved_;
  Timer memoryWatch_;
  bool endedForMemory_ = false;
};

}  // namespace ovra::platform
