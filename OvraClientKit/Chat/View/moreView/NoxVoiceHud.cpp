/*
 * Turns a recording level into one of two looping picture sequences, or none at zero, choosing
 * again on each setProgress call.
 */
#include "OvraClientKit/Chat/View/moreView/NoxVoiceHud.h"

#include <algorithm>

namespace ovra {

NoxVoiceHud::NoxVoiceHud(const QRectF& frame) : ImageView(frame) {
  setAnimationDuration(kPassDuration);
  // Any count below one repeats until stopped.
  setAnimationRepeatCount(-1);
  for (int i = 1; i <= 6; ++i) {
    images_.push_back(platform::Image::named(QStringLiteral("OvraClient.bundle/voice_%1").arg(i)));
  }
}

NoxVoiceHud::~NoxVoiceHud() = default;

void NoxVoiceHud::setProgress(double progress) {
  progress_ = std::clamp(progress, 0.0, 1.0);
  updateImages();
}

void NoxVoiceHud::updateImages() {
  // Exact comparison works because clamping turns a level like -0.2 into 0.
  if (progress_ == 0) {
    setAnimationImages({});
    stopAnimating();
    return;
  }
  // Indexes reach v[5], so the constructor must load six pictures; 0.8 already plays the loud set.
  const auto& v = images_;
  if (progress_ >= kLoudLevel) {
    setAnimationImages({v[3], v[4], v[5], v[4], v[3]});
  } else {
    setAnimationImages({v[0], v[1], v[2], v[1]});
  }
  startAnimating();
}

}  // namespace ovra
