/*
 * Builds a form row from a label, a required mark and a one-line text field, using the helpers
 * shared with the multi-line row. Edits are passed out through textDidChange, and setCellWithTitle
 * leaves the title's measuring and the mark to placeTitle.
 */
#include "OvraClientKit/Chat/View/cell/chatLeaveCell/chatLeaveSingleLineCell.h"

#include "OvraClientKit/Chat/View/cell/chatLeaveCell/chatLeaveRowLayout.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextField.h"

namespace ovra {

chatLeaveSingleLineCell::chatLeaveSingleLineCell(platform::TableViewCellStyle style,
                                                 const QString& reuseIdentifier)
    : platform::TableViewCell(style, reuseIdentifier) {
  setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  contentView().setBackgroundColor(Qt::white);
  titleLbl_ = chatleave::addTitleLabel(contentView(), QStringLiteral("留言"));
  mustLbl_ = chatleave::addMustLabel(contentView());
  const double width = platform::ScreenProfile::main().size().width();
  // Same left edge, top and width as the multi-line row's box, but 40 points high, so it ends at y
  // 80.
  textField_ = contentView().addSubview(
      std::make_unique<platform::TextField>(QRectF(20, 40, width - 40, 40)));
  chatleave::styleInputBox(*textField_);
  textField_->setFont(platform::FontAliases::shared().systemFont(15));
  textField_->setTextColor(QColor(153, 153, 153));
  textField_->setPaddingLeft(10);
  // An edit made before textDidChange is set is dropped, not kept for later.
  QObject::connect(textField_, &platform::TextField::textChanged, textField_, [this] {
    if (textDidChange) textDidChange(textField_->text());
  });
}

void chatLeaveSingleLineCell::setCellWithTitle(const QString& title, const QString& must) {
  chatleave::placeTitle(*titleLbl_, *mustLbl_, title, must);
}

}  // namespace ovra
