/*
 * Shows a grey text over several lines in a row that cannot be highlighted. The constructor sets
 * only the look; the label has no frame until setTitle is called.
 */
#include "OvraClientKit/Chat/View/cell/chatLeaveCell/chatLeaveTitleCell.h"

#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {

chatLeaveTitleCell::chatLeaveTitleCell(platform::TableViewCellStyle style,
                                       const QString& reuseIdentifier)
    : platform::TableViewCell(style, reuseIdentifier) {
  setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  contentView().setBackgroundColor(Qt::white);
  titleLbl_ = contentView().addSubview(std::make_unique<platform::Label>());
  titleLbl_->setFont(platform::FontAliases::shared().systemFont(15));
  // Zero lifts the line limit, so the text wraps inside the 60-point box set by setTitle.
  titleLbl_->setNumberOfLines(0);
  titleLbl_->setTextColor(QColor(148, 150, 155));
  titleLbl_->setTextAlignment(platform::TextAlignment::Left);
}

void chatLeaveTitleCell::setTitle(const QString& title) {
  titleLbl_->setText(title);
  const double width = platform::ScreenProfile::main().size().width();
  // The width comes from the screen, not from the cell: 390 points give 350.
  titleLbl_->setFrame(QRectF(20, 10, width - 40, 60));
}

}  // namespace ovra
