// Plays a streamed AnimatedImage on its owner (a view): frames are decoded on a worker one at
// a time, in order, at the size the stream names, the next while the current one waits out
// its time, so a playing animation holds its encoded bytes, the decoder's canvas and two
// frames, whatever its frame count. One animation per owner: attaching another, detach() or
// the owner going away ends it. Frames reach the sink on the main queue by the main queue's
// clock; while the owner is a view outside a window or hidden, nothing is decoded or shown.
// A frame that fails to decode ends the animation on the frame shown. Main queue only.
//
//   AnimatedImagePlayer::attach(view, image, [&view](const Image& f) { view.setImage(f); });
//   AnimatedImagePlayer::detach(view);
#pragma once

#include <cstddef>
#include <functional>

#include "platform/media/image/AnimatedImage.h"

class QObject;

namespace ovra::platform::media {

class AnimatedImagePlayer {
 public:
  using FrameSink = std::function<void(const Image& frame)>;

  // Plays image (when streamed) on owner from its first frame, which the caller shows; any
  // earlier animation of owner ends. A picture that is not streamed only ends that one.
  static void attach(QObject& owner, const AnimatedImage& image, FrameSink sink);
  static void detach(const QObject& owner);
  // The frame on show for owner, or -1 when nothing plays there.
  static int frameIndexOf(const QObject& owner);
  // Animations playing now, and frames decoded by every player so far (tests, benchmarks).
  static std::size_t playingCount();
  static std::size_t framesDecoded();

  struct Player;
};

}  // namespace ovra::platform::media
