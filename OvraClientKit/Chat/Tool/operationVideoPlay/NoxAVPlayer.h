// A player that opens as a band across the screen: added over a container, it fades in while
// its picture takes the screen's width at the source view's aspect, hides the status bar, and
// fades out and lets its player go when dismissed. The caller owns it; the container only
// shows it.
//
//   auto player = std::make_unique<NoxAVPlayer>("/…/clip.mp4");
//   player->presentFromVideoView(thumbnail, nullptr, true, [] { /* the video ended */ });
//   player->dismissAnimated(true, {});
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/Tool/operationVideoPlay/NoxAVPlayerDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/DelegatePointer.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class Button;
namespace media {
class AudioOutput;
class MediaPlayer;
class VideoOutputView;
}  // namespace media
}  // namespace ovra::platform

namespace ovra {

class NoxAVPlayer : public platform::View {
 public:
  static constexpr platform::Duration kAnimationDuration = std::chrono::milliseconds(500);

  // Starts playing url (a path or "file://" URL) at once, on a zero frame.
  explicit NoxAVPlayer(const std::string& url,
                       std::unique_ptr<platform::media::AudioOutput> output = nullptr);
  ~NoxAVPlayer() override;

  void setDelegate(NoxAVPlayerDelegate* delegate) { delegate_.set(delegate); }
  void setDelegate(const std::shared_ptr<NoxAVPlayerDelegate>& delegate) {
    delegate_.set(delegate);
  }

  // container null: the key window's root screen's view. playEnd runs at each end of the video.
  void presentFromVideoView(platform::View* fromView, platform::View* container, bool animated,
                            std::function<void()> playEnd);
  void dismissAnimated(bool animated, std::function<void()> completion);
  // Back to the start (the player stands on the last frame after the end).
  void playerItemDidPlayToEndTime();
  void releasePlayer();

  platform::media::MediaPlayer* player() const { return player_.get(); }
  platform::media::VideoOutputView* playerLayer() const { return playerLayer_; }
  platform::View* fromView() const { return fromView_; }
  platform::View* toContainerView() const { return toContainerView_; }
  bool fromNavigationBarHidden() const { return fromNavigationBarHidden_; }
  platform::Button* topBtn();
  platform::Button* backBtn();

 private:
  void playerItemDidPlayToEndTimeNotification();

  std::unique_ptr<platform::media::MediaPlayer> player_;
  platform::media::VideoOutputView* playerLayer_ = nullptr;
  platform::DelegatePointer<NoxAVPlayerDelegate> delegate_;
  QPointer<platform::View> fromView_;
  QPointer<platform::View> toContainerView_;
  // Made on demand and never placed by this view.
  std::unique_ptr<platform::Button> topBtn_;
  std::unique_ptr<platform::Button> backBtn_;
  bool fromNavigationBarHidden_ = false;
  std::function<void()> playEnd_;
};

}  // namespace ovra
