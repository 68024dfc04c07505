// A view that plays one local video with its own small controls: play/pause at the lower left,
// a progress slider beside it and a back button at the upper left. Reports readiness, loading,
// position, the end and failures to an optional delegate, always on the main queue. Remote
// addresses are not opened here: the viewer fetches them into the media store first.
//
//   auto* player = root->addSubview(std::make_unique<KoxAVPlayerView>(root->bounds()));
//   player->setDelegate(this);
//   player->setURL("/…/Chat/Video/m1.mp4");   // a path or a "file://" URL
//   player->play();
#pragma once

#include <QPointer>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/Tool/AVPlayerView/KoxAVPlayerViewDelegate.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/media/video/MediaSource.h"
#include "platform/media/video/VideoTypes.h"
#include "platform/ui/DelegatePointer.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class Button;
class Slider;
struct TouchEvent;
namespace media {
class AudioOutput;
class MediaPlayer;
class VideoOutputView;
}  // namespace media
}  // namespace ovra::platform

namespace ovra {

class KoxAVPlayerView : public platform::View {
 public:
  static constexpr const char* kUnableToCreateItem = "Unable to create AVPlayerItem.";
  static constexpr const char* kItemFailed = "未知播放错误, status == AVPlayerItemStatusFailed";

  // withControls false builds the view bare; the controls then appear on first read.
  explicit KoxAVPlayerView(const QRectF& frame = QRectF(), bool withControls = true);
  ~KoxAVPlayerView() override;

  void setDelegate(KoxAVPlayerViewDelegate* delegate) { delegate_.set(delegate); }
  void setDelegate(const std::shared_ptr<KoxAVPlayerViewDelegate>& delegate) {
    delegate_.set(delegate);
  }

  // Sound goes here instead of the default speaker (tests record it).
  void setAudioOutputForTesting(std::unique_ptr<platform::media::AudioOutput> output);

  // A path or "file://" URL; anything else reports kUnableToCreateItem and leaves the view empty.
  void setURL(const std::string& url);
  void setAsset(platform::media::MediaSource source);

  void play();
  void pause();
  void stop();
  // Whole seconds with 1 s tolerance either side, once the video is ready; dropped before.
  void seekToTime(double seconds);
  double getCurrentPlayTime() const;
  double getTotalPlayTime() const;
  double calcLoadedDuration() const;
  // Height over width of the last video track of url; NaN without one, 0 for an empty url.
  // Reads the file's header on the calling thread.
  static double getVideoScale(const std::string& url);

  void enableTimeUpdates();
  void disableTimeUpdates();
  void resetPlayerItemIfNecessary();

  bool isPlaying() const { return isPlaying_; }
  platform::media::VideoGravity videoGravity() const { return gravity_; }
  void setVideoGravity(platform::media::VideoGravity gravity) { gravity_ = gravity; }

  platform::media::MediaPlayer* player() const { return player_.get(); }
  const std::string& urlAsset() const { return urlAsset_; }
  platform::media::VideoOutputView* playerLayer() const { return playerLayer_; }
  bool hasTimeObserver() const { return timeObserverToken_.active(); }
  platform::Button* playButton();
  platform::Button* backButton();
  platform::Slider* progressView();

  void layoutSubviews() override;

 private:
  void creatPlayerWithAsset(platform::media::MediaSource source);
  void addPlayerItemObservers();
  void removePlayerItemObservers();
  void addTimeObserver();
  void removeTimeObserver();
  void reportUnableToCreatePlayerItem();
  void statusChanged(int newStatus);
  void playerItemDidPlayToEndTime();
  void playButtonTouch();
  void sliderValueChanged(const platform::TouchEvent* event);
  void backTouch();
  // Runs fn later on the main queue while this view still exists.
  void later(std::function<void(KoxAVPlayerView&)> fn);
  double topInset() const;

  platform::DelegatePointer<KoxAVPlayerViewDelegate> delegate_;
  std::unique_ptr<platform::media::AudioOutput> nextOutput_;
  std::unique_ptr<platform::media::MediaPlayer> player_;
  std::string urlAsset_;
  bool hasItem_ = false;
  int status_ = 0;
  platform::media::VideoOutputView* playerLayer_ = nullptr;
  platform::ObserverToken timeObserverToken_;
  platform::ObserverToken routeChange_;
  bool isPlaying_ = false;
  platform::media::VideoGravity gravity_ = platform::media::VideoGravity::ResizeAspect;
  platform::Button* playButton_ = nullptr;
  platform::Button* backButton_ = nullptr;
  platform::Slider* progressView_ = nullptr;
};

}  // namespace ovra
