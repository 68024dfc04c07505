// A robot answer as one row: the base row (avatar, name, time line, bubble) with one element
// view per answer element stacked in the bubble, each as tall as the row layout made it.
// Rich text, pictures and videos, voice clips, files and hot-issue panels have their views;
// other kinds have none. Every configuration builds the element views afresh.
//
//   cell->setModelFrame(frame);   // frame of a TypeRobotCombination row
#pragma once

#include <memory>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

namespace ovra::platform {
class View;
}

namespace ovra {

class OSRobotCombinationCell : public NoxChatMessageBaseCell {
 public:
  explicit OSRobotCombinationCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::View* subContentView() const { return subContentView_; }
  const std::shared_ptr<KoxMessageFrame>& tempModelFrame() const { return tempModelFrame_; }

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;

 private:
  platform::View* subContentView_ = nullptr;
  std::shared_ptr<KoxMessageFrame> tempModelFrame_;
};

}  // namespace ovra
