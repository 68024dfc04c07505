#include "OvraClientKit/Chat/View/cell/OSSystomWelcomCell.h"

#include <memory>
#include <string>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"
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
  if (!frame || !frame->model() || !frame->model()->message) return;
  const KoxNoxMessage& record = *frame->model()->message;
  const std::string& id = record.messageId;
  const bool foreign = shownId_ && *shownId_ != id;
  if (record.contentText().empty()) {
    // An empty bubble, never another message's page.
    if (foreign) {
      webView_->setHidden(true);
      shownId_ = std::string();
    }
    return;
  }
  auto& marks = NoxWelcomeMarkStore::shared();
  if (marks.hasMark(id) && !foreign) return;
  shownId_ = id;
  webView_->setHidden(false);
  webView_->setFrame(QRectF(15, 10, 240, 200));
  webView_->loadHTMLString(QString::fromStdString(record.contentText()));
  (void)marks.writeMark(id);
}

}  // namespace ovra
