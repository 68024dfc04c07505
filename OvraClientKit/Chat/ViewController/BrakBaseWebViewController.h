// The web page screen the chat screen pushes for file cards and robot media: made plainly,
// given its address, pushed. Shows one http/https page under a thin progress line, keeps its
// own title empty, shows PDF and text files itself (up to the media limit), stops at the
// survey's success page and fixes the page's viewport so it cannot be zoomed. Link pages run
// their scripts; a file from a card, stored or at its address, is shown without scripts and
// fetches nothing (the screen fetches the file itself). Each opening
// starts with no website data left by an earlier page, and when the screen closes its page
// goes with what it left there; a page that fails, an error reply and a file that did not
// come show the load-failure state, never the reply's body.
//
//   auto web = std::make_shared<BrakBaseWebViewController>();
//   web->setUrlString(link);
//   nav->pushViewController(web, true);
#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <string>

#include "OvraClientKit/Base/OvraBaseViewController.h"
#include "platform/net/Http.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/WebView.h"

namespace ovra::platform {
class ProgressView;
}

namespace ovra {

class BrakBaseWebViewController : public OvraBaseViewController {
 public:
  static constexpr std::string_view kSuccessMarker = "h5/success.html";
  static constexpr std::string_view kPdfMarker = ".pdf";
  static constexpr std::string_view kTextMarker = ".txt";
  static constexpr auto kFadeDelay = std::chrono::milliseconds(300);
  static constexpr auto kFadeDuration = std::chrono::milliseconds(300);

  BrakBaseWebViewController();
  ~BrakBaseWebViewController() override;

  const std::string& urlString() const { return urlString_; }
  void setUrlString(std::string url) { urlString_ = std::move(url); }
  // A downloaded file to show instead of an address: PDF and text as the fetched files are,
  // other kinds by their type; nothing is fetched.
  const std::string& localFilePath() const { return localFilePath_; }
  void setLocalFilePath(std::string path) { localFilePath_ = std::move(path); }
  // The address is a file from a card, not a link page: the screen fetches it (up to the media
  // limit) and shows it as a stored file is shown. Its kind comes from the address's
  // "fileName" (as the service's file addresses name it), else from the reply's type.
  void setFileUrlString(std::string url);
  // A file is shown (at its address or stored): no scripts, nothing it refers to is fetched.
  bool showsFile() const { return remoteFile_ || !localFilePath_.empty(); }

  platform::WebView* webView() const { return webView_; }
  platform::ProgressView* progressView() const { return progressView_; }
  // When set, the web view is made with these options and the address is not loaded.
  std::optional<platform::WebViewOptions> configuration;
  bool needLongPress = false;
  bool notLoadUrlImmediately = false;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void deleteWebCache();
  void createWebViewWithURL(const std::string& address);
  void webViewNeedLongPress();
  void checkGoBack();
  void showLeftNaviItem();
  void setBackButton();
  platform::BarButtonItem returnButton();
  platform::BarButtonItem closeItem();
  void respondsToReturnToBack();
  void respondsToReturnToFind();
  void backToSpecifiedPage();
  void pushToLoginController() {}

  // The script that fixes the page's viewport after every finished navigation.
  static QString viewportScript();
  // Text file bytes as UTF-8, else GB 18030, else GBK; nullopt when none decodes.
  static std::optional<QString> decodeText(const std::string& bytes);

 private:
  void progressChanged(double progress);
  void decideResponse(const platform::WebNavigationResponse& response,
                      const platform::WebView::Decision& decision);
  void fetch(const QUrl& url, bool text);
  void fetched(const QUrl& url, bool text, const platform::HttpResponse& response);
  // A text file's page, made off the main queue: shown, else the file as the engine gets it.
  void showText(std::string bytes, const QUrl& url);
  void textPageReady(const std::optional<QString>& html, const QUrl& url);
  void popScreen();
  // The screen closed: its page, and with it the renderer and website data it used, goes now.
  void closePage();
  // The page cannot be shown (it failed, its reply was an error, no file came): the view
  // shows so in place of the page.
  void showFailure(const QString& reason);
  void showLocalFile();
  void fetchFile(const QUrl& url);
  void fileFetched(const QUrl& url, const platform::HttpResponse& response);

  std::string urlString_;
  std::string localFilePath_;
  bool remoteFile_ = false;
  platform::WebView* webView_ = nullptr;
  platform::ProgressView* progressView_ = nullptr;
  // A response the screen asked for itself after fetching failed: shown as the engine gets it,
  // so one address is not fetched again without end.
  QUrl passThrough_;
  platform::HttpClient* fetchClient_ = nullptr;
  platform::HttpRequestId fetch_ = 0;
};

}  // namespace ovra
