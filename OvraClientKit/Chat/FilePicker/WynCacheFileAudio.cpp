/*
 * Plays one audio file at a time and tells listeners about it through notifications. A play
 * request first ends the current playback, then loads the new file and starts a tick that posts
 * progress and schedules itself again. Playback ends through the player's finished handler, a stop
 * call or the deletion notification, and these paths drop the player, cancel the tick and post the
 * stop notification.
 */
#include "OvraClientKit/Chat/FilePicker/WynCacheFileAudio.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/audio/AudioPlayer.h"

namespace ovra {

namespace {

void postProgress(float value) {
  platform::NotificationCenter::defaultCenter().post(kAudioDurationValueChangeNotificationName,
                                                     value);
}

void postStop() { platform::NotificationCenter::defaultCenter().post(kAudioStopNotificationName); }

}  // namespace

WynCacheFileAudio& WynCacheFileAudio::shareAudio() {
  static WynCacheFileAudio instance;
  return instance;
}

// The center is made first so it outlives this object's observer token at exit.
WynCacheFileAudio::WynCacheFileAudio() { (void)platform::NotificationCenter::defaultCenter(); }
// Defined here, where AudioPlayer is a complete type, because unique_ptr needs that to destroy it.
WynCacheFileAudio::~WynCacheFileAudio() = default;

void WynCacheFileAudio::playAudioWithFilePath(const std::string& path) {
  if (path.empty()) return;
  if (audioPlayer_) {
    cancelTick();
    // Must be worked out before dropPlayer clears playingPath_. A path contained in the playing
    // one also counts as the same.
    const bool same = playingPath_.find(path) != std::string::npos;
    audioPlayer_->stop();
    dropPlayer();
    if (same) {
      postStop();
      return;
    }
  }
  // Replaces the token of an earlier play request, so one observation is held at a time.
  deleteToken_ = platform::NotificationCenter::defaultCenter().observe(
      kAudioDeleteNotificationName, [this](const platform::Notification&) { fileAudioStop(); });
  durationTotal_ = 0;
  duration_ = 0;
  // Web addresses are not played here: the platform player reads local files only.
  if (path.starts_with("https://") || path.starts_with("http://")) return;
  auto player = platform::media::AudioPlayer::fromFile(path);
  if (!player) {
    // Nothing can play: the rows go back to rest instead of waiting for progress.
    postStop();
    return;
  }
  audioPlayer_ = std::move(*player);
  playingPath_ = path;
  audioPlayer_->setVolume(1.0);
  audioPlayer_->setNumberOfLoops(1);
  audioPlayer_->setCurrentTime(0);
  audioPlayer_->setFinishedHandler([this](bool) { playbackFinished(); });
  audioPlayer_->setErrorHandler([this](const platform::media::MediaError&) {
    if (audioPlayer_) audioPlayer_->stop();
  });
  if (audioPlayer_->prepareToPlay()) audioPlayer_->play();
  durationTotal_ = audioPlayer_->duration();
  tick();
}

void WynCacheFileAudio::tick() {
  if (!audioPlayer_) return;
  duration_ = audioPlayer_->currentTime();
  // 3 seconds of 12 post 0.25; an unknown or zero length posts 0 instead of dividing by it.
  postProgress(durationTotal_ > 0 ? static_cast<float>(duration_ / durationTotal_) : 0.0f);
  // Each call schedules just one more, so the chain ends once the timer is cancelled or a tick
  // finds no player.
  tick_ = platform::MainQueue::current().after(kTickInterval, [this] { tick(); });
}

void WynCacheFileAudio::cancelTick() { tick_.cancel(); }

void WynCacheFileAudio::dropPlayer() {
  // Moving the player out makes hasPlayer false at once, while the object lives on until the
  // posted task frees it.
  retired_ = std::move(audioPlayer_);
  playingPath_.clear();
  platform::postToMain([this] { retired_.reset(); });
}

void WynCacheFileAudio::playbackFinished() {
  dropPlayer();
  cancelTick();
  postStop();
}

void WynCacheFileAudio::fileAudioStop() {
  // Without a player nothing is posted, so repeated stops stay silent.
  if (!audioPlayer_) return;
  audioPlayer_->stop();
  dropPlayer();
  // Progress returns to 0 before the stop notification, so listeners have the reset value when
  // they hear of the stop.
  postProgress(0.0f);
  cancelTick();
  postStop();
}

void WynCacheFileAudio::stopAudio() {
  fileAudioStop();
  deleteToken_ = platform::ObserverToken();
}

// Ends the progress posts only; the player and its path are left as they are.
void WynCacheFileAudio::releaseWynCacheFileRead() { cancelTick(); }

}  // namespace ovra
