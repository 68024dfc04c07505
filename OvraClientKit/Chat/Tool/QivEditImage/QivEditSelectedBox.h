// The thin grey border around the selected label; it thins itself against the label's scale
// so that it stays about one point wide on screen.
#pragma once

#include "platform/ui/View.h"

namespace ovra {

class QivEditSelectedBox : public platform::View {
 public:
  explicit QivEditSelectedBox(const QRectF& frame = QRectF());

 protected:
  void didMoveToSuperview() override;
};

}  // namespace ovra
