// Web content inside the view tree: the interface the kit programs against, with two
// implementations, QtWebView (a QWebEngineView placed over the view's frame, one
// off-the-record profile per instance unless it shares the website data store's) and
// RecordingWebView (a fake for unit tests).
// Only http and https pages are loaded; content given as a string, as data or as a stored file
// loads too, of any size. Where no page can be drawn (the fake, a page not painted yet) renders
// show a marked placeholder naming the host.
// JavaScript is off unless asked for: pages come from the service, and only a screen whose
// job needs scripts turns them on (their renderer's memory is bounded). Where the page
// cannot be shown at all (the engine cannot start, its renderer ended) the view shows its
// load-failure state instead, logs the reason and reports it through didFailNavigation; a
// screen may show that state for a page that failed to load; the next load tries again.
// didFailNavigation reports loads that failed (the engine gave up on them), never ones this
// view stopped or turned down by a policy.
//
//   auto web = WebView::make(frame);                      // no JavaScript
//   web->decidePolicyForNavigationAction = [](const WebNavigationAction& a, auto decide) {
//     decide(WebPolicy::Allow);
//   };
//   web->loadRequest(QUrl("https://example.com"));
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/ui/View.h"

namespace ovra::platform {

enum class WebPolicy { Allow, Cancel };
enum class WebNavigationType { LinkActivated, FormSubmitted, BackForward, Reload, Redirect, Other };

struct WebNavigationAction {
  QUrl url;
  WebNavigationType type = WebNavigationType::Other;
  bool mainFrame = true;
};

// What is known of a response before it is shown (the engine exposes its URL only).
struct WebNavigationResponse {
  QUrl url;
  bool mainFrame = true;
};

struct WebViewOptions {
  bool javaScriptEnabled = false;
  // The page uses the shared website data (cookies, user agent, request observers) of
  // WebsiteDataStore instead of a profile of its own.
  bool sharesWebsiteData = false;
  // The page shows only what it was given (a stored file): nothing it refers to is fetched
  // from the network or the disk, and it navigates nowhere else.
  bool localContentOnly = false;
};

class WebView : public View {
  Q_OBJECT

 public:
  // Answer a policy question with exactly one decision; later calls are ignored, and a
  // question never answered leaves the navigation cancelled.
  using Decision = std::function<void(WebPolicy)>;
  using Factory = std::function<std::unique_ptr<WebView>(const QRectF&, const WebViewOptions&)>;

  explicit WebView(const QRectF& frame, const WebViewOptions& options);
  ~WebView() override;

  // A QtWebView (an UnavailableWebView where the engine cannot start), or what the test
  // factory makes.
  static std::unique_ptr<WebView> make(const QRectF& frame, const WebViewOptions& options = {});
  // Replaces what make() builds (tests); an empty factory restores QtWebView.
  static void setFactoryForTesting(Factory factory);
  // http and https only.
  static bool isAllowedUrl(const QUrl& url);

  // Refuses other schemes (didFailNavigation with "unsupported URL").
  virtual void loadRequest(const QUrl& url) = 0;
  virtual void loadHTMLString(const QString& html, const QUrl& baseUrl = QUrl()) = 0;
  virtual void loadData(const QByteArray& data, const QString& mimeType, const QString& encoding,
                        const QUrl& baseUrl = QUrl()) = 0;
  // Shows the file at path as mimeType (text in encoding), read by the engine as it shows it.
  virtual void loadFile(const QString& path, const QString& mimeType,
                        const QString& encoding = QString()) = 0;
  virtual void stopLoading() = 0;
  virtual void reload() = 0;
  virtual bool canGoBack() const = 0;
  virtual void goBack() = 0;
  // Ignored (completion gets an invalid value) when JavaScript is off.
  virtual void evaluateJavaScript(const QString& script,
                                  std::function<void(const QVariant&)> completion = {}) = 0;

  const WebViewOptions& options() const { return options_; }
  double estimatedProgress() const { return progress_; }
  QString title() const { return title_; }
  QUrl url() const { return url_; }
  bool isLoading() const { return loading_; }
  // Why no page can be shown now; empty while one can.
  const QString& loadFailure() const { return loadFailure_; }
  // Shows the load-failure state instead of the page (a screen whose page could not load),
  // with the reason logged; nothing is reported. The next load leaves it.
  void showLoadFailureState(const QString& reason);
  // The HTTP status of the last main-frame response, 0 while none is known (content given as
  // a string or data, a load that got no answer).
  int httpStatusCode() const { return httpStatus_; }

  // Empty callbacks allow everything.
  std::function<void(const WebNavigationAction&, Decision)> decidePolicyForNavigationAction;
  std::function<void(const WebNavigationResponse&, Decision)> decidePolicyForNavigationResponse;
  std::function<void()> didStartNavigation;
  std::function<void()> didFinishNavigation;
  std::function<void(const QString& error)> didFailNavigation;

  std::string debugDescription() const override;

  // What the placeholder names: the current URL's host, else the requested URL's, else the
  // kind of content given ("HTML", a MIME type).
  QString placeholderText() const;

 signals:
  void estimatedProgressChanged(double progress);
  void titleChanged(const QString& title);

 protected:
  // Runs the action policy and, when allowed for a main frame, the response policy; done gets
  // the result once both have answered.
  void decide(const WebNavigationAction& action, std::function<void(WebPolicy)> done);
  void updateProgress(double progress);
  void updateTitle(const QString& title);
  void updateUrl(const QUrl& url) { url_ = url; }
  void setLoading(bool loading) { loading_ = loading; }
  void reportStart();
  void reportFinish();
  void reportFailure(const QString& error);
  // Enters the load-failure state: renders show it, the reason is logged and reported.
  void showLoadFailure(const QString& reason);
  void clearLoadFailure();
  // The failure state began or ended (the real view takes its page away or shows it again).
  virtual void loadFailureChanged() {}
  void updateHttpStatus(int status) { httpStatus_ = status; }
  // Each load notes what it asked for, for the placeholder.
  void noteRequest(const QUrl& url, const QString& kind = {});
  // The marked stand-in for page content, or the load-failure state.
  void drawPlaceholder(QPainter& painter) const;
  void draw(QPainter& painter) override { drawPlaceholder(painter); }

 private:
  WebViewOptions options_;
  double progress_ = 0;
  QString title_;
  QUrl url_;
  bool loading_ = false;
  QUrl requestedUrl_;
  QString requestedKind_;
  QString loadFailure_;
  int httpStatus_ = 0;
};

}  // namespace ovra::platform
