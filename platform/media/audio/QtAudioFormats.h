// Shared by the Qt audio backends: picks the device format closest to what a caller asks
// for (the asked one when offered, else the device's preferred rate and channels) and
// describes it as a PcmLayout for conversion.
#pragma once

#if OVRA_HAVE_QT_MULTIMEDIA

#include <QAudioDevice>
#include <QAudioFormat>
#include <optional>

#include "platform/media/audio/AudioFormat.h"
#include "platform/media/audio/PcmResampler.h"

namespace ovra::platform::media::qtaudio {

// The device format to open for wanted; nullopt when the device offers nothing usable.
std::optional<QAudioFormat> chooseFormat(const QAudioDevice& device, const AudioFormat& wanted);
// The layout of a device format; nullopt for sample formats we cannot convert.
std::optional<PcmLayout> layoutOf(const QAudioFormat& format);

}  // namespace ovra::platform::media::qtaudio

#endif
