// An older system-notice cell kept for hosts: the cell's own text label, white on grey, centred
// on a green cell and sized from the measured notice when the cell lays out. The chat screen
// uses NoxChatSystemCell instead.
#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

namespace ovra::platform {
class TableView;
}

namespace ovra {

class KoxMessageFrame;

class NoxChatMessageSyeCell : public platform::TableViewCell {
 public:
  explicit NoxChatMessageSyeCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  // A new cell every time.
  static std::unique_ptr<NoxChatMessageSyeCell> cellWithTableView(platform::TableView& tableView,
                                                                  const QString& reusableId);

  const std::shared_ptr<KoxMessageFrame>& messageF() const { return messageF_; }
  void setMessageF(std::shared_ptr<KoxMessageFrame> frame);

  void layoutSubviews() override;

 private:
  std::shared_ptr<KoxMessageFrame> messageF_;
};

}  // namespace ovra
