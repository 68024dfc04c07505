// The text label put on the photo: draws its text inset by a padding, and hands touches that
// land on a button subview sticking out of it (the delete button) to that button.
#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/Label.h"

namespace ovra {

class QivPaddingLabel : public platform::Label {
 public:
  explicit QivPaddingLabel(const QRectF& frame = QRectF());

  const platform::EdgeInsets& textPadding() const { return textPadding_; }
  void setTextPadding(const platform::EdgeInsets& padding);

  void draw(QPainter& painter) override;
  // Draws the text in rect inset by the padding.
  void drawTextInRect(QPainter& painter, const QRectF& rect);
  platform::View* hitTest(const QPointF& point, const platform::TouchEvent* event) override;

 private:
  platform::EdgeInsets textPadding_;
};

}  // namespace ovra
