// What a media file or buffer holds, probed once: duration, container and tracks (codec,
// natural size, preferred transform, frame rate, minimum frame duration, audio format).
// The content is sniffed under the FFmpeg rules (FfmpegInput); a name's extension plays no part.
//
//   auto asset = MediaAsset::probe(MediaSource::file(path));
//   if (asset && asset->firstVideoTrack()) size = asset->firstVideoTrack()->displaySize();
//   MediaAsset::probeAsync(source, [](MediaExpected<MediaAsset> a) { ... });   // main queue
//   std::int64_t ms = MediaAsset::durationMs(path);     // 0 for a URL or an unreadable file
#pragma once

#include <QSize>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/media/video/MediaSource.h"
#include "platform/media/video/VideoTypes.h"

namespace ovra::platform::media {

enum class MediaTrackKind { Video, Audio, Other };

struct MediaTrack {
  MediaTrackKind kind = MediaTrackKind::Other;
  int trackIndex = 0;   // the container's stream index
  std::string codec;    // FFmpeg's codec name: "h264", "aac", "amr_nb", ...
  double duration = 0;  // seconds (the container's when the track has none)
  // Video.
  QSize naturalSize;                   // as stored, before the transform
  AffineTransform preferredTransform;  // how the stored picture is shown
  double nominalFrameRate = 0;         // frames per second
  double minFrameDuration = 0;         // seconds; 1 / frame rate when the container says no more
  // Audio.
  int sampleRate = 0;
  int channels = 0;

  bool isVideo() const { return kind == MediaTrackKind::Video; }
  bool isAudio() const { return kind == MediaTrackKind::Audio; }
  // naturalSize with the transform applied (a portrait recording is taller than wide).
  QSize displaySize() const;
};

class MediaAsset {
 public:
  // Reads the container header and stream info (blocking I/O on the caller's thread; use
  // probeAsync from the main queue). Errors as FfmpegInput: NotFound, Refused, Unsupported,
  // TooLarge, Corrupt, Io.
  static MediaExpected<MediaAsset> probe(const MediaSource& source);
  // probe() on a worker; completion on the main queue.
  static void probeAsync(MediaSource source,
                         std::function<void(MediaExpected<MediaAsset>)> completion);
  // Whole milliseconds of a local file ("file://" URLs too), 0 for a remote URL or a file
  // that does not probe.
  static std::int64_t durationMs(const std::string& pathOrUrl);

  const MediaSource& source() const { return source_; }
  double duration() const { return duration_; }
  std::string formatName() const { return formatName_; }
  const std::vector<MediaTrack>& tracks() const { return tracks_; }
  std::vector<MediaTrack> tracks(MediaTrackKind kind) const;
  const MediaTrack* firstVideoTrack() const;
  const MediaTrack* firstAudioTrack() const;

 private:
  MediaSource source_;
  double duration_ = 0;
  std::string formatName_;
  std::vector<MediaTrack> tracks_;
};

}  // namespace ovra::platform::media
