#include "OvraClientKit/Session/OvraSessionBaseTableViewCell.h"

namespace ovra {

OvraSessionBaseTableViewCell::OvraSessionBaseTableViewCell(platform::TableViewCellStyle style,
                                                           const QString& reuseIdentifier)
    : KitLinedTableViewCell(style, reuseIdentifier, {1, QColor(246, 248, 252), 1}) {
  topLine()->setHidden(true);
}

}  // namespace ovra
