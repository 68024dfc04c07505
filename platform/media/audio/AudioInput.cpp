/*
 * Chooses the audio input to create: the installed factory's first, then the system device, then
 * the synthetic one.
 */
#include "platform/media/audio/AudioInput.h"

#include <utility>

#include "platform/media/audio/QtAudioInput.h"
#include "platform/media/audio/SyntheticAudioInput.h"

namespace ovra::platform::media {

namespace {

// A function-local static is built on first use, so a factory can be installed even during static
// initialization.
AudioInput::Factory& inputFactory() {
  static AudioInput::Factory factory;
  return factory;
}

}  // namespace

std::unique_ptr<AudioInput> AudioInput::makeDefault() {
  if (auto& factory = inputFactory()) {
    // A factory may return null to decline; the choice then falls through.
    if (auto input = factory()) return input;
  }
  if (hasSystemDevice()) return std::make_unique<QtAudioInput>();
  return std::make_unique<SyntheticAudioInput>();
}

void AudioInput::setDefaultFactory(Factory factory) { inputFactory() = std::move(factory); }

bool AudioInput::hasSystemDevice() { return QtAudioInput::deviceAvailable(); }

}  // namespace ovra::platform::media
