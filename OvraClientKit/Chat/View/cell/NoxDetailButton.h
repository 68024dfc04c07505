// A member button of the group-detail header: a round 50 x 50 picture in the middle of the
// button and a black 12-point title in a 50 x 20 strip right below it.
#pragma once

#include "platform/ui/Button.h"

namespace ovra {

class NoxDetailButton : public platform::Button {
 public:
  explicit NoxDetailButton(const QRectF& frame = QRectF());

  // Where the picture and the title are drawn, in the button's bounds.
  QRectF imageRect() const;
  QRectF titleRect() const;

 protected:
  void draw(QPainter& painter) override;
};

}  // namespace ovra
