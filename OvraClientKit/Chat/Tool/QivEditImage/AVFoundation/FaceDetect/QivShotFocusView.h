// A focus square for a camera screen: a green frame with a short tick pointing inwards from
// the middle of each side. Nothing in the kit shows it; a host's camera screen may.
#pragma once

#include <QPainterPath>

#include "platform/ui/View.h"

namespace ovra {

class QivShotFocusView : public platform::View {
 public:
  explicit QivShotFocusView(const QRectF& frame = QRectF());

  // The outline of the last draw (empty before the first).
  const QPainterPath& borderPath() const { return borderPath_; }

 protected:
  void draw(QPainter& painter) override;

 private:
  QPainterPath borderPath_;
};

}  // namespace ovra
