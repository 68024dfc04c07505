// The camera screen's shutter: a light grey 75-point disc with a white inner disc that takes
// the tap (photo) and the long press (video), and a green ring along the rim showing how much
// of the recording time is used. Owned by the camera screen's view.
//
//   auto button = KoxFekCameraButton::defaultCameraButton();
//   button->configureTapCameraButtonEventWithBlock([](platform::TapGestureRecognizer&) { ... });
//   button->setProgressPercentage(seconds / 90);
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/View.h"

namespace ovra::platform {
class GradientView;
class LongPressGestureRecognizer;
class ShapeView;
class TapGestureRecognizer;
}  // namespace ovra::platform

namespace ovra {

class KoxFekCameraButton : public platform::View {
 public:
  using TapBlock = std::function<void(platform::TapGestureRecognizer&)>;
  using LongPressBlock = std::function<void(platform::LongPressGestureRecognizer&)>;

  static std::unique_ptr<KoxFekCameraButton> defaultCameraButton();
  KoxFekCameraButton();
  ~KoxFekCameraButton() override;

  // Each call adds one more recogniser to the inner disc.
  void configureTapCameraButtonEventWithBlock(TapBlock block);
  void configureLongPressCameraButtonEventWithBlock(LongPressBlock block);

  // The ring jumps to the value (no animation left running).
  void setProgressPercentage(double progress);
  double progressPercentage() const { return progressPercentage_; }

  // Grows the disc to 1.6 and shrinks the inner disc to 0.5 over seconds.
  void startShootAnimationWithDuration(double seconds);
  void stopShootAnimation();

  platform::View* touchView() const { return touchView_; }
  platform::ShapeView* progressLayer() const { return progressLayer_; }

 private:
  void initCircleAnimationLayer();

  platform::View* touchView_ = nullptr;
  platform::ShapeView* progressLayer_ = nullptr;
  platform::GradientView* gradient_ = nullptr;
  double progressPercentage_ = 0;
  TapBlock tapEventBlock_;
  LongPressBlock longPressEventBlock_;
};

}  // namespace ovra
