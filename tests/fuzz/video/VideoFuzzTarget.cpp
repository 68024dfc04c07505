/*
 * Probes the bytes as a container and, when there is a video track, opens a frame reader on the
 * same source. Decoding jumps to the middle of the clip first, then asks for up to four following
 * frames.
 */
#include "VideoFuzzTarget.h"

#include <string>

#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/VideoFrameReader.h"

namespace ovra::fuzz {

using namespace platform::media;

void runVideoDecoders(const std::uint8_t* data, std::size_t size) {
  auto source = MediaSource::bytes(std::string(reinterpret_cast<const char*>(data), size));
  auto asset = MediaAsset::probe(source);
  if (!asset || !asset->firstVideoTrack()) return;
  auto reader = VideoFrameReader::open(source);
  if (!reader) return;
  FrameOptions options;
  options.maximumSize = QSize(64, 64);
  (void)(*reader)->frameAt(asset->duration() / 2, options);
  for (int i = 0; i < 4; ++i) {
    if (!(*reader)->nextFrame(options)) break;
  }
}

}  // namespace ovra::fuzz
