// A small full-screen player screen (the system's own player screen): the video on black,
// a "完成" button that dismisses it, and a bottom bar with play/pause, the elapsed time, a
// progress bar and the length. Plays from the moment it appears; owns its MediaPlayer.
//
//   auto screen = std::make_shared<PlayerViewController>(MediaSource::file(path));
//   top->presentViewController(screen, true);
#pragma once

#include <memory>

#include "platform/foundation/ObserverToken.h"
#include "platform/media/video/MediaSource.h"
#include "platform/ui/ViewController.h"

namespace ovra::platform {
class Button;
class Label;
class ProgressView;
}  // namespace ovra::platform

namespace ovra::platform::media {

class AudioOutput;
class MediaPlayer;
class VideoOutputView;

class PlayerViewController : public ViewController {
 public:
  explicit PlayerViewController(MediaSource source, std::unique_ptr<AudioOutput> output = nullptr);
  ~PlayerViewController() override;

  MediaPlayer& player() { return *player_; }
  VideoOutputView* videoView() const { return video_; }
  Button* playButton() const { return playButton_; }
  Button* doneButton() const { return doneButton_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

 private:
  void togglePlayback();
  void refreshControls();

  MediaSource source_;
  std::unique_ptr<MediaPlayer> player_;
  ObserverToken ticks_;
  VideoOutputView* video_ = nullptr;
  Button* doneButton_ = nullptr;
  Button* playButton_ = nullptr;
  Label* elapsed_ = nullptr;
  Label* total_ = nullptr;
  ProgressView* progress_ = nullptr;
  View* bar_ = nullptr;
};

}  // namespace ovra::platform::media
