// Internal to platform/media: decodes the first audio track of a source into interleaved
// signed 16-bit PCM (at most two channels, the track's own rate) for a player's speaker.
// Not thread-safe: the player's serial queue drives it.
#pragma once

#include <memory>
#include <optional>

#include "platform/media/MediaError.h"
#include "platform/media/audio/AudioFormat.h"
#include "platform/media/video/MediaSource.h"

namespace ovra::platform::media::ffmpeg {

class FfmpegInput;

struct DecodedAudio {
  std::vector<std::int16_t> samples;  // interleaved
  double time = 0;                    // of the first frame, seconds of the file's timeline
};

class AudioDecoder {
 public:
  // Unsupported when the source has no decodable audio track.
  static MediaExpected<std::unique_ptr<AudioDecoder>> open(const MediaSource& source);
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  AudioFormat format() const { return format_; }
  MediaStatus seek(double time);
  // The next block of PCM, or nullopt at the end.
  MediaExpected<std::optional<DecodedAudio>> decodeNext();

 private:
  struct Codec;
  AudioDecoder() = default;
  MediaStatus openCodec();

  std::unique_ptr<FfmpegInput> input_;
  std::unique_ptr<Codec> codec_;
  AudioFormat format_;
  int streamIndex_ = -1;
  bool flushing_ = false;
  bool ended_ = false;
  int badPackets_ = 0;
};

}  // namespace ovra::platform::media::ffmpeg
