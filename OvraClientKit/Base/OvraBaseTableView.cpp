/*
 * Gives a table the kit's common look at construction, choosing the background and the small
 * section height by table style.
 */
#include "OvraClientKit/Base/OvraBaseTableView.h"

#include "platform/ui/ScreenProfile.h"

namespace ovra {

OvraBaseTableView::OvraBaseTableView(const QRectF& frame, platform::TableViewStyle style)
    : platform::TableView(frame, style) {
  setSeparatorStyle(platform::TableViewCellSeparatorStyle::SingleLine);
  if (style == platform::TableViewStyle::Grouped) {
    setBackgroundColor(QColor(245, 248, 249));
    smallHeight_ = 0.001;
  } else {
    setBackgroundColor(Qt::white);
    smallHeight_ = 0;
  }
  // smallHeight_ has to be settled before this point, since the section heights and both edge
  // views below use it.
  setSectionFooterHeight(smallHeight_);
  setSectionHeaderHeight(smallHeight_);
  setShowsVerticalScrollIndicator(true);
  setShowsHorizontalScrollIndicator(false);
  // The width comes from the screen because the default frame is empty.
  const double width = platform::ScreenProfile::main().size().width();
  setTableHeaderView(std::make_unique<platform::View>(QRectF(0, 0, width, smallHeight_)));
  setTableFooterView(std::make_unique<platform::View>(QRectF(0, 0, width, smallHeight_)));
  setSeparatorColor(QColor(236, 236, 236));
  setContentInset({});
}

}  // namespace ovra
