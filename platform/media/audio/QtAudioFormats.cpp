/*
 * Picks a format a Qt audio device can open and translates Qt formats into the layout the
 * resampler reads. chooseFormat() relies on layoutOf() to accept a device's own format only if it
 * can be converted.
 */
#include "platform/media/audio/QtAudioFormats.h"

#if OVRA_HAVE_QT_MULTIMEDIA

namespace ovra::platform::media::qtaudio {

// Tries the asked format, then 16-bit samples at the device's preferred rate and channels, then
// the preferred format itself. For 8000 Hz mono on a device that takes only 48000 Hz stereo float,
// the first two fail and the float format is returned.
std::optional<QAudioFormat> chooseFormat(const QAudioDevice& device, const AudioFormat& wanted) {
  QAudioFormat format;
  format.setSampleRate(wanted.sampleRate);
  format.setChannelCount(wanted.channels);
  format.setSampleFormat(QAudioFormat::Int16);
  if (device.isFormatSupported(format)) return format;
  QAudioFormat preferred = device.preferredFormat();
  format.setSampleRate(preferred.sampleRate());
  format.setChannelCount(preferred.channelCount());
  if (device.isFormatSupported(format)) return format;
  if (preferred.isValid() && layoutOf(preferred)) return preferred;
  return std::nullopt;
}

std::optional<PcmLayout> layoutOf(const QAudioFormat& format) {
  PcmLayout layout;
  layout.sampleRate = format.sampleRate();
  layout.channels = format.channelCount();
  switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
      layout.sampleFormat = PcmSampleFormat::U8;
      break;
    case QAudioFormat::Int16:
      layout.sampleFormat = PcmSampleFormat::S16;
      break;
    case QAudioFormat::Int32:
      layout.sampleFormat = PcmSampleFormat::S32;
      break;
    case QAudioFormat::Float:
      layout.sampleFormat = PcmSampleFormat::F32;
      break;
    default:
      return std::nullopt;
  }
  // Rejecting zero here keeps bytesPerFrame() above zero, which callers need when they divide by
  // it.
  if (layout.sampleRate <= 0 || layout.channels <= 0) return std::nullopt;
  return layout;
}

}  // namespace ovra::platform::media::qtaudio

#endif
