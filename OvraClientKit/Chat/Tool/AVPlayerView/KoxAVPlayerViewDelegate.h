// What the video player view reports. Every call is optional: the defaults do nothing, and the
// back button acts only for a delegate that says it answers it.
#pragma once

#include <string>

namespace ovra {

class KoxAVPlayerView;

// A playback failure as the player view reports it.
struct KoxVideoPlayerError {
  static constexpr const char* kDomain = "KoxVideoPlayerErrorDomain";
  std::string domain = kDomain;
  int code = 100;
  std::string localizedDescription;
};

class KoxAVPlayerViewDelegate {
 public:
  virtual ~KoxAVPlayerViewDelegate() = default;

  virtual void videoPlayerIsReadyToPlayVideo(KoxAVPlayerView& view) {}
  virtual void videoPlayerDidReachEnd(KoxAVPlayerView& view) {}
  virtual void videoPlayerTimeDidChange(KoxAVPlayerView& view, double seconds) {}
  virtual void videoPlayerLoadedTimeRangeDidChange(KoxAVPlayerView& view, double seconds) {}
  virtual void videoPlayerPlaybackBufferEmpty(KoxAVPlayerView& view) {}
  virtual void videoPlayerPlaybackLikelyToKeepUp(KoxAVPlayerView& view) {}
  virtual void videoPlayerDidFailWithError(KoxAVPlayerView& view,
                                           const KoxVideoPlayerError& error) {}
  virtual bool implementsVideoPlayerWithBackTouch() const { return false; }
  virtual void videoPlayerWithBackTouch(KoxAVPlayerView& view) {}
};

}  // namespace ovra
