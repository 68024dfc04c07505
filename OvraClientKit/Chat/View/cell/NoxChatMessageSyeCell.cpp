/*
 * Shows a notice in the built-in text label of a table cell. Setting the frame only changes the
 * text and requests a layout; the label's size and position are worked out later in
 * layoutSubviews, when the content view's bounds are known.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageSyeCell.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"

namespace ovra {

NoxChatMessageSyeCell::NoxChatMessageSyeCell(platform::TableViewCellStyle style,
                                             const QString& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
  setBackgroundColor(Qt::green);
  auto& label = textLabel();
  label.setTextColor(Qt::white);
  label.setBackgroundColor(QColor(211, 210, 210));
  label.setFont(platform::FontAliases::shared().systemFont(11));
  label.setTextAlignment(platform::TextAlignment::Center);
}

std::unique_ptr<NoxChatMessageSyeCell> NoxChatMessageSyeCell::cellWithTableView(
    platform::TableView&, const QString& reusableId) {
  return std::make_unique<NoxChatMessageSyeCell>(platform::TableViewCellStyle::Default, reusableId);
}

// A missing frame, model or message gives an empty text, so a notice shown earlier is cleared. The
// layout request is needed because the label's size follows its text.
void NoxChatMessageSyeCell::setMessageF(std::shared_ptr<KoxMessageFrame> frame) {
  messageF_ = std::move(frame);
  const bool shown = messageF_ && messageF_->model() && messageF_->model()->message;
  textLabel().setText(shown ? QString::fromStdString(messageF_->model()->message->contentText())
                            : QString());
  setNeedsLayout();
}

void NoxChatMessageSyeCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  auto& label = textLabel();
  const QRectF area = contentView().bounds();
  // The text may use the cell's width less 40, held at zero or more for a cell that has no width
  // yet.
  const QSizeF text = KitTextEngine::sizeWithMaxWidth(
      label.text().toStdString(), std::max(0.0, area.width() - 40), label.font());
  // Rounding up keeps fractional sizes from clipping the text, and the extra 10 and 4 form the
  // grey margin. A text of 100.3 by 13.2 gives a label of 111 by 18, which in a 300 by 50 cell
  // starts at (94.5, 16).
  const QSizeF size(std::ceil(text.width()) + 10, std::ceil(text.height()) + 4);
  label.setFrame(QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size));
}

}  // namespace ovra
