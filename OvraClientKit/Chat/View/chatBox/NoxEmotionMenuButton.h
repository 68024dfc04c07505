// One tab of the older board's tab row; it never shows a highlighted look.
#pragma once

#include "platform/ui/Button.h"

namespace ovra {

class NoxEmotionMenuButton : public platform::Button {
 public:
  explicit NoxEmotionMenuButton(const QRectF& frame = QRectF());

 protected:
  void stateDidChange() override;
};

}  // namespace ovra
