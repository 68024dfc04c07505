// The chat screen's hold-to-talk HUD: shown while the visitor records, its level meter read
// from the recorder every 0.3 s, frozen with the cancel picture while the finger is off the
// talk button, and the short-recording picture for a second. Owned by the screen; the HUD view
// lives in the screen's view.
//
//   hud.recordingStarted();   hud.dragged(false);   hud.stop();
#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/MainQueue.h"

namespace ovra::platform {
class View;
}

namespace ovra {

class NoxVoiceHud;

class OvraChatVoiceHud : public std::enable_shared_from_this<OvraChatVoiceHud> {
 public:
  explicit OvraChatVoiceHud(platform::View& parent);

  // The HUD view, made (hidden, centred in the parent) on first use.
  NoxVoiceHud* hud();
  NoxVoiceHud* hudIfMade() const { return hud_; }
  bool meterRunning() const { return meter_.isActive(); }

  void recordingStarted();
  void recordingCancelled();
  void recordingTooShort();
  // inside: the finger is back on the talk button.
  void dragged(bool inside);
  // The meter stops; the HUD goes unless keepShown.
  void stop(bool keepShown = false);
  // One meter reading into the HUD.
  void progressChange();

 private:
  void startMeter();

  platform::View& parent_;
  NoxVoiceHud* hud_ = nullptr;
  platform::Timer meter_;
  bool meterPaused_ = false;
  std::uint64_t recordingGeneration_ = 0;
};

}  // namespace ovra
