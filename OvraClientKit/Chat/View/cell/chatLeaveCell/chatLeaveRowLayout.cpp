/*
 * Gives the form's input rows one look and one geometry. The two add functions create the label
 * and the mark in a row's content view, which owns them, and return plain pointers for the row to
 * keep. Once the title is known, the row hands both back to placeTitle, which measures the text
 * and sets the frames.
 */
#include "OvraClientKit/Chat/View/cell/chatLeaveCell/chatLeaveRowLayout.h"

#include "OvraClientKit/Category/StringExtension.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra::chatleave {

platform::Label* addTitleLabel(platform::View& contentView, const QString& defaultText) {
  const double width = platform::ScreenProfile::main().size().width();
  auto* label =
      contentView.addSubview(std::make_unique<platform::Label>(QRectF(20, 10, width - 40, 20)));
  label->setFont(platform::FontAliases::shared().systemFont(15));
  label->setTextColor(Qt::black);
  label->setTextAlignment(platform::TextAlignment::Left);
  label->setText(defaultText);
  return label;
}

platform::Label* addMustLabel(platform::View& contentView) {
  auto* label = contentView.addSubview(std::make_unique<platform::Label>());
  label->setTextColor(Qt::red);
  label->setTextAlignment(platform::TextAlignment::Left);
  // The mark's box is 10 points wide: the label's own size would cut the star to an ellipsis.
  label->setFont(platform::FontAliases::shared().systemFont(15));
  label->setLineBreakMode(platform::LineBreakMode::Clip);
  label->setText(QStringLiteral("*"));
  // Hidden and without a frame until placeTitle gives it a place.
  label->setHidden(true);
  return label;
}

void placeTitle(platform::Label& title, platform::Label& must, const QString& text,
                const QString& mustText) {
  // With a measured width of 60 the label spans x 20 to 90 and the mark 86 to 96, just past the
  // text, which ends near 80. An empty measure leaves both frames as they were.
  const double w = kit::stringext::contentWidthWithFont(
      text.toStdString(), platform::FontAliases::shared().boldSystemFont(15), 20);
  if (w > 0) {
    title.setFrame(QRectF(20, 10, w + 10, 20));
    if (mustText == QStringLiteral("1")) {
      must.setFrame(QRectF(w + 26, 11, 10, 20));
      must.setHidden(false);
    }
  }
  title.setText(text);
}

void styleInputBox(platform::View& box) {
  box.setBorderWidth(1);
  box.setBorderColor(QColor(233, 233, 234));
  box.setCornerRadius(4);
  box.setBackgroundColor(QColor(249, 252, 252));
}

}  // namespace ovra::chatleave
