/*
 * Shows one phrase in a wrapping label. setItem stores the phrase, measures it against the screen
 * width and asks for a layout pass; layoutSubviews then fits the label to the content view. The
 * font is set once in the constructor and must match the one used for measuring.
 */
#include "OvraClientKit/Chat/View/chatBox/CommonWordsCell.h"

#include <QFontMetricsF>
#include <utility>

#include "OvraClientKit/Chat/View/chatBox/CommonWordsItem.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/LineBreaks.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {
namespace {

// Used for both measuring and placing; with different values the text would be measured for
// another width than it gets.
constexpr double kInset = 20;

}  // namespace

CommonWordsCell::CommonWordsCell()
    : TableViewCell(platform::TableViewCellStyle::Default, QString::fromLatin1(kReuseIdentifier)) {
  foodNmaeLabel_ = contentView().addSubview(std::make_unique<platform::Label>());
  foodNmaeLabel_->setFont(platform::FontAliases::shared().systemFont(17));
  foodNmaeLabel_->setTextColor(QColor(51, 51, 51));
}

void CommonWordsCell::setItem(std::shared_ptr<CommonWordsItem> item) {
  item_ = std::move(item);
  // A null item clears the text, so a reused cell does not keep its former phrase.
  const QString text = item_ ? QString::fromStdString(item_->foodName) : QString();
  foodNmaeLabel_->setNumberOfLines(0);
  foodNmaeLabel_->setLineBreakMode(platform::LineBreakMode::WordWrap);
  foodNmaeLabel_->setTextAlignment(platform::TextAlignment::Left);
  foodNmaeLabel_->setText(text);
  const double maxWidth = platform::ScreenProfile::main().size().width() - 2 * kInset;
  const QFontMetricsF metrics(platform::FontAliases::shared().systemFont(17));
  // On a 390-point screen the text wraps at 350. Only the measured copy goes through
  // keepBracketsWhole; the label receives the text unchanged.
  const QRectF box =
      metrics.boundingRect(QRectF(0, 0, maxWidth, 5000), Qt::TextWordWrap | Qt::AlignLeft,
                           platform::linebreaks::keepBracketsWhole(text));
  foodNmaeLabel_->setPreferredMaxLayoutWidth(box.width());
  setNeedsLayout();
}

void CommonWordsCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const QRectF content = contentView().bounds();
  foodNmaeLabel_->setFrame(content.adjusted(kInset, 0, -kInset, 0));
}

}  // namespace ovra
