// The picker's one audio player: plays a file of the sandbox through the platform player,
// posts its progress every 0.3 s on the main queue's clock for the audio rows, and stops on
// a second request for the same file, on stop, on the deletion of any audio entry, and at
// the end. Main queue only.
//
//   WynCacheFileAudio::shareAudio().playAudioWithFilePath(path);   // again: turns it off
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ObserverToken.h"

namespace ovra::platform::media {
class AudioPlayer;
}  // namespace ovra::platform::media

namespace ovra {

// Object: float, position / length; 0 when playback stops.
inline constexpr const char* kAudioDurationValueChangeNotificationName =
    "AudioDurationValueChangeNotificationName";
// No object: playback stopped, finished or was toggled off.
inline constexpr const char* kAudioStopNotificationName = "AudioStopNotificationName";
// No object: an audio entry of the picker was deleted.
inline constexpr const char* kAudioDeleteNotificationName = "AudioDeleteNotificationName";

class WynCacheFileAudio {
 public:
  static constexpr platform::Duration kTickInterval = std::chrono::milliseconds(300);

  static WynCacheFileAudio& shareAudio();

  void playAudioWithFilePath(const std::string& path);
  void fileAudioStop();
  // fileAudioStop, then leaves the deletion notification.
  void stopAudio();
  void releaseWynCacheFileRead();

  bool hasPlayer() const { return audioPlayer_ != nullptr; }
  const std::string& playingPath() const { return playingPath_; }
  double durationTotal() const { return durationTotal_; }
  double duration() const { return duration_; }

 private:
  WynCacheFileAudio();
  ~WynCacheFileAudio();
  void tick();
  void cancelTick();
  // Drops the player later, so a player is never destroyed inside its own callback.
  void dropPlayer();
  void playbackFinished();

  std::unique_ptr<platform::media::AudioPlayer> audioPlayer_;
  std::unique_ptr<platform::media::AudioPlayer> retired_;
  std::string playingPath_;
  double durationTotal_ = 0;
  double duration_ = 0;
  platform::Timer tick_;
  platform::ObserverToken deleteToken_;
};

}  // namespace ovra
