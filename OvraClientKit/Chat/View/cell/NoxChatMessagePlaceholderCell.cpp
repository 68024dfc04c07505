/*
 * Draws a row's plain text in a single label, styled in one of three ways: a grey pill for
 * notices, a centred grey line for rows without a bubble, and bubble text for the rest.
 * setModelFrame lets the base cell lay out the row first, then picks the style from the message
 * type and the bubble's rectangle. Each style sets font, colour, alignment and frame, so nothing
 * of the previous row's style remains in a reused cell.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessagePlaceholderCell.h"

#include <algorithm>
#include <memory>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxHeadImageView.h"
#include "OvraClientKit/Chat/View/cell/NoxMessageTopTimeView.h"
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

// For callers that have a record but no frame; the cell itself draws the frame's plainText.
std::string NoxChatMessagePlaceholderCell::rowText(const KoxNoxMessage& record) {
  return KoxRowTexts::plainRowText(record);
}

void NoxChatMessagePlaceholderCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  const std::string& kind = frame->model()->message->type;
  const bool notice = kind == TypeSystem || kind == TypeEventQueue;
  // Notices have no sender: no avatar and no name beside their line.
  headImageView()->setHidden(notice);
  // Set in both directions, so a cell that last showed a notice gets its name and bubble back.
  nameLabel()->setHidden(notice);
  bubbleView()->setHidden(notice);
  label_->setText(QString::fromStdString(frame->plainText()));
  // Removes a former pill; only the notice branch below puts it back.
  label_->setBackgroundColor(Qt::transparent);
  label_->setCornerRadius(0);
  const double top = frame->topTimeViewF.height();
  if (notice) {
    // A centred grey pill where the row's layout put its notice.
    label_->setFont(platform::FontAliases::shared().systemFont(13));
    label_->setTextColor(QColor(120, 120, 120));
    label_->setTextAlignment(platform::TextAlignment::Center);
    label_->setBackgroundColor(QColor(226, 228, 232));
    label_->setCornerRadius(4);
    label_->setFrame(frame->chatLabelF);
    return;
  }
  if (frame->bubbleViewF.isEmpty()) {
    // A row without a bubble: a centred grey line across the row.
    label_->setFont(platform::FontAliases::shared().systemFont(13));
    label_->setTextColor(QColor(146, 146, 146));
    label_->setTextAlignment(platform::TextAlignment::Center);
    // With a layout width of 375, a row height of 60 and a time line of 24 this is (20, 24), 335
    // by 36. If less than 20 is left under the time line, the height is still 20.
    label_->setFrame(
        QRectF(20, top, frame->layoutWidth() - 40, std::max(20.0, frame->cellHight - top)));
    return;
  }
  label_->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 14));
  label_->setTextColor(frame->model()->isSender ? QColor(Qt::white) : QColor(40, 39, 36));
  label_->setTextAlignment(platform::TextAlignment::Left);
  // Insets the text by 10 at the sides and 8 above and below: a 200 by 40 bubble leaves 180 by 24.
  label_->setFrame(frame->bubbleViewF.adjusted(10, 8, -10, -8));
}

}  // namespace ovra
