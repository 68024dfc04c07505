/*
 * Lays out one line of information as two labels side by side: a name column of fixed width and a
 * value that takes the rest. The constructor only styles the labels; their texts are set from
 * outside through the accessors, and layoutSubviews sizes both from the content view.
 */
#include "OvraClientKit/Chat/View/cell/NoxTransportDetailsTableCell.h"

#include <algorithm>
#include <memory>

#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"

namespace ovra {
namespace {

constexpr double kNameWidth = 72;

}  // namespace

NoxTransportDetailsTableCell::NoxTransportDetailsTableCell(platform::TableViewCellStyle style,
                                                           const QString& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
  // Lets whatever lies behind the row show through.
  setBackgroundColor(Qt::transparent);
  setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  const QFont font = platform::FontAliases::shared().font("PingFangSC-Regular", 12);
  name_ = contentView().addSubview(std::make_unique<platform::Label>());
  name_->setFont(font);
  name_->setTextColor(QColor(140, 140, 140));
  value_ = contentView().addSubview(std::make_unique<platform::Label>());
  value_->setFont(font);
  value_->setTextColor(QColor(38, 38, 38));
  value_->setLineBreakMode(platform::LineBreakMode::TruncateTail);
}

void NoxTransportDetailsTableCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const QRectF b = contentView().bounds();
  name_->setFrame(QRectF(0, 0, kNameWidth, b.height()));
  // A content view 300 wide leaves 228 for the value; one narrower than the name column gives 0
  // instead of a negative width.
  value_->setFrame(QRectF(kNameWidth, 0, std::max(0.0, b.width() - kNameWidth), b.height()));
}

}  // namespace ovra
