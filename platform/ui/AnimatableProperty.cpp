/*
 * Passes a slot's changes on to the shared ViewAnimator: willChange is always announced, while a
 * refresh or the destructor's notice is sent only if the slot is animating.
 */
#include "platform/ui/AnimatableProperty.h"

#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"

namespace ovra::platform {

AnimatableSlot::~AnimatableSlot() {
  if (animating_) ViewAnimator::shared().slotDestroyed(*this);
}

void AnimatableSlot::willChange() { ViewAnimator::shared().willChange(*this); }

void AnimatableSlot::didChange() {
  if (animating_) ViewAnimator::shared().refresh(*this);
}

std::any AnimatableSlot::presentationValue() const {
  return ViewAnimator::shared().presentationValue(*this);
}

void redrawAnimatableOwner(View& owner) { owner.setNeedsDisplay(); }

}  // namespace ovra::platform
