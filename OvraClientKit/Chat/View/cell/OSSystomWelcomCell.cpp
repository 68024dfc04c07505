/*
 * Loads a single HTML page into a web view made once per cell. NoxWelcomePageGuard decides whether
 * there is anything to load, using shownId_ as the cell's memory between rows; the mark is then
 * written right after the load call, without waiting for a callback.
 */
#include "OvraClientKit/Chat/View/cell/OSSystomWelcomCell.h"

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

OSSystomWelcomCell::OSSystomWelcomCell(platform::TableViewCellStyle style,
                                       const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  webView_ = bubbleView()->addSubview(platform::WebView::make(QRectF()));
}

void OSSystomWelcomCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  const KoxNoxMessage* shown =
      NoxWelcomePageGuard::recordToLoad(frame, shownId_, [this] { webView_->setHidden(true); });
  if (!shown) return;
  const std::string& id = shown->messageId;
  // An empty row may have hidden the view through the callback above, so it has to be shown again.
  webView_->setHidden(false);
  webView_->setFrame(QRectF(15, 10, 240, 200));
  webView_->loadHTMLString(QString::fromStdString(shown->contentText()));
  (void)NoxWelcomeMarkStore::shared().writeMark(id);
}

}  // namespace ovra
