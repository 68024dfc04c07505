// Base of the kit's tables: single-line separators in RGB 236, white (plain) or RGB
// 245, 248, 249 (grouped) background, section heights and empty header and footer views of
// 0 (plain) or 0.001 (grouped), vertical indicator only.
#pragma once

#include "platform/ui/TableView.h"

namespace ovra {

class OvraBaseTableView : public platform::TableView {
 public:
  explicit OvraBaseTableView(const QRectF& frame = QRectF(),
                             platform::TableViewStyle style = platform::TableViewStyle::Plain);

  // The small height of the style (0.001 grouped, 0 plain); also what estimates answer.
  double smallHeight() const { return smallHeight_; }

 private:
  double smallHeight_ = 0;
};

}  // namespace ovra
