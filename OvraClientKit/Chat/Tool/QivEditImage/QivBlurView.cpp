/*
 * Builds the blur child on first demand and, at each layout pass, puts it behind the other
 * children and fits it to the bounds.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivBlurView.h"

#include "platform/ui/VisualEffectView.h"

namespace ovra {

QivBlurView::QivBlurView(const QRectF& frame) : platform::View(frame) {
  setClipsToBounds(true);
  setUserInteractionEnabled(true);
  blurView();
}

platform::VisualEffectView* QivBlurView::blurView() {
  // The view tree owns the blur; blurView_ just remembers it.
  if (blurView_) return blurView_;
  auto blur = std::make_unique<platform::VisualEffectView>(platform::BlurEffectStyle::ExtraLight);
  blur->setFrame(bounds());
  blur->setAlpha(0.9);
  blurView_ = addSubview(std::move(blur));
  return blurView_;
}

void QivBlurView::layoutSubviews() {
  platform::View::layoutSubviews();
  sendSubviewToBack(blurView());
  blurView()->setFrame(bounds());
}

}  // namespace ovra
