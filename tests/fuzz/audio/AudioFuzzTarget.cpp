/*
 * Sends the same bytes to the WAV, AMR and player decoders in turn, whatever the earlier ones made
 * of them. Conversions run once their parser accepts the input, and a broken promise between
 * parser and decoder aborts.
 */
#include "AudioFuzzTarget.h"

#include <cstdlib>
#include <string_view>

#include "platform/media/audio/AmrCodec.h"
#include "platform/media/audio/AudioPlayer.h"
#include "platform/media/audio/WavFile.h"

namespace ovra::fuzz {

using namespace platform::media;

void runAudioDecoders(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto info = WavFile::parse(bytes)) {
    // What parse() accepts lies inside the input.
    if (info->dataOffset + info->dataBytes > size) std::abort();
    (void)WavFile::decode(bytes);
    (void)WavFile::decode(bytes, AmrCodec::format());
    (void)AmrCodec::wavToAmr(bytes);
  }
  if (auto frames = AmrCodec::validate(bytes)) {
    auto pcm = AmrCodec::decode(bytes);
    // Accepted input must decode, to exactly kFrameSamples samples per validated frame.
    if (!pcm || pcm->frames() != *frames * AmrCodec::kFrameSamples) std::abort();
    (void)AmrCodec::amrToWav(bytes);
  }
  (void)AudioPlayer::decode(bytes);
}

}  // namespace ovra::fuzz
