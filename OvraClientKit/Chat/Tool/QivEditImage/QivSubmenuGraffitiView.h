// The graffiti palette of the edit menu: seven colour dots and the back (undo) button. Every
// layout pass rebuilds the row and reports the current colour again.
#pragma once

#include <QColor>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/View.h"

namespace ovra {

namespace platform {
class Button;
}

class QivSubmenuGraffitiView : public platform::View {
 public:
  explicit QivSubmenuGraffitiView(const QRectF& frame = QRectF());

  // The palette in order; the last (clear) entry is the back button's place.
  static const std::vector<QColor>& paletteColors();
  // A colour dot of a palette: a thicker ring at full size when selected, smaller otherwise.
  static void markColorDot(platform::View& dot, bool selected);

  std::int32_t currentColorIndex = 0;
  QColor currentColor = Qt::white;
  std::function<void(const QColor&)> selectedLineColor;
  std::function<void()> goBack;

  void layoutSubviews() override;
  void createSubmenu();
  void colorBtnClicked(platform::Button& button);
  void backToPreviousStep(platform::Button& button);
};

}  // namespace ovra
