/*
 * Lays out a row of colour buttons and reports picks through callbacks. A layout pass calls
 * createSubmenu(), which discards the old buttons and marks the dot at currentColorIndex, so the
 * selection lives in that index and survives the rebuild. A tap updates the marks, the index and
 * the colour before selectedLineColor is told.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuGraffitiView.h"

#include <QPointer>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/ui/Button.h"

namespace ovra {
namespace {

constexpr double kBrushColorDot = 24;
constexpr int kBrushColorTagBase = 10;

}  // namespace

QivSubmenuGraffitiView::QivSubmenuGraffitiView(const QRectF& frame) : platform::View(frame) {}

const std::vector<QColor>& QivSubmenuGraffitiView::paletteColors() {
  static const std::vector<QColor> colors = {
      QColor(255, 255, 255), QColor(43, 43, 43),   QColor(253, 82, 79),   QColor(255, 195, 0),
      QColor(6, 194, 95),    QColor(17, 174, 254), QColor(100, 104, 240), QColor(),
  };
  return colors;
}

void QivSubmenuGraffitiView::layoutSubviews() {
  platform::View::layoutSubviews();
  createSubmenu();
}

// Removes all subviews, so a view added from outside is lost at the next layout pass.
void QivSubmenuGraffitiView::createSubmenu() {
  while (!subviews().empty()) subviews().back()->removeFromSuperview();
  const auto& colors = paletteColors();
  const int n = static_cast<int>(colors.size());
  // At 408 wide, (408 - 8 * 24) / 9 = 24, so the buttons start at 24, 72, 120 and so on up to 360.
  const double gap = (bounds().width() - n * kBrushColorDot) / (n + 1);
  QPointer<QivSubmenuGraffitiView> weak(this);
  for (int i = 0; i < n; ++i) {
    auto* button = addSubview(std::make_unique<platform::Button>(
        QRectF(gap + i * (kBrushColorDot + gap), (bounds().height() - kBrushColorDot) / 2,
               kBrushColorDot, kBrushColorDot)));
    button->setBackgroundColor(colors[i]);
    button->setTag(i + kBrushColorTagBase);
    // The last slot is no colour: it gets an image and the back action, and skips the ring and the
    // selection.
    if (i == n - 1) {
      button->setImage(kitUtils::kitImage("QivEditImage_EditMenuGraffitiBack"));
      button->addTarget(platform::kControlEventTouchUpInside, [weak](platform::Button& b) {
        if (weak) weak->backToPreviousStep(b);
      });
      continue;
    }
    button->addTarget(platform::kControlEventTouchUpInside, [weak](platform::Button& b) {
      if (weak) weak->colorBtnClicked(b);
    });
    button->setCornerRadius(kBrushColorDot / 2);
    button->setBorderColor(Qt::white);
    const bool selected = i == currentColorIndex;
    markColorDot(*button, selected);
    if (selected) {
      currentColor = colors[i];
      // Runs during layout, so the receiver must cope with repeats of the same colour.
      if (selectedLineColor) selectedLineColor(currentColor);
    }
  }
}

// Shared with the text overlay. Scaling shows a 24-point dot at 19.2 without touching its layout
// size.
void QivSubmenuGraffitiView::markColorDot(platform::View& dot, bool selected) {
  dot.setBorderWidth(selected ? 4 : 2);
  dot.setTransform(selected ? QTransform() : QTransform::fromScale(0.8, 0.8));
}

void QivSubmenuGraffitiView::colorBtnClicked(platform::Button& button) {
  // The old dot is unmarked first, so tapping the selected one again leaves it marked. Tags 10 to
  // 16 map back to indexes 0 to 6.
  if (auto* old =
          dynamic_cast<platform::Button*>(viewWithTag(currentColorIndex + kBrushColorTagBase)))
    markColorDot(*old, false);
  markColorDot(button, true);
  currentColorIndex = button.tag() - kBrushColorTagBase;
  currentColor = button.backgroundColor();
  if (selectedLineColor) selectedLineColor(currentColor);
}

void QivSubmenuGraffitiView::backToPreviousStep(platform::Button&) {
  // The colour selection stays as it is; without a handler the tap does nothing.
  if (goBack) goBack();
}

}  // namespace ovra
