#include "OvraClientKit/Session/OvraSessionBaseTableViewCell.h"

#include <memory>

namespace ovra {
namespace {

constexpr double kLineHeight = 1;

std::unique_ptr<platform::View> makeLine() {
  auto line = std::make_unique<platform::View>(QRectF(0, 0, 0, kLineHeight));
  line->setBackgroundColor(QColor(246, 248, 252));
  return line;
}

}  // namespace

OvraSessionBaseTableViewCell::OvraSessionBaseTableViewCell(platform::TableViewCellStyle style,
                                                           const QString& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
  topLine_ = contentView().addSubview(makeLine());
  bottomLine_ = contentView().addSubview(makeLine());
  topLine_->setHidden(true);
}

void OvraSessionBaseTableViewCell::applyStyle(platform::View& line, std::int64_t style, double x,
                                              double width) {
  if (style == kLineHidden) {
    line.setHidden(true);
    return;
  }
  if (style != kLineFull && style != kLineInset) return;
  line.setHidden(false);
  QRectF f = line.frame();
  f.setX(x);
  f.setWidth(width);
  line.setFrame(f);
}

void OvraSessionBaseTableViewCell::setTopLineStyle(std::int64_t style) {
  topLineStyle_ = style;
  const double w = bounds().width();
  applyStyle(*topLine_, style, style == kLineFull ? 0 : leftFreeSpace,
             style == kLineFull ? w : w - leftFreeSpace);
}

void OvraSessionBaseTableViewCell::setBottomLineStyle(std::int64_t style) {
  bottomLineStyle_ = style;
  const double w = bounds().width();
  applyStyle(*bottomLine_, style, style == kLineFull ? 0 : leftFreeSpace,
             style == kLineFull ? w : w - leftFreeSpace - rightFreeSpace);
}

void OvraSessionBaseTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  QRectF top = topLine_->frame();
  top.moveTop(0);
  top.setHeight(kLineHeight);
  topLine_->setFrame(top);
  QRectF bottom = bottomLine_->frame();
  bottom.setHeight(kLineHeight);
  bottom.moveTop(bounds().height() - kLineHeight);
  bottomLine_->setFrame(bottom);
  setBottomLineStyle(bottomLineStyle_);
  setTopLineStyle(topLineStyle_);
}

}  // namespace ovra
