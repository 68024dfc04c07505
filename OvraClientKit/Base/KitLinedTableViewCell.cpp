/*
 * Builds two separator views in a cell's content view and keeps them placed. The style setters
 * store a style and set visibility, x and width, while layoutSubviews sets y and height and then
 * runs both setters again, so the widths follow the current bounds. The free-space fields are read
 * when a setter runs, so a change to them shows after the next setter call or layout pass.
 */
#include "OvraClientKit/Base/KitLinedTableViewCell.h"

#include <memory>

namespace ovra {

KitLinedTableViewCell::KitLinedTableViewCell(platform::TableViewCellStyle style,
                                             const QString& reuseIdentifier, const LineLook& look)
    : TableViewCell(style, reuseIdentifier), lineHeight_(look.height) {
  auto makeLine = [&look] {
    auto line = std::make_unique<platform::View>(QRectF(0, 0, 0, look.height));
    line->setBackgroundColor(look.colour);
    if (look.alpha < 1) line->setAlpha(look.alpha);
    return line;
  };
  topLine_ = contentView().addSubview(makeLine());
  bottomLine_ = contentView().addSubview(makeLine());
}

void KitLinedTableViewCell::applyStyle(platform::View& line, std::int64_t style, double x,
                                       double width) {
  if (style == kLineHidden) {
    line.setHidden(true);
    return;
  }
  // An unknown style leaves the line's frame and visibility as they were, although the setter has
  // already stored it.
  if (style != kLineFull && style != kLineInset) return;
  line.setHidden(false);
  QRectF f = line.frame();
  // QRectF::setX moves the left edge and keeps the right one, which changes the width, so the
  // width has to be set after it.
  f.setX(x);
  f.setWidth(width);
  line.setFrame(f);
}

void KitLinedTableViewCell::setTopLineStyle(std::int64_t style) {
  topLineStyle_ = style;
  const double w = bounds().width();
  applyStyle(*topLine_, style, style == kLineFull ? 0 : leftFreeSpace,
             style == kLineFull ? w : w - leftFreeSpace);
}

void KitLinedTableViewCell::setBottomLineStyle(std::int64_t style) {
  bottomLineStyle_ = style;
  const double w = bounds().width();
  // With bounds 320 wide, leftFreeSpace 15 and rightFreeSpace 10, an inset line starts at 15 and
  // is 295 wide; a full one starts at 0 and is 320 wide.
  applyStyle(*bottomLine_, style, style == kLineFull ? 0 : leftFreeSpace,
             style == kLineFull ? w : w - leftFreeSpace - rightFreeSpace);
}

void KitLinedTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  QRectF top = topLine_->frame();
  top.moveTop(0);
  top.setHeight(lineHeight_);
  topLine_->setFrame(top);
  QRectF bottom = bottomLine_->frame();
  bottom.setHeight(lineHeight_);
  bottom.moveTop(bounds().height() - lineHeight_);
  bottomLine_->setFrame(bottom);
  setBottomLineStyle(bottomLineStyle_);
  setTopLineStyle(topLineStyle_);
}

}  // namespace ovra
