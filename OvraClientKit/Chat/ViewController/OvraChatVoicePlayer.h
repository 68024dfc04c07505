// The chat screen's voice playback: one voice at a time, a voice row's stored WAV (turned
// from its AMR first when there is one) or a robot voice fetched by its address. A tap on the
// voice that plays stops it, a tap on another switches to it; the icon of the voice playing
// animates until it ends, is stopped, or cannot be played (the visitor is told). The first
// play of a voice row keeps its read mark. Owned by the screen, which is the player's delegate
// and hands its reports on.
//
//   player->playRow(frame, icon, redDot);      // or playRobotVoice(url, icon)
//   player->didFinish();                       // from the screen's voiceDidPlayFinished
#pragma once

#include <QPointer>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/ViewController/OvraTrackedGet.h"

namespace ovra::platform {
class ImageView;
class View;
}  // namespace ovra::platform

namespace ovra {

class KoxMessageFrame;
class NoxRecordManagerDelegate;

class OvraChatVoicePlayer : public std::enable_shared_from_this<OvraChatVoicePlayer> {
 public:
  // delegate: made the player's delegate on every play (the screen).
  explicit OvraChatVoicePlayer(std::weak_ptr<NoxRecordManagerDelegate> delegate);
  ~OvraChatVoicePlayer();

  void playRow(const std::shared_ptr<KoxMessageFrame>& frame, platform::View* voiceIcon,
               platform::View* redView);
  void playRobotVoice(const std::string& url, platform::View* voiceIcon);
  // The player ended on its own.
  void didFinish();
  // The voice could not be played: nothing plays any more and the visitor is told.
  void didFail(const std::string& reason);

  // The WAV path or voice address playing; "" when nothing plays.
  const std::string& voicePath() const { return voicePath_; }
  platform::ImageView* currentVoiceIcon() const;

  // Caches/Chat/File/<key>.wav for a voice row's media path ("" for a key that is no safe
  // file name).
  static std::string mediaPath(const std::string& path);
  static constexpr const char* kCannotPlayText = "语音无法播放";

 private:
  // The toggle both kinds share: true when source now plays (with its icon animating),
  // false when the tap stopped it.
  bool toggle(const std::string& source, platform::ImageView* icon);
  void stopCurrentIcon();
  void becomeDelegate();

  std::weak_ptr<NoxRecordManagerDelegate> delegate_;
  std::string voicePath_;
  QPointer<platform::ImageView> currentVoiceIcon_;
  OvraTrackedGet robotVoice_;
};

}  // namespace ovra
