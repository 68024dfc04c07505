// Internal to platform/media: one container opened under the media rules. The content is
// sniffed through our own reader (no file name or extension reaches FFmpeg, no protocol is
// opened), playlists and concat lists are refused, only whitelisted demuxers run, every nested
// open is refused, and stream sizes are checked against MediaLimits before a decoder allocates.
// Used from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/MediaError.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaSource.h"
#include "platform/media/video/ffmpeg/FfmpegSupport.h"

struct AVFormatContext;
struct AVStream;

namespace ovra::platform::media::ffmpeg {

class FfmpegInput {
 public:
  // Opens and probes source (stream info included). Errors: NotFound, Io, Refused (playlists,
  // concat lists, special files), Unsupported (no known container), TooLarge, Corrupt.
  static MediaExpected<std::unique_ptr<FfmpegInput>> open(const MediaSource& source);
  ~FfmpegInput();
  FfmpegInput(const FfmpegInput&) = delete;
  FfmpegInput& operator=(const FfmpegInput&) = delete;

  AVFormatContext* context() const { return context_; }
  AVStream* stream(int index) const;
  // Index of the best stream of type (AVMEDIA_TYPE_*), or -1.
  int bestStream(int mediaType) const;
  // The stream as a probe describes it.
  MediaTrack track(int index) const;
  std::string formatName() const;
  // Only stream index is read from now on (the others are discarded).
  void keepOnly(int index);
  // An open decoder for stream index with our caps (picture size) and thread count.
  MediaExpected<CodecContextPtr> openDecoder(int index) const;
  // The container's first timestamp in seconds: subtracted so that times start at 0.
  double startTime() const;
  // Container duration in seconds (0 when unknown).
  double duration() const;
  std::int64_t sourceSize() const;
  const MediaSource& source() const { return source_; }

  // Demuxers allowed to run (FFmpeg names); everything else is refused or unsupported.
  static const char* demuxerWhitelist();

 private:
  struct Io;
  FfmpegInput() = default;
  MediaStatus openContext();
  MediaStatus checkStreams(bool afterProbe) const;
  MediaStatus checkIndexInsideFile() const;
  void measureEstimatedDuration();

  MediaSource source_;
  std::unique_ptr<Io> io_;
  AVFormatContext* context_ = nullptr;
  double measuredDuration_ = -1;
};

// Refused for text that is a playlist or a concat list, whatever its name.
MediaStatus refusePlaylist(const unsigned char* data, std::size_t size);

}  // namespace ovra::platform::media::ffmpeg
