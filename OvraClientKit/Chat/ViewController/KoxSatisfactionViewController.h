// The satisfaction-survey page over the lower two thirds of the display, presented by the
// chat screen with a clear background so the conversation shows above it. A tap outside the
// page closes it; as it goes it posts kBackInvestigationNotification with its model, so the
// chat screen asks for the survey state again. Only http and https pages are loaded.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace ovra {

struct InvestigationModel;

namespace platform {
class ProgressView;
}  // namespace platform

class KoxSatisfactionViewController : public platform::ViewController {
 public:
  KoxSatisfactionViewController() = default;
  ~KoxSatisfactionViewController() override;

  std::string urlString;
  // Only "ChatInvestigationMessage" posts the notification on the way out.
  std::string messageTypeString;
  std::shared_ptr<InvestigationModel> model;
  // Set: the web view is made with these options and loads nothing by itself.
  std::optional<platform::WebViewOptions> configuration;
  bool notLoadUrlImmediately = false;

  platform::WebView* webView() const { return webView_; }
  platform::ProgressView* progressView() const { return progressView_; }

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  void deleteWebCache();
  void createWebViewWithURL(const std::string& url);
  // Closes the screen half a second after a tap outside the page.
  void touchTap();

 private:
  void progressChanged(double progress);
  void decideResponse(const platform::WebNavigationResponse& response,
                      const platform::WebView::Decision& decision);
  void loadDocument(const QUrl& url, bool pdf);
  void showText(const std::string& bytes);

  platform::WebView* webView_ = nullptr;
  platform::ProgressView* progressView_ = nullptr;
  platform::Timer closeTimer_;
};

}  // namespace ovra
