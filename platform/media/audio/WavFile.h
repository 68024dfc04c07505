// Reading and writing RIFF/WAVE files. Reading takes PCM of 8, 16, 24 or 32 bits, 32/64-bit
// float and their extensible forms, checks every size against the bytes really there (a
// header that lies is Corrupt, not a read past the end) and the PCM cap before it
// allocates; writing makes 16-bit PCM files as the recorder does.
//
//   auto info = WavFile::parse(bytes);                   // layout, frames, where the data is
//   auto voice = WavFile::decode(bytes, {8000, 1});      // any layout -> 8 kHz mono 16-bit
//   std::string file = WavFile::encode({8000, 1}, pcm);
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/media/MediaError.h"
#include "platform/media/audio/AudioFormat.h"
#include "platform/media/audio/PcmResampler.h"

namespace ovra::platform::media {

struct WavInfo {
  PcmLayout layout;
  std::int64_t frames = 0;
  std::size_t dataOffset = 0;  // of the first sample in the file
  std::size_t dataBytes = 0;   // whole frames only

  Duration duration() const {
    return AudioFormat{layout.sampleRate, layout.channels}.durationOf(frames);
  }
};

class WavFile {
 public:
  // Size of the header encode() and header() write.
  static constexpr std::size_t kHeaderBytes = 44;

  // "RIFF" <size> "WAVE" at the start: what content sniffing looks for.
  static bool looksLikeWav(std::string_view bytes);
  // The layout and data of a WAV file in bytes. Corrupt for a bad or lying structure,
  // Unsupported for compressed or exotic formats, TooLarge past MediaLimits::kMaxPcmBytes.
  static MediaExpected<WavInfo> parse(std::string_view bytes);
  // The samples as 16-bit PCM in the file's own rate and channel count.
  static MediaExpected<AudioClip> decode(std::string_view bytes);
  // The samples converted to format.
  static MediaExpected<AudioClip> decode(std::string_view bytes, const AudioFormat& format);
  // A 16-bit PCM file holding samples (interleaved in format's channel count).
  static std::string encode(const AudioFormat& format, std::span<const std::int16_t> samples);
  // The 44-byte header of a 16-bit PCM file with dataBytes of samples after it.
  static std::string header(const AudioFormat& format, std::uint32_t dataBytes);
};

}  // namespace ovra::platform::media
