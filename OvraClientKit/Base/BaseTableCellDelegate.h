// Told when the image of an OvraBaseTableViewCell is long-pressed.
#pragma once

namespace ovra::platform {
struct IndexPath;
}  // namespace ovra::platform

namespace ovra {

class BaseTableCellDelegate {
 public:
  virtual ~BaseTableCellDelegate() = default;
  virtual bool implementsCellImageViewLongPress() const { return false; }
  virtual void cellImageViewLongPressAtIndexPath(const platform::IndexPath& indexPath) {}
};

}  // namespace ovra
