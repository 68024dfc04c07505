// Recognizes a number of taps with a number of fingers; a multi-tap waits kMaxTapInterval
// between taps on the main queue's clock. Owned by the view it is added to.
#pragma once

#include <QPointF>
#include <chrono>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/GestureRecognizer.h"

namespace ovra::platform {

class TapGestureRecognizer : public GestureRecognizer {
 public:
  TapGestureRecognizer() = default;
  // action takes a TapGestureRecognizer (or a base of it), or nothing.
  template <class F>
  explicit TapGestureRecognizer(F action)
      : GestureRecognizer(typedAction<TapGestureRecognizer>(std::move(action))) {}
  int numberOfTapsRequired = 1;
  int numberOfTouchesRequired = 1;
  // Longest wait between two taps of a multi-tap, and the largest finger travel.
  static constexpr std::chrono::milliseconds kMaxTapInterval{350};
  static constexpr double kAllowableMovement = 10;
  void reset() override;

 protected:
  void touchesBegan(const Touches& touches, const TouchEvent& event) override;
  void touchesMoved(const Touches& touches, const TouchEvent& event) override;
  void touchesEnded(const Touches& touches, const TouchEvent& event) override;
  bool waitsBetweenTouches() const override { return taps_ > 0; }

 private:
  int taps_ = 0;
  int maxTouches_ = 0;
  QPointF start_;
  Timer timer_;
};

}  // namespace ovra::platform
