// A plain list cell for hosts: a 34-point image at (10, 8), the text right of it, a thin
// bottom line, and a long press reported to a weak delegate with the cell's index path.
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

namespace ovra {

class BaseTableCellDelegate;

class OvraBaseTableViewCell : public platform::TableViewCell {
 public:
  explicit OvraBaseTableViewCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  std::shared_ptr<BaseTableCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<BaseTableCellDelegate>& delegate) { delegate_ = delegate; }
  const std::optional<platform::IndexPath>& indexPath() const { return indexPath_; }
  void setIndexPath(std::optional<platform::IndexPath> indexPath) { indexPath_ = indexPath; }
  platform::View* bottomLineView() const { return bottomLineView_; }
  const QString& username() const { return username_; }
  void setUsername(const QString& username);

  void layoutSubviews() override;

 private:
  void headerLongPress();

  std::weak_ptr<BaseTableCellDelegate> delegate_;
  std::optional<platform::IndexPath> indexPath_;
  platform::View* bottomLineView_ = nullptr;
  QString username_;
};

}  // namespace ovra
