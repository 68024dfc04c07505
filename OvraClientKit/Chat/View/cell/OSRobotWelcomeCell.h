// The robot's welcome row: two HTML pages, one above the other, inside the bubble. A
// message's pages load until one of them has finished once (its welcome mark), so table
// reloads do not load them again; a failed load leaves no mark and loads again next time. A
// reused cell never shows another message's pages: it loads this message's again.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

namespace ovra::platform {
class WebView;
}

namespace ovra {

class OSRobotWelcomeCell : public NoxChatMessageBaseCell {
 public:
  explicit OSRobotWelcomeCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::WebView* webView() const { return webView_; }
  platform::WebView* webView2() const { return webView2_; }
  // The message whose pages the web views hold: nothing before the first configuration, ""
  // once the views were emptied.
  const std::optional<std::string>& shownMessageId() const { return shownId_; }

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;

 private:
  void loadPage(platform::WebView& view, const QRectF& frame, const std::string& html,
                const std::string& messageId);

  platform::WebView* webView_ = nullptr;
  platform::WebView* webView2_ = nullptr;
  std::optional<std::string> shownId_;
};

}  // namespace ovra
