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
  if (!frame || !frame->model() || !frame->model()->message) return;
  const KoxNoxMessage& record = *frame->model()->message;
  const std::string& id = record.messageId;
  switch (NoxWelcomePageGuard::stepFor(shownId_, record)) {
    case NoxWelcomePageGuard::Step::Leave:
      return;
    case NoxWelcomePageGuard::Step::Clear:
      webView_->setHidden(true);
      shownId_ = std::string();
      return;
    case NoxWelcomePageGuard::Step::Load:
      break;
  }
  auto& marks = NoxWelcomeMarkStore::shared();
  shownId_ = id;
  webView_->setHidden(false);
  webView_->setFrame(QRectF(15, 10, 240, 200));
  webView_->loadHTMLString(QString::fromStdString(record.contentText()));
  (void)marks.writeMark(id);
}

}  // namespace ovra
