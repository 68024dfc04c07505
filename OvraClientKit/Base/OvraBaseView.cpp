/*
 * Holds a weak link from a view to its screen and runs the two hooks that subclasses fill in, one
 * for building and one for layout.
 */
#include "OvraClientKit/Base/OvraBaseView.h"

#include "OvraClientKit/Base/OvraBaseViewController.h"

namespace ovra {

OvraBaseView::OvraBaseView(const QRectF& frame) : platform::View(frame) {}

// The cast holds because setCurrentVC, the one writer, accepts only this type. Gives null once the
// controller is gone.
OvraBaseViewController* OvraBaseView::currentVC() const {
  return static_cast<OvraBaseViewController*>(currentVC_.lock().get());
}

void OvraBaseView::setCurrentVC(OvraBaseViewController* controller) {
  if (!controller) {
    currentVC_.reset();
    return;
  }
  // Controllers live in shared_ptrs (navigation, presentation); one made on the stack has none.
  try {
    currentVC_ = controller->shared_from_this();
  } catch (const std::bad_weak_ptr&) {
    currentVC_.reset();
  }
}

void OvraBaseView::layoutSubviews() {
  platform::View::layoutSubviews();
  defineLayout();
}

void OvraBaseView::runSetupOnce() {
  if (setUp_) return;
  // Set before the hook runs, so a nested call cannot build the subviews twice.
  setUp_ = true;
  setupSubviews();
}

}  // namespace ovra
