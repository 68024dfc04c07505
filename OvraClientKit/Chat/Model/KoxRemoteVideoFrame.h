// Frame 0 of a video at a service address, read without holding the video in memory, for the
// stills of video rows and of rich and robot video elements. First its first bytes (a Range
// request), which hold the first frame of a video whose index comes first; when they do not,
// the index from the end of the file (a Range suffix request) laid over them in a sparse file
// of the video's size; when that gives nothing either, the whole file. A service that ignores
// the range sends the whole file at once. Every request is a media fetch (KoxMediaFetch), its
// reply capped by the media limit (KoxRowLimits::kMaxMediaBytes). Every part goes to a file
// under tmp, removed once the frame is read; FFmpeg reads only that local file.
//
//   KoxRemoteVideoFrame::read(url, [](const platform::Image& frame) { ... });  // main queue
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace ovra::platform {
class Image;
}

namespace ovra {

class KoxRemoteVideoFrame {
 public:
  // First bytes asked for: the first frame of a video whose index comes first.
  static constexpr std::size_t kHeadBytes = 4u << 20;
  // Bytes asked for from the end: the index of a long video.
  static constexpr std::size_t kMaxIndexBytes = 16u << 20;

  // done(frame) on the main queue, upright (orientation applied), or a null picture when
  // no frame could be read. wanted, when given, is asked before each further request: once
  // it says no, the read ends there (done gets a null picture). Main queue only.
  using Done = std::function<void(const platform::Image& frame)>;
  static void read(const std::string& url, Done done, std::function<bool()> wanted = {});
};

}  // namespace ovra
