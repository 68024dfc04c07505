// Voice clips as AMR-NB files in the single-channel storage format: "#!AMR\n", then one
// frame per 20 ms (160 samples at 8 kHz), each a table-of-contents byte and its speech bits.
// Encoding is at 12.2 kbit/s (32-byte frames) on opencore-amrnb; WAV files of any PCM
// layout are converted to 8 kHz mono first. Decoding accepts every AMR-NB mode, checks all
// frames before it decodes one, and caps the PCM it makes.
// File conversions write a temp file beside the target and rename it only on success.
//
//   AmrCodec::convertWavToAmr(dir / "N.wav", dir / "N.amr");
//   AmrCodec::convertAmrToWavAsync(amr, wav, [](MediaStatus s) { ... });  // main queue
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/media/MediaError.h"
#include "platform/media/audio/AudioFormat.h"

namespace ovra::platform::media {

class AmrCodec {
 public:
  using Completion = std::function<void(MediaStatus)>;

  static constexpr std::string_view kMagic = "#!AMR\n";
  static constexpr int kFrameSamples = 160;
  static constexpr int kFrameBytes122 = 32;
  // The PCM format of AMR-NB: 8 kHz mono.
  static AudioFormat format() { return {8000, 1}; }

  static bool looksLikeAmr(std::string_view bytes);
  // Number of frames when every frame of the file is well formed; Corrupt for bad magic, an
  // invalid frame type or a cut frame, TooLarge when the decoded PCM would pass the cap.
  static MediaExpected<std::int64_t> validate(std::string_view amr);
  // 8 kHz mono PCM to a 12.2 kbit/s AMR file; the last frame is padded with silence.
  static MediaExpected<std::string> encode(std::span<const std::int16_t> pcm);
  // An AMR file to 8 kHz mono PCM, 160 samples per frame.
  static MediaExpected<AudioClip> decode(std::string_view amr);

  // WAV bytes (any PCM layout) to AMR bytes, and AMR bytes to an 8 kHz mono WAV.
  static MediaExpected<std::string> wavToAmr(std::string_view wav);
  static MediaExpected<std::string> amrToWav(std::string_view amr);

  // The same between files. Nothing is written when the source is missing or bad.
  static MediaStatus convertWavToAmr(const std::filesystem::path& wav,
                                     const std::filesystem::path& amr);
  static MediaStatus convertAmrToWav(const std::filesystem::path& amr,
                                     const std::filesystem::path& wav);
  // On a worker; completion runs on the main queue current at the call.
  static void convertWavToAmrAsync(std::filesystem::path wav, std::filesystem::path amr,
                                   Completion completion);
  static void convertAmrToWavAsync(std::filesystem::path amr, std::filesystem::path wav,
                                   Completion completion);
};

}  // namespace ovra::platform::media
