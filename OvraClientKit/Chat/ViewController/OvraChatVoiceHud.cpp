/*
 * Switches one lazily made HUD view between recording, cancel and too-short pictures and feeds it
 * a level from the shared recorder. A start runs a repeating timer that calls the level reading;
 * dragging off cancels that timer and remembers it, so dragging back can resume it. Timers hold
 * the object weakly, and a recording counter lets a delayed hide recognise that it is out of date.
 */
#include "OvraClientKit/Chat/ViewController/OvraChatVoiceHud.h"

#include <chrono>

#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/View/moreView/NoxVoiceHud.h"
#include "platform/foundation/MainQueue.h"
#include "platform/media/audio/AudioRecorder.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ovra {

OvraChatVoiceHud::OvraChatVoiceHud(platform::View& parent) : parent_(parent) {}

NoxVoiceHud* OvraChatVoiceHud::hud() {
  if (hud_) return hud_;
  auto hud = std::make_unique<NoxVoiceHud>(QRectF(0, 0, 155, 155));
  hud->setHidden(true);
  hud->setAccessibilityIdentifier("chat.voiceHud");
  const QRectF bounds = parent_.bounds();
  hud->setCenter(QPointF(bounds.width() / 2, bounds.height() / 2));
  hud_ = parent_.addSubview(std::move(hud));
  return hud_;
}

void OvraChatVoiceHud::startMeter() {
  std::weak_ptr<OvraChatVoiceHud> weak = weak_from_this();
  // The meter's interval is the single-precision 0.3 s.
  const auto interval = platform::durationFromSeconds(static_cast<double>(0.3f));
  meter_ = platform::MainQueue::current().every(interval, [weak] {
    if (auto self = weak.lock()) self->progressChange();
  });
}

void OvraChatVoiceHud::stop(bool keepShown) {
  meter_.cancel();
  meter_ = platform::Timer();
  // Without this reset, a late drag back onto the button would start the meter again after the
  // recording ended.
  meterPaused_ = false;
  if (!keepShown) hud()->setHidden(true);
}

void OvraChatVoiceHud::progressChange() {
  platform::media::AudioRecorder* recorder = NoxRecordManager::shareManager().recorder();
  if (!recorder) return;
  recorder->updateMeters();
  const double power = recorder->averagePower(0);
  // Maps -160..0 linearly onto 0..1: a power of -40 gives 120 * 0.00625 = 0.75.
  hud()->setProgress((power + 160) * 0.00625);
}

void OvraChatVoiceHud::recordingStarted() {
  ++recordingGeneration_;
  stop(true);
  hud()->setHidden(false);
  hud()->setImage(platform::Image::named("OvraClient.bundle/voice_1"));
  startMeter();
}

void OvraChatVoiceHud::recordingCancelled() { stop(); }

void OvraChatVoiceHud::recordingTooShort() {
  stop(true);
  NoxVoiceHud* view = hud();
  view->setAnimationImages({});
  view->stopAnimating();
  view->setImage(platform::Image::named("OvraClient.bundle/voiceShort"));
  std::weak_ptr<OvraChatVoiceHud> weak = weak_from_this();
  // Captured now and compared a second later, because a new start increments the counter and must
  // not lose its HUD to this hide.
  const std::uint64_t generation = recordingGeneration_;
  platform::MainQueue::current().postAfter(std::chrono::seconds(1), [weak, generation] {
    auto self = weak.lock();
    // A recording started since keeps its HUD.
    if (!self || self->recordingGeneration_ != generation) return;
    self->hud()->setHidden(true);
  });
}

void OvraChatVoiceHud::dragged(bool inside) {
  NoxVoiceHud* view = hud();
  if (inside) {
    if (meterPaused_) {
      meterPaused_ = false;
      startMeter();
      progressChange();
    }
    view->setImage(platform::Image::named("OvraClient.bundle/voice_1"));
    return;
  }
  // Only a running meter is marked paused, so a repeated drag outside keeps the mark and a drag
  // without a recording starts nothing.
  if (meter_.isActive()) {
    meter_.cancel();
    meterPaused_ = true;
  }
  view->setAnimationImages({});
  view->stopAnimating();
  view->setImage(platform::Image::named("OvraClient.bundle/cancelVoice"));
}

}  // namespace ovra
