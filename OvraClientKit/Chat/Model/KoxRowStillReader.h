// Finds the still of a video row off the main queue and lays the row out again to its shape:
// a still stored for the row (Caches/Chat/MyPic/<message id>.jpg or Caches/Chat/VideoPic/
// <video name>.jpg), else frame 0 of the stored video (Caches/Chat/Video/<video name>.mp4; a
// service video's name is its file key, under which the visitor's own video is kept) or
// of the video at the row's own local address (a path or a file:// URL), else frame 0 of the
// video's first bytes fetched from the service (at most kMaxFetchedBytes, a 2xx reply with a body
// only), which is then stored as the row's still with the play badge. Nothing is read or decoded on
// the main queue. The answer comes back on the main queue for the row it was asked for, whatever
// cell shows that row by then; a row gone by then is left alone, and a still that cannot be made
// answers with a null picture (the row keeps its placeholder). Reads of one still are shared.
//
//   KoxRowStillReader::readStill(frame, [weak](auto& row, const platform::Image& still) {
//     if (auto self = weak.lock(); self && self->modelFrame() == row) self->showStill(still);
//   });
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "OvraClientKit/Chat/Model/KoxRemoteVideoFrame.h"

namespace ovra::platform {
class Image;
}

namespace ovra {

class KoxMessageFrame;

class KoxRowStillReader {
 public:
  // First bytes of a service video read for its still: enough for the first frame of a
  // video whose index comes first, far less than the whole of a long one.
  static constexpr std::size_t kMaxFetchedBytes = KoxRemoteVideoFrame::kHeadBytes;

  // What a still is: stored with its play badge, a stored still without one, or a frame of
  // the video (or the row's own picture) to be shaped as the row's bubble.
  enum class Kind { Badged, Stored, Frame };
  // still is upright (orientation applied); null when none could be made.
  using Done = std::function<void(const std::shared_ptr<KoxMessageFrame>& row,
                                  const platform::Image& still, Kind kind)>;

  // Main queue only. Once found, the row's model has the still's size and the row is laid
  // out again before done runs.
  static void readStill(const std::shared_ptr<KoxMessageFrame>& row, Done done);

  // Reads in flight (tests wait for none).
  static std::size_t readsInFlight();
  // Forgets the reads in flight, whose answers then reach nobody (a test whose fake service
  // never answered must not hold up the next test's reads of the same still).
  static void resetForTesting();
};

}  // namespace ovra
