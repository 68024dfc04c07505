/*
 * Plays a file or URL through a MediaPlayer whose picture lies behind controls built at first use.
 * setURL and setAsset tear down the previous player, then creatPlayerWithAsset builds the new one,
 * its layer and its observers before handing over the source. Player callbacks update status_ and
 * the slider, and later() passes most of the news to the delegate from the main queue. The slider
 * counts in seconds, and a value equal to its maximum is what makes the next play tap a replay.
 */
#include "OvraClientKit/Chat/Tool/AVPlayerView/KoxAVPlayerView.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/MainQueue.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/audio/AudioSession.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaPlayer.h"
#include "platform/media/video/VideoOutputView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Touch.h"

namespace ovra {
namespace {

using platform::media::AudioSession;
using platform::media::MediaPlayer;
using platform::media::PlayerStatus;

void log(int line, const std::string& text) {
  kitUtils::customLogWithFunction("KoxAVPlayerView", line, text);
}

// Both initialisers ready the session for playback; a failure is only noted.
void setUpAudioSession() {
  // The two steps are independent: when the category cannot be set, the session is still
  // activated.
  auto& session = AudioSession::shared();
  if (auto s = session.setCategory(AudioSession::Category::Playback); !s.ok()) {
    log(__LINE__, "Error setting audio session category: " + s.error().message);
  }
  if (auto s = session.setActive(true); !s.ok()) {
    log(__LINE__, "Error setting audio session active: " + s.error().message);
  }
}

}  // namespace

KoxAVPlayerView::KoxAVPlayerView(const QRectF& frame, bool withControls) : View(frame) {
  setUpAudioSession();
  if (withControls) {
    playButton();
    backButton();
    progressView();
  }
}

// The player's handlers and the route observer hold a bare this, so they must be removed before
// the view is gone.
KoxAVPlayerView::~KoxAVPlayerView() {
  log(__LINE__, "KoxAVPlayerView dealloc");
  resetPlayerItemIfNecessary();
}

// Serves the next player only: creatPlayerWithAsset moves the output out, and the player after
// that gets the default one again.
void KoxAVPlayerView::setAudioOutputForTesting(
    std::unique_ptr<platform::media::AudioOutput> output) {
  nextOutput_ = std::move(output);
}

double KoxAVPlayerView::topInset() const {
  return platform::ScreenProfile::main().isTall() ? 48 : 24;
}

// Selected means paused: the button then shows videoPlay, and otherwise videoPause. Its centre is
// 80 points above the bottom edge, level with the slider's.
platform::Button* KoxAVPlayerView::playButton() {
  if (!playButton_) {
    playButton_ =
        addSubview(std::make_unique<platform::Button>(QRectF(10, bounds().height() - 100, 40, 40)));
    playButton_->setImage(kitUtils::kitImage("videoPause"), platform::kControlStateNormal);
    playButton_->setImage(kitUtils::kitImage("videoPlay"), platform::kControlStateSelected);
    playButton_->setAccessibilityIdentifier("playButton");
    playButton_->addTarget(platform::kControlEventTouchUpInside, [this] { playButtonTouch(); });
  }
  return playButton_;
}

platform::Button* KoxAVPlayerView::backButton() {
  if (!backButton_) {
    backButton_ = addSubview(std::make_unique<platform::Button>(QRectF(10, topInset(), 40, 40)));
    backButton_->setImage(kitUtils::kitImage("navi_back"));
    backButton_->setAccessibilityIdentifier("backButton");
    backButton_->addTarget(platform::kControlEventTouchUpInside, [this] { backTouch(); });
  }
  return backButton_;
}

platform::Slider* KoxAVPlayerView::progressView() {
  if (!progressView_) {
    const QRectF b = bounds();
    // Starts right of the play button and leaves 50 points free at the right: in a view 320 wide
    // it is 210 wide and ends at 270.
    progressView_ = addSubview(
        std::make_unique<platform::Slider>(QRectF(60, b.height() - 95, b.width() - 110, 30)));
    progressView_->setTintColor(QColor(Qt::blue));
    progressView_->setMinimumValue(0);
    progressView_->setValue(0);
    progressView_->setAccessibilityIdentifier("progressView");
    progressView_->addTarget(
        platform::kControlEventValueChanged,
        [this](platform::Slider&, const platform::TouchEvent* e) { sliderValueChanged(e); });
  }
  return progressView_;
}

// The reset comes first because it clears urlAsset_, which would otherwise lose the new address.
// An address that cannot be used stays in urlAsset_, and the delegate hears of the failure before
// this call returns.
void KoxAVPlayerView::setURL(const std::string& url) {
  resetPlayerItemIfNecessary();
  urlAsset_ = url;
  auto source = platform::media::MediaSource::fromPathOrUrl(url);
  if (url.empty() || !source) {
    reportUnableToCreatePlayerItem();
    return;
  }
  creatPlayerWithAsset(std::move(*source));
}

// Leaves urlAsset_ empty, since the reset clears it and a ready source brings no address.
void KoxAVPlayerView::setAsset(platform::media::MediaSource source) {
  resetPlayerItemIfNecessary();
  creatPlayerWithAsset(std::move(source));
}

void KoxAVPlayerView::reportUnableToCreatePlayerItem() {
  // Said at once, unlike the reports that follow a load.
  if (auto d = delegate_.lock()) {
    d->videoPlayerDidFailWithError(
        *this, KoxVideoPlayerError{.localizedDescription = kUnableToCreateItem});
  }
}

void KoxAVPlayerView::creatPlayerWithAsset(platform::media::MediaSource source) {
  if (source.isFile() && source.path().empty()) {
    reportUnableToCreatePlayerItem();
    return;
  }
  player_ = std::make_unique<MediaPlayer>(
      nextOutput_ ? std::move(nextOutput_) : platform::media::AudioOutput::makeDefault());
  hasItem_ = true;
  status_ = 0;
  // The layer takes no touches and goes in at index 0, below the controls, so it neither covers
  // them nor catches their taps.
  auto layer = std::make_unique<platform::media::VideoOutputView>(bounds());
  layer->setVideoGravity(gravity_);
  layer->setUserInteractionEnabled(false);
  layer->setPlayer(player_.get());
  setNeedsLayout();
  layoutIfNeeded();
  playerLayer_ = insertSubview(std::move(layer), 0);
  // The observers are attached before the source is set, so that a status reported while it loads
  // finds its handler in place.
  addTimeObserver();
  addPlayerItemObservers();
  player_->setSource(std::move(source));
}

// Runs fn from the main queue, after the current call has returned. The QPointer turns null when
// the view is destroyed, and fn is then dropped.
void KoxAVPlayerView::later(std::function<void(KoxAVPlayerView&)> fn) {
  QPointer<KoxAVPlayerView> self(this);
  platform::MainQueue::current().post([self, fn = std::move(fn)] {
    if (self) fn(*self);
  });
}

void KoxAVPlayerView::addPlayerItemObservers() {
  player_->setStatusHandler([this](PlayerStatus s) {
    statusChanged(s == PlayerStatus::ReadyToPlay ? 1 : s == PlayerStatus::Failed ? 2 : 0);
  });
  player_->setEndHandler([this] { playerItemDidPlayToEndTime(); });
  // isPlaying_ limits the restart to playback that was under way, so a paused video stays paused
  // when the device goes.
  routeChange_ = AudioSession::shared().observeRouteChange([this](auto reason) {
    // The platform pauses when the speaker in use goes away; playing goes on.
    if (reason == AudioSession::RouteChangeReason::OldDeviceUnavailable && isPlaying_ && player_)
      player_->play();
  });
}

// Blanking the handlers before the player is cleared keeps the teardown from calling back into the
// view. With no player there is nothing to remove, as the observers are added only beside one.
void KoxAVPlayerView::removePlayerItemObservers() {
  if (!player_) return;
  player_->cancelPendingSeeks();
  player_->setStatusHandler({});
  player_->setEndHandler({});
  routeChange_.reset();
}

// status_ is 0 for unknown, 1 for ready and 2 for failed. A repeated status is dropped, so the
// delegate hears of each change once; a first report of 0 equals the starting value and does
// nothing.
void KoxAVPlayerView::statusChanged(int newStatus) {
  if (newStatus == status_) return;
  status_ = newStatus;
  if (newStatus == 2) {
    later([](KoxAVPlayerView& v) {
      if (auto d = v.delegate_.lock())
        d->videoPlayerDidFailWithError(v, KoxVideoPlayerError{.localizedDescription = kItemFailed});
    });
  } else if (newStatus == 1) {
    later([](KoxAVPlayerView& v) {
      if (auto d = v.delegate_.lock()) d->videoPlayerIsReadyToPlayVideo(v);
    });
    // A local file is loaded whole once ready: the loaded range and keeping up follow.
    later([](KoxAVPlayerView& v) {
      if (auto d = v.delegate_.lock()) d->videoPlayerPlaybackLikelyToKeepUp(v);
    });
    // Measured now and carried along by value, so the delegate gets the duration loaded at the
    // moment of readiness even though it is told later.
    const double loaded = calcLoadedDuration();
    later([loaded](KoxAVPlayerView& v) {
      if (auto d = v.delegate_.lock()) d->videoPlayerLoadedTimeRangeDidChange(v, loaded);
    });
  } else {
    log(__LINE__, "播放器状态未知");
  }
}

void KoxAVPlayerView::addTimeObserver() {
  // An active token means an observer is already running; a second one would report each second
  // twice.
  if (timeObserverToken_.active() || !player_) return;
  QPointer<KoxAVPlayerView> self(this);
  timeObserverToken_ = player_->addPeriodicTimeObserver(std::chrono::seconds(1), [self](double t) {
    if (!self) return;
    const double total = self->getTotalPlayTime();
    // Keeps the slider within the video: with a total of 10 s and a tick at 10.3 s it is set to
    // 10.
    self->progressView()->setValue(float(t > total ? total : self->getCurrentPlayTime()));
    log(__LINE__, QString::asprintf("总时长：%lf,  当前：%lf", total, self->getCurrentPlayTime())
                      .toStdString());
    if (auto d = self->delegate_.lock()) d->videoPlayerTimeDidChange(*self, t);
  });
}

void KoxAVPlayerView::removeTimeObserver() { timeObserverToken_.reset(); }

// Needs a player, so calling it before setURL or setAsset has no effect; those start the updates
// themselves.
void KoxAVPlayerView::enableTimeUpdates() { addTimeObserver(); }
// Stops the slider's movement as well as the delegate's time reports, since one observer does
// both.
void KoxAVPlayerView::disableTimeUpdates() { removeTimeObserver(); }

void KoxAVPlayerView::play() {
  isPlaying_ = true;
  if (player_) player_->setRate(1.0);
  QPointer<KoxAVPlayerView> self(this);
  // The slider's maximum is read 300 ms later, which gives a duration not yet known at this call
  // time to arrive.
  platform::MainQueue::current().postAfter(std::chrono::milliseconds(300), [self] {
    if (self) self->progressView()->setMaximumValue(float(self->getTotalPlayTime()));
  });
}

// Acts only after play() has set isPlaying_; a second call in a row does nothing.
void KoxAVPlayerView::pause() {
  if (!isPlaying_) return;
  isPlaying_ = false;
  if (player_) player_->pause();
}

// Discards the player along with its source, so playing again takes a new setURL or setAsset,
// whereas pause() keeps both.
void KoxAVPlayerView::stop() {
  if (player_) player_->pause();
  resetPlayerItemIfNecessary();
}

void KoxAVPlayerView::seekToTime(double seconds) {
  if (!player_) return;
  // Earlier seeks are dropped even if the new time turns out to be infinite or NaN and no seek
  // follows.
  player_->cancelPendingSeeks();
  if (!std::isfinite(seconds)) return;
  // Whole seconds: the nearest key frame is good enough and quick to reach.
  const double time = std::trunc(seconds);
  // A seek asked for before the item is ready is ignored, not remembered. Once ready, 12.7 seeks
  // to 12.
  if (status_ == 1) player_->seek(time, 1, 1, [](bool) {});
}

double KoxAVPlayerView::getCurrentPlayTime() const { return player_ ? player_->currentTime() : 0; }

double KoxAVPlayerView::getTotalPlayTime() const { return player_ ? player_->duration() : 0; }

double KoxAVPlayerView::calcLoadedDuration() const {
  if (!player_ || !hasItem_) return 0;
  return player_->loadedDuration();
}

// Gives height over width of the last video track, so 1920 by 1080 gives 0.5625. An empty url
// gives 0; a source that cannot be read, has no video track or has no positive width gives NaN,
// which callers must test with isnan because it equals nothing, itself included.
double KoxAVPlayerView::getVideoScale(const std::string& url) {
  if (url.empty()) return 0;
  auto source = platform::media::MediaSource::fromPathOrUrl(url);
  if (!source) return std::numeric_limits<double>::quiet_NaN();
  auto asset = platform::media::MediaAsset::probe(*source);
  if (!asset) return std::numeric_limits<double>::quiet_NaN();
  const auto videos = asset->tracks(platform::media::MediaTrackKind::Video);
  if (videos.empty() || videos.back().naturalSize.width() <= 0)
    return std::numeric_limits<double>::quiet_NaN();
  return double(videos.back().naturalSize.height()) / videos.back().naturalSize.width();
}

void KoxAVPlayerView::playerItemDidPlayToEndTime() {
  // At the end the slider stands at its maximum, so the next tap on play replays from 0.
  progressView()->setMaximumValue(float(getTotalPlayTime()));
  progressView()->setValue(progressView()->maximumValue());
  // Shows the play picture. The next tap clears the selection, finds value and maximum equal and
  // so takes the replay branch of playButtonTouch.
  playButton()->setSelected(true);
  playButton()->setHidden(false);
  if (auto d = delegate_.lock()) d->videoPlayerDidReachEnd(*this);
}

void KoxAVPlayerView::playButtonTouch() {
  platform::Button* button = playButton();
  // The state is flipped first and the branches go by the new one: selected now means the tap
  // asked for a pause.
  button->setSelected(!button->isSelected());
  if (button->isSelected()) {
    log(__LINE__, "暂停");
    pause();
  } else if (progressView()->value() != progressView()->maximumValue()) {
    log(__LINE__, "播放");
    play();
  } else {
    removeTimeObserver();
    addTimeObserver();
    if (player_) player_->setRate(1.0);
    seekToTime(0);
    log(__LINE__, "重新播放");
  }
}

void KoxAVPlayerView::sliderValueChanged(const platform::TouchEvent* event) {
  // A value change without a touch is ignored, so only the user's dragging can cause a seek.
  if (!event || event->allTouches.empty()) return;
  const float value = progressView()->value();
  switch (event->allTouches.front()->phase()) {
    case platform::TouchPhase::Began:
      log(__LINE__, "开始拖动");
      break;
    case platform::TouchPhase::Moved:
      log(__LINE__, "正在拖动");
      log(__LINE__, QString::asprintf("拖动值：%lf", double(value)).toStdString());
      break;
    case platform::TouchPhase::Ended:
      log(__LINE__, QString::asprintf("结束拖动 %lf", double(value)).toStdString());
      // The seek waits for the finger to lift, while moves are only logged. Playback resumes even
      // if it was paused, and the button is cleared to match; a value of 42.9 seeks to 42.
      if (player_) player_->setRate(1.0);
      seekToTime(value);
      playButton()->setSelected(false);
      break;
    default:
      break;
  }
}

void KoxAVPlayerView::backTouch() {
  auto d = delegate_.lock();
  // Without a delegate that handles the back tap, nothing happens and playback goes on.
  if (!d || !d->implementsVideoPlayerWithBackTouch()) return;
  stop();
  // The delegate is locked again when this runs, because it may have gone since the tap.
  later([](KoxAVPlayerView& v) {
    if (auto d = v.delegate_.lock()) d->videoPlayerWithBackTouch(v);
  });
}

// The order matters: callbacks are removed first, then the layer lets go of its plain pointer to
// the player, and only then is the player destroyed. Calling it with nothing loaded, or twice in a
// row, is harmless.
void KoxAVPlayerView::resetPlayerItemIfNecessary() {
  removePlayerItemObservers();
  removeTimeObserver();
  if (playerLayer_) {
    playerLayer_->setPlayer(nullptr);
    playerLayer_->removeFromSuperview();
  }
  hasItem_ = false;
  status_ = 0;
  if (player_) player_->clear();
  player_.reset();
  urlAsset_.clear();
  playerLayer_ = nullptr;
}

void KoxAVPlayerView::layoutSubviews() {
  View::layoutSubviews();
  // Keeps the picture filling the view when its size changes; there is no layer before the first
  // source or after stop().
  if (playerLayer_) playerLayer_->setFrame(bounds());
}

}  // namespace ovra
