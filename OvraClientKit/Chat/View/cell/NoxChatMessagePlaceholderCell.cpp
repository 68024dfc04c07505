#include "OvraClientKit/Chat/View/cell/NoxChatMessagePlaceholderCell.h"

#include <memory>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ovra {

NoxChatMessagePlaceholderCell::NoxChatMessagePlaceholderCell(platform::TableViewCellStyle style,
                                                             const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  label_ = contentView().addSubview(std::make_unique<platform::Label>());
  label_->setNumberOfLines(0);
  label_->setLineBreakMode(platform::LineBreakMode::CharWrap);
}

std::string NoxChatMessagePlaceholderCell::rowText(const KoxNoxMessage& record) {
  if (const auto* elements = record.contentListOf<RichTextMessage>()) {
    std::string out;
    for (const auto& e : *elements) {
      if (e && (e->type == "text" || e->type == "a")) out += e->content;
    }
    return out;
  }
  return KitTextEngine::plainTextOfHtml(record.contentText()).toStdString();
}

void NoxChatMessagePlaceholderCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  const QString text = QString::fromStdString(rowText(*frame->model()->message));
  const QRectF bubble = frame->bubbleViewF;
  label_->setText(text);
  if (bubble.isEmpty()) {
    // A notice without a bubble: a centred grey line across the row.
    label_->setFont(platform::FontAliases::shared().systemFont(13));
    label_->setTextColor(QColor(146, 146, 146));
    label_->setTextAlignment(platform::TextAlignment::Center);
    const double top = frame->topTimeViewF.height();
    label_->setFrame(QRectF(20, top, bounds().width() > 0 ? bounds().width() - 40 : 335,
                            std::max(20.0, frame->cellHight - top)));
    return;
  }
  label_->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 14));
  label_->setTextColor(frame->model()->isSender ? QColor(Qt::white) : QColor(40, 39, 36));
  label_->setTextAlignment(platform::TextAlignment::Left);
  label_->setFrame(bubble.adjusted(10, 8, -10, -8));
}

}  // namespace ovra
