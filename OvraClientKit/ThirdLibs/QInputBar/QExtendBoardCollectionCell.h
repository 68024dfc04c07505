// One button of the extend board: an 80 x 80 icon button over a 17-point title.
#pragma once

#include "platform/ui/View.h"

namespace ovra {

namespace platform {
class Button;
class Label;
}  // namespace platform

class QExtendBoardCollectionCell : public platform::View {
 public:
  explicit QExtendBoardCollectionCell(const QRectF& frame = QRectF());

  platform::Button* extendItemButton() const { return extendItemButton_; }
  platform::Label* extendItemTitleLabel() const { return extendItemTitleLabel_; }

 private:
  void setup();

  platform::Button* extendItemButton_ = nullptr;
  platform::Label* extendItemTitleLabel_ = nullptr;
};

}  // namespace ovra
