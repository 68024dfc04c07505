// How VideoWriter and the re-encoding VideoExporter encode: H.264 picture size, bit rate,
// frame rate, key interval, profile and scaling, the stored rotation, and the AAC track.
#pragma once

#include <cstdint>

#include "platform/media/video/VideoTypes.h"

namespace ovra::platform::media {

enum class H264Profile { Baseline, Main, High };

struct VideoWriterSettings {
  // Encoded picture size (rounded down to even numbers).
  int width = 0;
  int height = 0;
  std::int64_t averageBitRate = 2'000'000;  // bits per second
  int expectedFrameRate = 30;               // source frames per second
  int maxKeyFrameInterval = 30;             // frames between key frames at most
  H264Profile profile = H264Profile::Main;
  // How a picture of another size is fitted: ResizeAspectFill crops, ResizeAspect letterboxes.
  VideoGravity scalingMode = VideoGravity::ResizeAspectFill;
  // Stored as the track's display transform (e.g. AffineTransform::rotation(90, w, h)).
  AffineTransform transform{};

  bool hasVideo = true;
  bool hasAudio = false;
  int audioSampleRate = 44100;
  int audioChannels = 1;
  int audioBitRatePerChannel = 64000;

  // Movie header before the media data, so playback can start while downloading.
  bool optimizeForNetworkUse = true;
  // Media arrives live from a camera: encode with the cheapest settings.
  bool expectsMediaDataInRealTime = false;
};

}  // namespace ovra::platform::media
