#include "OvraClientKit/Chat/View/cell/NoxChatMessageUnsupportCell.h"

#include <memory>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"

namespace ovra {

NoxChatMessageUnsupportCell::NoxChatMessageUnsupportCell(platform::TableViewCellStyle style,
                                                         const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  chatLabel_ = contentView().addSubview(std::make_unique<platform::RichLabel>());
  chatLabel_->setNumberOfLines(0);
  chatLabel_->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 16));
  chatLabel_->setTextColor(QColor(40, 39, 36));
}

void NoxChatMessageUnsupportCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  chatLabel_->setFrame(frame->chatLabelF);
  readLabel()->setFrame(frame->unReadLabelF);
  const QFont font = chatLabel_->font();
  const QColor colour = frame->model()->isSender ? QColor(Qt::white) : QColor(Qt::black);
  chatLabel_->setAttributedText(NoxFaceManager::transferMessageString(
      frame->model()->message->contentText(), font, colour, KitTextEngine::lineHeight(font)));
}

}  // namespace ovra
