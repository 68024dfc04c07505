/*
 * Chooses the audio output to create: the installed factory's first, then the system device, then
 * the recording one.
 */
#include "platform/media/audio/AudioOutput.h"

#include <utility>

#include "platform/media/audio/QtAudioOutput.h"
#include "platform/media/audio/RecordingAudioOutput.h"

namespace ovra::platform::media {

namespace {

// Starts empty, which makeDefault() reads as no override; the static is built on first use,
// whatever the initialization order.
AudioOutput::Factory& outputFactory() {
  static AudioOutput::Factory factory;
  return factory;
}

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::makeDefault() {
  if (auto& factory = outputFactory()) {
    // A null result from the factory is not passed on; the built-in choice follows.
    if (auto output = factory()) return output;
  }
  if (hasSystemDevice()) return std::make_unique<QtAudioOutput>();
  return std::make_unique<RecordingAudioOutput>();
}

void AudioOutput::setDefaultFactory(Factory factory) { outputFactory() = std::move(factory); }

bool AudioOutput::hasSystemDevice() { return QtAudioOutput::deviceAvailable(); }

}  // namespace ovra::platform::media
