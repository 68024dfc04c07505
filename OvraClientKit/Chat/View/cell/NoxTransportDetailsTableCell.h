// One line of a commodity card's extra information: "name：" and its value, 21 points high.
// Dequeued by the commodity details row from its own small table.
#pragma once

#include "platform/ui/TableViewCell.h"

namespace ovra::platform {
class Label;
}

namespace ovra {

class NoxTransportDetailsTableCell : public platform::TableViewCell {
 public:
  static constexpr double kRowHeight = 21;

  explicit NoxTransportDetailsTableCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::Label* name() const { return name_; }
  platform::Label* value() const { return value_; }

  void layoutSubviews() override;

 private:
  platform::Label* name_ = nullptr;
  platform::Label* value_ = nullptr;
};

}  // namespace ovra
