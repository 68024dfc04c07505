/*
 * Gives the lined base cell one fixed set of line values and adds nothing else itself.
 */
#include "OvraClientKit/Chat/View/cell/NoxBaseMessageCell.h"

namespace ovra {

NoxBaseMessageCell::NoxBaseMessageCell(platform::TableViewCellStyle style,
                                       const QString& reuseIdentifier)
    : KitLinedTableViewCell(style, reuseIdentifier, {0.5, QColor(142, 142, 147), 0.4}) {}

}  // namespace ovra
