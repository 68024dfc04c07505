// The caps every decoder, probe and converter of platform/media checks before it allocates.
// One place, so a hostile file meets the same limit whichever path opens it.
#pragma once

#include <cstdint>

namespace ovra::platform::media {

struct MediaLimits {
  // Still and animated images.
  static constexpr int kMaxImageSide = 16384;
  static constexpr std::int64_t kMaxImagePixels = 50'000'000;
  static constexpr int kMaxAnimationFrames = 1000;
  static constexpr std::int64_t kMaxDecodedPixelsPerFile = 512'000'000;
  static constexpr std::int64_t kMaxImageFileBytes = 64LL * 1024 * 1024;
  // Video.
  static constexpr int kMaxVideoSide = 8192;
  // One decoded frame (8K UHD fits); decoders refuse larger pictures before allocating.
  static constexpr std::int64_t kMaxVideoPixels = 40'000'000;
  // Streams in one container; more is a crafted file, not a recording.
  static constexpr int kMaxMediaStreams = 16;
  // Bytes read while sniffing and probing a container.
  static constexpr std::int64_t kMaxProbeBytes = 5LL * 1024 * 1024;
  // Voice: AMR and WAV PCM.
  static constexpr std::int64_t kMaxPcmBytes = 64LL * 1024 * 1024;
  // Channels of one PCM stream, recorded or resampled.
  static constexpr int kMaxAudioChannels = 8;
  // Sample rate of one PCM stream.
  static constexpr int kMaxAudioRate = 768'000;
};

}  // namespace ovra::platform::media
