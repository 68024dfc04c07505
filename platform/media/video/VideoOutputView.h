// A view that shows a player's pictures (a player layer): each new frame of the
// attached MediaPlayer is drawn under the video gravity, upright. The camera preview builds on
// it. The player is not owned and must outlive the attachment (setPlayer(nullptr) detaches).
//
//   auto* screen = root->addSubview(std::make_unique<VideoOutputView>(root->bounds()));
//   screen->setVideoGravity(VideoGravity::ResizeAspect);
//   screen->setPlayer(&player);
#pragma once

#include <QImage>

#include "platform/foundation/ObserverToken.h"
#include "platform/media/video/VideoTypes.h"
#include "platform/ui/View.h"

namespace ovra::platform::media {

class MediaPlayer;

class VideoOutputView : public View {
  Q_OBJECT

 public:
  explicit VideoOutputView(const QRectF& frame = QRectF());
  ~VideoOutputView() override;

  void setPlayer(MediaPlayer* player);
  MediaPlayer* player() const { return player_; }

  VideoGravity videoGravity() const { return gravity_; }
  void setVideoGravity(VideoGravity gravity);

  // Shows frame (its transform applied) until the next one.
  void displayFrame(const VideoFrame& frame);
  void clearFrame();
  // The upright picture shown now (null when none).
  const QImage& displayedImage() const { return picture_; }
  // Where the picture is drawn, in bounds coordinates (empty when none).
  QRectF videoRect() const;

  void draw(QPainter& painter) override;
  std::string debugDescription() const override;

 private:
  MediaPlayer* player_ = nullptr;
  ObserverToken frames_;
  VideoGravity gravity_ = VideoGravity::ResizeAspect;
  QImage picture_;
};

}  // namespace ovra::platform::media
