/*
 * Opens a source through FFmpeg once and copies what it learns into a plain value, so later
 * queries need no further I/O. The asynchronous and millisecond variants both go through the same
 * blocking probe, and track queries only search the copied list.
 */
#include "platform/media/video/MediaAsset.h"

#include <cmath>

#include "platform/foundation/WorkerPool.h"
#include "platform/media/video/ffmpeg/FfmpegInput.h"
#include "platform/media/video/ffmpeg/FfmpegSupport.h"

namespace ovra::platform::media {
QSize MediaTrack::displaySize() const {
  const QSizeF s = preferredTransform.appliedTo(QSizeF(naturalSize));
  // Rounding matters because the transform works in floating point: 1079.9999 must become 1080,
  // where a plain cast would give 1079.
  return QSize(static_cast<int>(std::lround(s.width())), static_cast<int>(std::lround(s.height())));
}

MediaExpected<MediaAsset> MediaAsset::probe(const MediaSource& source) {
  auto input = ffmpeg::FfmpegInput::open(source);
  if (!input) return input.error();
  MediaAsset asset;
  asset.source_ = source;
  asset.duration_ = (*input)->duration();
  asset.formatName_ = (*input)->formatName();
  AVFormatContext* ctx = (*input)->context();
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    // Discarded streams are left out, so a position in tracks_ can differ from the container's
    // stream index.
    if (ctx->streams[i]->discard == AVDISCARD_ALL) continue;
    asset.tracks_.push_back((*input)->track(static_cast<int>(i)));
  }
  return asset;
}

void MediaAsset::probeAsync(MediaSource source,
                            std::function<void(MediaExpected<MediaAsset>)> completion) {
  runInBackground([source = std::move(source)] { return probe(source); }, std::move(completion));
}

std::int64_t MediaAsset::durationMs(const std::string& pathOrUrl) {
  auto source = MediaSource::fromPathOrUrl(pathOrUrl);
  if (!source) return 0;
  auto asset = probe(*source);
  if (!asset) return 0;
  // The cast truncates, so 1.9996 seconds gives 1999.
  return static_cast<std::int64_t>(asset->duration() * 1000.0);
}

std::vector<MediaTrack> MediaAsset::tracks(MediaTrackKind kind) const {
  std::vector<MediaTrack> out;
  for (const auto& t : tracks_) {
    if (t.kind == kind) out.push_back(t);
  }
  return out;
}

// The pointer refers into this asset's own list, so it must not outlive the asset; null means
// there is no such track.
const MediaTrack* MediaAsset::firstVideoTrack() const {
  for (const auto& t : tracks_) {
    if (t.isVideo()) return &t;
  }
  return nullptr;
}

const MediaTrack* MediaAsset::firstAudioTrack() const {
  for (const auto& t : tracks_) {
    if (t.isAudio()) return &t;
  }
  return nullptr;
}

}  // namespace ovra::platform::media
