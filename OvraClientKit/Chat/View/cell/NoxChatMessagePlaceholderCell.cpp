#include "OvraClientKit/Chat/View/cell/NoxChatMessagePlaceholderCell.h"

#include <memory>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxHeadImageView.h"
#include "OvraClientKit/Chat/View/cell/NoxMessageTopTimeView.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"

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
  if (const auto* answer = record.contentListOf<CombinationMessage>()) {
    std::string out;
    for (const auto& e : *answer) {
      if (!e) continue;
      const std::string part =
          e->type == "5" ? KitTextEngine::plainTextOfHtml(e->text).toStdString() : e->text;
      if (e->type == "5" || e->type == "15" || e->type == "20") {
        if (!out.empty() && !part.empty()) out += "\n";
        out += part;
      }
      for (const auto& card : e->cards) {
        if (card.is_string()) out += "\n· " + card.get<std::string>();
      }
    }
    return out;
  }
  return KitTextEngine::plainTextOfHtml(record.contentText()).toStdString();
}

void NoxChatMessagePlaceholderCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  const QString text = QString::fromStdString(rowText(*frame->model()->message));
  const std::string& kind = frame->model()->message->type;
  const bool notice = kind == TypeSystem || kind == TypeEventQueue;
  // Notices have no sender: no avatar and no name beside their line.
  headImageView()->setHidden(notice);
  nameLabel()->setHidden(notice);
  if (notice)
    bubbleView()->setHidden(true);
  else
    bubbleView()->setHidden(false);
  const QRectF bubble = notice ? QRectF() : frame->bubbleViewF;
  label_->setText(text);
  label_->setBackgroundColor(Qt::transparent);
  label_->setCornerRadius(0);
  if (notice) {
    // A centred grey pill.
    label_->setFont(platform::FontAliases::shared().systemFont(13));
    label_->setTextColor(QColor(120, 120, 120));
    label_->setTextAlignment(platform::TextAlignment::Center);
    label_->setBackgroundColor(QColor(226, 228, 232));
    label_->setCornerRadius(4);
    const double width = platform::ScreenProfile::main().size().width();
    const QSizeF fits = label_->sizeThatFits(QSizeF(width - 80, 0));
    const double w = std::min(width - 80, fits.width() + 16);
    const double top = frame->topTimeViewF.height();
    const double h = fits.height() + 8;
    label_->setFrame(
        QRectF((width - w) / 2, top + std::max(0.0, (frame->cellHight - top - h) / 2), w, h));
    return;
  }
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
  // Text from the top of the bubble, as tall as it needs within it.
  const QRectF inner = bubble.adjusted(10, 8, -10, -8);
  const QSizeF fits = label_->sizeThatFits(QSizeF(inner.width(), 0));
  label_->setFrame(
      QRectF(inner.topLeft(), QSizeF(inner.width(), std::min(inner.height(), fits.height()))));
}

}  // namespace ovra
