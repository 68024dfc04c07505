/*
 * Builds a form row from a label, a required mark and a bordered text view, using the helpers
 * shared with the one-line row. Typed text leaves through textDidChange, while setCellWithTitle
 * fills the label and stores the row's index path.
 */
#include "OvraClientKit/Chat/View/cell/chatLeaveCell/chatLeaveMultilineLineCell.h"

#include "OvraClientKit/Chat/View/cell/chatLeaveCell/chatLeaveRowLayout.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextView.h"

namespace ovra {

chatLeaveMultilineLineCell::chatLeaveMultilineLineCell(platform::TableViewCellStyle style,
                                                       const QString& reuseIdentifier)
    : platform::TableViewCell(style, reuseIdentifier) {
  setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  contentView().setBackgroundColor(Qt::white);
  titleLbl_ = chatleave::addTitleLabel(contentView(), QStringLiteral("多行留言"));
  mustLbl_ = chatleave::addMustLabel(contentView());
  const double width = platform::ScreenProfile::main().size().width();
  // The box starts at y 40, below the label that ends at 30, and keeps 20 points free on both
  // sides: a 390-point screen gives a width of 350.
  textView_ = contentView().addSubview(
      std::make_unique<platform::TextView>(QRectF(20, 40, width - 40, 60)));
  chatleave::styleInputBox(*textView_);
  textView_->setFont(platform::FontAliases::shared().systemFont(15));
  textView_->setTextColor(QColor(153, 153, 153));
  textView_->setTextContainerInset(platform::EdgeInsets{5, 10, 5, 10});
  // The callback is looked up at each change, so it may be set after construction; while it is
  // empty, edits are ignored.
  QObject::connect(textView_, &platform::TextView::textChanged, textView_, [this] {
    if (textDidChange) textDidChange(textView_->text());
  });
}

void chatLeaveMultilineLineCell::setCellWithTitle(const QString& title, const QString& must,
                                                  const platform::IndexPath& index) {
  chatleave::placeTitle(*titleLbl_, *mustLbl_, title, must);
  cellIndex_ = index;
}

}  // namespace ovra
