// Converts interleaved PCM of any common sample format, rate and channel count to the
// AudioFormat everything else speaks (16-bit, interleaved), streaming, on libswresample.
// Used for WAV layouts other than 8 kHz 16-bit mono and for devices that only offer their
// own rate.
//
//   auto r = PcmResampler::create({PcmSampleFormat::F32, 44100, 2}, {8000, 1});
//   if (!r) return r.error();
//   std::vector<std::int16_t> out;
//   (*r)->convert(bytes.data(), frames, out);  (*r)->flush(out);
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/media/audio/AudioFormat.h"

namespace ovra::platform::media {

// Little-endian, interleaved. S24 is packed three-byte samples.
enum class PcmSampleFormat { U8, S16, S24, S32, F32, F64 };

int bytesPerSample(PcmSampleFormat format);

struct PcmLayout {
  PcmSampleFormat sampleFormat = PcmSampleFormat::S16;
  int sampleRate = 8000;
  int channels = 1;

  int bytesPerFrame() const { return bytesPerSample(sampleFormat) * channels; }
};

class PcmResampler {
 public:
  // Channel counts 1..8, rates 1 Hz..768 kHz.
  static MediaExpected<std::unique_ptr<PcmResampler>> create(const PcmLayout& from,
                                                             const AudioFormat& to);
  ~PcmResampler();
  PcmResampler(const PcmResampler&) = delete;
  PcmResampler& operator=(const PcmResampler&) = delete;

  // Appends the conversion of frames input frames (frames * from.bytesPerFrame() bytes).
  MediaStatus convert(const std::uint8_t* data, std::int64_t frames,
                      std::vector<std::int16_t>& out);
  // Appends what the filter still holds; call once at the end.
  MediaStatus flush(std::vector<std::int16_t>& out);

  const PcmLayout& from() const { return from_; }
  const AudioFormat& to() const { return to_; }
  // True when input and output are the same layout (convert() then only copies).
  bool passthrough() const { return passthrough_; }

  // Whole-buffer shorthand: convert + flush.
  static MediaExpected<std::vector<std::int16_t>> convertAll(const PcmLayout& from,
                                                             const AudioFormat& to,
                                                             const std::uint8_t* data,
                                                             std::int64_t frames);

 private:
  struct Impl;
  PcmResampler(PcmLayout from, AudioFormat to, std::unique_ptr<Impl> impl);
  MediaStatus run(const std::uint8_t* data, std::int64_t frames, std::vector<std::int16_t>& out);

  PcmLayout from_;
  AudioFormat to_;
  bool passthrough_ = false;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ovra::platform::media
