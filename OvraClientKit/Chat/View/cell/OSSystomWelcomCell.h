// The service's welcome row: one HTML page inside the bubble. The welcome mark is written as
// soon as the page starts loading, so a message's page loads once whatever comes of it. A
// reused cell never shows another message's page: it loads this message's again.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

namespace ovra::platform {
class WebView;
}

namespace ovra {

class OSSystomWelcomCell : public NoxChatMessageBaseCell {
 public:
  explicit OSSystomWelcomCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::WebView* webView() const { return webView_; }
  // The message whose page the web view holds: nothing before the first configuration, ""
  // once the views were emptied.
  const std::optional<std::string>& shownMessageId() const { return shownId_; }

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;

 private:
  platform::WebView* webView_ = nullptr;
  std::optional<std::string> shownId_;
};

}  // namespace ovra
