/*
 * Loads one or two HTML pages into web views that are made once per cell. After the base row is
 * configured, setModelFrame asks NoxWelcomePageGuard what to load, and shownId_ goes in by
 * reference so that the answer can depend on what the cell showed before. The welcome mark is
 * written later, from the navigation callback set in loadPage.
 */
#include "OvraClientKit/Chat/View/cell/OSRobotWelcomeCell.h"

#include <QPointer>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"
#include "OvraClientKit/Chat/View/cell/NoxWelcomePageGuard.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/WebView.h"

namespace ovra {

OSRobotWelcomeCell::OSRobotWelcomeCell(platform::TableViewCellStyle style,
                                       const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  webView_ = bubbleView()->addSubview(platform::WebView::make(QRectF()));
  webView2_ = bubbleView()->addSubview(platform::WebView::make(QRectF()));
}

void OSRobotWelcomeCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  const KoxNoxMessage* shown = NoxWelcomePageGuard::recordToLoad(frame, shownId_, [this] {
    webView_->setHidden(true);
    webView2_->setHidden(true);
  });
  if (!shown) return;
  const KoxNoxMessage& record = *shown;
  const std::string& id = record.messageId;
  loadPage(*webView_, QRectF(15, 10, 240, 200), record.contentText(), id);
  const std::string second = record.extraText();
  // The second page is optional: hiding its view keeps a page left from an earlier message out of
  // sight.
  webView2_->setHidden(second.empty());
  if (!second.empty()) loadPage(*webView2_, QRectF(15, 220, 240, 220), second, id);
}

void OSRobotWelcomeCell::loadPage(platform::WebView& view, const QRectF& frame,
                                  const std::string& html, const std::string& messageId) {
  view.setHidden(false);
  view.setFrame(frame);
  // The mark belongs to the message whose page finished, whatever the cell shows by then.
  view.didFinishNavigation = [messageId] {
    (void)NoxWelcomeMarkStore::shared().writeMark(messageId);
  };
  // Started last, so that the callback is in place however soon the page finishes.
  view.loadHTMLString(QString::fromStdString(html));
}

}  // namespace ovra
