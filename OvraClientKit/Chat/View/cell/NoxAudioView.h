// A player panel for one audio file: a microphone picture, the file's name, a play/pause
// button, a progress bar that follows the playback every 0.1 s and the clip's length. It
// plays through NoxRecordManager as its play delegate and controls only a playback it
// started itself; its teardown stops that playback.
//
//   auto* panel = parent->addSubview(std::make_unique<NoxAudioView>(parent->bounds()));
//   panel->setAudioName("客服留言.wav");
//   panel->setAudioPath(path);        // the length shows once it is read (off the main queue)
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/Tool/NoxRecordManagerDelegate.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class Button;
class ImageView;
class Label;
class ProgressView;
}  // namespace ovra::platform

namespace ovra {

class NoxAudioView : public platform::View, public NoxRecordManagerDelegate {
 public:
  static constexpr std::chrono::milliseconds kProgressInterval{100};

  explicit NoxAudioView(const QRectF& frame = QRectF());
  ~NoxAudioView() override;

  const std::string& audioName() const { return audioName_; }
  void setAudioName(const std::string& name);
  const std::string& audioPath() const { return audioPath_; }
  void setAudioPath(const std::string& path);

  // Play, pause or resume, by the state of this panel's playback.
  void beginPlay(platform::Button& button);
  // The bar to the player's current time over its duration.
  void playProgress();
  // Stops the progress timer until playback resumes.
  void timerInvalid();
  // Stops and drops the progress timer.
  void releaseTimer();
  bool isTimerRunning() const { return timer_.isActive(); }

  void voiceDidPlayFinished() override;
  void voiceDidPlayFailed(const std::string& reason) override;

  platform::ImageView* iconView() const { return iconView_; }
  platform::Label* nameLabel() const { return nameLabel_; }
  platform::Button* playButton() const { return playButton_; }
  platform::ProgressView* progressView() const { return progressView_; }
  platform::Label* endTimeLabel() const { return endTimeLabel_; }

  void layoutSubviews() override;

 private:
  void setSubView();
  // True while the record manager plays (or holds paused) what this panel started.
  bool ownsPlayback() const;
  void startTimer();
  std::weak_ptr<NoxRecordManagerDelegate> weakDelegate() const;

  std::string audioName_;
  std::string audioPath_;
  // Lives as long as the panel; the record manager holds the panel only weakly through it.
  std::shared_ptr<char> lifetime_ = std::make_shared<char>();
  platform::Timer timer_;
  platform::ImageView* iconView_ = nullptr;
  platform::Label* nameLabel_ = nullptr;
  platform::Button* playButton_ = nullptr;
  platform::ProgressView* progressView_ = nullptr;
  platform::Label* endTimeLabel_ = nullptr;
};

}  // namespace ovra
