// The first row of the leave-a-message form: the service's welcome text in grey. Made by
// KoxChatLeaveVC for its own table.
#pragma once

#include <QString>

#include "platform/ui/TableViewCell.h"

namespace ovra {

namespace platform {
class Label;
}  // namespace platform

class chatLeaveTitleCell : public platform::TableViewCell {
 public:
  explicit chatLeaveTitleCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::Label* titleLbl() const { return titleLbl_; }
  // Writes the label's text and places it in the row.
  void setTitle(const QString& title);

 private:
  platform::Label* titleLbl_ = nullptr;
};

}  // namespace ovra
