// A session-list row base with a top and a bottom 1-point line, each inset, full width or
// hidden; a new cell hides the top line and insets the bottom one.
#pragma once

#include "OvraClientKit/Base/KitLinedTableViewCell.h"

namespace ovra {

class OvraSessionBaseTableViewCell : public KitLinedTableViewCell {
 public:
  explicit OvraSessionBaseTableViewCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());
};

}  // namespace ovra
