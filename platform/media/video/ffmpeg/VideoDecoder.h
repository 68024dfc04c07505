// Internal to platform/media: decodes the first video track of a source frame by frame, seeks
// to key frames and turns frames into BGRA pictures, refusing frames past MediaLimits.
// Not thread-safe: one worker or serial queue drives it at a time.
#pragma once

#include <QImage>
#include <QSize>
#include <memory>

#include "platform/media/MediaError.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaSource.h"

struct AVFrame;

namespace ovra::platform::media::ffmpeg {

class FfmpegInput;

class VideoDecoder {
 public:
  // Errors of FfmpegInput, and Unsupported for a source without a decodable video track.
  static MediaExpected<std::unique_ptr<VideoDecoder>> open(const MediaSource& source);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  const MediaTrack& track() const { return track_; }
  double duration() const;

  // Positions before the key frame at or before time; the next decodeNext() starts there.
  MediaStatus seek(double time);
  // Decodes the next frame in presentation order: true with current() set, false at the end.
  MediaExpected<bool> decodeNext();
  // Seeks and decodes up to the frame shown at time (the first frame for an earlier time, the
  // last for a later one); false when the track has no frame at all.
  MediaExpected<bool> decodeAt(double time);
  const AVFrame* current() const;
  double currentTime() const { return meta_.time; }
  double currentDuration() const { return meta_.duration; }
  std::int64_t currentNumber() const { return meta_.number; }

  // current() as BGRA, scaled down to fit maxSize (keeping the aspect) when maxSize is valid.
  MediaExpected<QImage> currentPicture(QSize maxSize = QSize()) const;

 private:
  VideoDecoder() = default;
  MediaStatus openCodec();
  MediaExpected<bool> receive();

  std::unique_ptr<FfmpegInput> input_;
  struct Codec;
  std::unique_ptr<Codec> codec_;
  MediaTrack track_;
  int streamIndex_ = -1;
  bool flushing_ = false;
  bool ended_ = false;
  int badPackets_ = 0;
  struct Meta {
    double time = 0;
    double duration = 0;
    std::int64_t number = -1;
  };
  Meta meta_;
  // A frame decoded past the time decodeAt() wanted, handed out by the next decodeNext().
  bool hasSpare_ = false;
  Meta spareMeta_;
};

}  // namespace ovra::platform::media::ffmpeg
