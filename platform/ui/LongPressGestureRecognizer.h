// Begins once fingers stayed down minimumPressDuration (on the main queue's clock) without
// moving more than allowableMovement; then reports changes and the end. Owned by its view.
#pragma once

#include <QPointF>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/GestureRecognizer.h"

namespace ovra::platform {

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  LongPressGestureRecognizer() = default;
  // action takes a LongPressGestureRecognizer (or a base of it), or nothing.
  template <class F>
  explicit LongPressGestureRecognizer(F action)
      : GestureRecognizer(typedAction<LongPressGestureRecognizer>(std::move(action))) {}
  Duration minimumPressDuration = std::chrono::milliseconds(500);
  double allowableMovement = 10;
  int numberOfTouchesRequired = 1;
  void reset() override;

 protected:
  void touchesBegan(const Touches& touches, const TouchEvent& event) override;
  void touchesMoved(const Touches& touches, const TouchEvent& event) override;
  void touchesEnded(const Touches& touches, const TouchEvent& event) override;

 private:
  QPointF start_;
  Timer timer_;
};

}  // namespace ovra::platform
