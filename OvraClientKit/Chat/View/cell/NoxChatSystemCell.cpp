/*
 * Draws a centred system notice with an optional second label beneath the same cell, without the
 * chat bubble base class. The layout model measures and prepares both texts; the cell only places
 * them and lets them draw themselves. The second label is created by the first row that needs it,
 * then hidden or shown again as the cell is reused.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatSystemCell.h"

#include <memory>
#include <utility>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {

NoxChatSystemCell::NoxChatSystemCell(platform::TableViewCellStyle style,
                                     const QString& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
  setBackgroundColor(Qt::transparent);
  setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  // Leaves 40 units of the screen's width free. The height starts at 0, so nothing shows until a
  // frame brings the measured rectangle.
  const double width = platform::ScreenProfile::main().size().width() - 40;
  contentLabel_ = addSubview(std::make_unique<platform::Label>(QRectF(0, 0, width, 0)));
  // The alpha is truncated to a whole number: 0.65 * 255 is 165.75 and becomes 165.
  contentLabel_->setBackgroundColor(QColor(255, 255, 255, static_cast<int>(0.65 * 255)));
  contentLabel_->setTextColor(QColor(89, 89, 89));
  contentLabel_->setTextAlignment(platform::TextAlignment::Center);
  contentLabel_->setFont(platform::FontAliases::shared().systemFont(12));
  contentLabel_->setCornerRadius(4);
  contentLabel_->setClipsToBounds(true);
  contentLabel_->setNumberOfLines(0);
}

// Each call builds a new cell that the caller owns; the table is not asked for a reusable one.
std::unique_ptr<NoxChatSystemCell> NoxChatSystemCell::cellWithTableView(platform::TableView&,
                                                                        const QString& reusableId) {
  auto cell =
      std::make_unique<NoxChatSystemCell>(platform::TableViewCellStyle::Default, reusableId);
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  return cell;
}

void NoxChatSystemCell::setMessageF(std::shared_ptr<KoxMessageFrame> frame) {
  // Stored before the checks, so the cell lets go of the former frame even when the new one has
  // nothing to draw.
  messageF_ = std::move(frame);
  if (!contentLabel_ || !messageF_ || !messageF_->model() || !messageF_->model()->message) return;
  // The row's layout model measured the notice for the row's width and laid it out.
  contentLabel_->setFrame(messageF_->chatLabelF);
  // Without a prepared text the message's plain content is shown in the same rectangle.
  if (const auto text = messageF_->messageText()) {
    text->showIn(*contentLabel_);
  } else {
    contentLabel_->setText(QString::fromStdString(messageF_->model()->message->contentText()));
  }
  const auto notice = messageF_->cutNoticeText();
  if (!notice) {
    // A reused cell may still show the former row's notice, so it is hidden here and the label is
    // kept for later rows.
    if (cutNoticeLabel_) cutNoticeLabel_->setHidden(true);
    return;
  }
  if (!cutNoticeLabel_) cutNoticeLabel_ = addSubview(std::make_unique<platform::Label>());
  cutNoticeLabel_->setHidden(false);
  cutNoticeLabel_->setFrame(messageF_->cutNoticeF);
  notice->showIn(*cutNoticeLabel_);
}

}  // namespace ovra
