// The microphone picture shown while the visitor holds the talk button: a looping sequence
// that follows the recording level (quiet or loud). Owned by the chat screen's view.
//
//   hud->setProgress((averagePowerDb + 160) / 160);   // every 0.3 s while recording
#pragma once

#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace ovra {

class NoxVoiceHud : public platform::ImageView {
 public:
  static constexpr double kLoudLevel = 0.8;
  static constexpr platform::Duration kPassDuration = std::chrono::milliseconds(500);

  explicit NoxVoiceHud(const QRectF& frame = QRectF());
  ~NoxVoiceHud() override;

  double progress() const { return progress_; }
  // Stored clamped to 0 ... 1, then the sequence is chosen anew.
  void setProgress(double progress);
  // voice_1 ... voice_6 of the kit's bundle, at positions 0 to 5.
  const std::vector<platform::Image>& images() const { return images_; }
  void updateImages();

 private:
  double progress_ = 0;
  std::vector<platform::Image> images_;
};

}  // namespace ovra
