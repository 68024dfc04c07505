// A white text field that takes the keyboard as soon as it is in a window and shows a clear
// button while it is edited.
#pragma once

#include "platform/ui/TextField.h"

namespace ovra {

class NoxTextField : public platform::TextField {
 public:
  explicit NoxTextField(const QRectF& frame = QRectF());

 protected:
  void didMoveToWindow() override;
};

}  // namespace ovra
