// Internal to platform/media: encodes pictures (H.264, libx264) and PCM (AAC, FFmpeg's own
// encoder) into an MP4 file, with packet durations set so the last frame keeps its length.
// Not thread-safe: VideoWriter drives it from its serial queue, VideoExporter from its job.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/MediaError.h"
#include "platform/media/video/VideoWriterSettings.h"

class QImage;
struct AVFrame;
struct AVChannelLayout;

namespace ovra::platform::media::ffmpeg {

class Mp4Encoder {
 public:
  // Opens the encoders and the output (which must be a path the caller made for it).
  static MediaExpected<std::unique_ptr<Mp4Encoder>> open(const std::string& path,
                                                         const VideoWriterSettings& settings);
  ~Mp4Encoder();
  Mp4Encoder(const Mp4Encoder&) = delete;
  Mp4Encoder& operator=(const Mp4Encoder&) = delete;

  // time: seconds from the start of the output; frames not later than the previous are dropped.
  MediaStatus encodePicture(const QImage& picture, double time);
  // A decoded frame of any pixel format.
  MediaStatus encodeFrame(const AVFrame* frame, double time);
  // Samples in any format (interleaved or planar); the first call fixes the audio start time,
  // later ones follow on without gaps.
  MediaStatus encodeSamples(const std::uint8_t* const* data, int frames, int sampleFormat,
                            int sampleRate, const AVChannelLayout* layout, double time);
  // Flushes the encoders and writes the trailer (and the movie header's move to the front).
  MediaStatus finish();

  std::int64_t videoFramesWritten() const;
  std::int64_t audioSamplesWritten() const;

 private:
  struct Impl;
  explicit Mp4Encoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ovra::platform::media::ffmpeg
