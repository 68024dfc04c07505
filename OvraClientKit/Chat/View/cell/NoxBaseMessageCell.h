// A plain list cell with a top and a bottom hairline, each inset, full width or hidden; the
// base of the forward, group-file and document rows.
#pragma once

#include "OvraClientKit/Base/KitLinedTableViewCell.h"

namespace ovra {

class NoxBaseMessageCell : public KitLinedTableViewCell {
 public:
  explicit NoxBaseMessageCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());
};

}  // namespace ovra
