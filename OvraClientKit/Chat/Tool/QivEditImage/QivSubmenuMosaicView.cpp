/*
 * Builds a row of three buttons and tells its owner, through two callbacks, which brush type was
 * tapped or that the user wants to go back. Each layout pass throws the old buttons away and makes
 * new ones, so the choice survives in currentTypeIndex and not in the buttons. Button tags carry
 * the index from building to tapping.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuMosaicView.h"

#include <QPointer>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace ovra {
namespace {

// Index 0 becomes tag 10 and index 1 tag 11; the tap handler takes the base off again.
constexpr int kMosaicTypeTagBase = 10;
constexpr double kSide = 50;

}  // namespace

QivSubmenuMosaicView::QivSubmenuMosaicView(const QRectF& frame) : platform::View(frame) {}

void QivSubmenuMosaicView::layoutSubviews() {
  platform::View::layoutSubviews();
  createSubmenu();
}

void QivSubmenuMosaicView::createSubmenu() {
  while (!subviews().empty()) subviews().back()->removeFromSuperview();
  static const char* const kNormal[] = {"EditMenuMosaic", "EditBrushMosaic",
                                        "QivEditImage_EditMenuGraffitiBack"};
  static const char* const kSelected[] = {"EditMenuMosaicSelected", "EditBrushMosaicSelected",
                                          "QivEditImage_EditMenuGraffitiBack"};
  const int n = 3;
  const double w = bounds().width();
  const double h = bounds().height();
  // Equal gaps before, between and after the buttons: a width of 375 gives (375 - 150) / 4 =
  // 56.25, so they start at 56.25, 162.5 and 268.75. Below 150 the gap turns negative and the
  // buttons overlap.
  const double gap = (w - n * kSide) / (n + 1);
  QPointer<QivSubmenuMosaicView> weak(this);
  for (int i = 0; i < n; ++i) {
    auto* button = addSubview(std::make_unique<platform::Button>(
        QRectF(gap + i * (kSide + gap), (h - kSide) / 2, kSide, kSide)));
    button->setTag(i + kMosaicTypeTagBase);
    // The kit ships these pictures in its own bundle.
    button->setImage(kitUtils::kitImage(kNormal[i]));
    button->setImage(kitUtils::kitImage(kSelected[i]), platform::kControlStateSelected);
    if (i == n - 1) {
      button->addTarget(platform::kControlEventTouchUpInside, [weak](platform::Button& b) {
        if (weak) weak->backToPreviousStep(b);
      });
    } else {
      button->addTarget(platform::kControlEventTouchUpInside, [weak](platform::Button& b) {
        if (weak) weak->mosaicTypeBtnClicked(b);
      });
    }
    button->setSelected(i == currentTypeIndex);
  }
  auto* line = addSubview(std::make_unique<platform::View>(QRectF(0, h - 1, w, 0.5)));
  line->setBackgroundColor(Qt::white);
  line->setAlpha(0.5);
}

void QivSubmenuMosaicView::mosaicTypeBtnClicked(platform::Button& button) {
  button.setSelected(!button.isSelected());
  // A tap on the type already chosen finds the same button here, so the two flips cancel out and
  // it stays selected.
  if (auto* old =
          dynamic_cast<platform::Button*>(viewWithTag(int(currentTypeIndex) + kMosaicTypeTagBase)))
    old->setSelected(!old->isSelected());
  currentTypeIndex = button.tag() - kMosaicTypeTagBase;
  if (selectedMosaicType) selectedMosaicType(currentTypeIndex);
}

void QivSubmenuMosaicView::backToPreviousStep(platform::Button&) {
  if (goBack) goBack();
}

}  // namespace ovra
