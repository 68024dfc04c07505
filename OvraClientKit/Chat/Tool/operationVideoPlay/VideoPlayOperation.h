// One silent preview of a stored video: decodes the file's video track on a worker and hands
// each frame, at the video's own pace and once, to videoBlock on the main queue. Clearing
// videoBlock silences it at once (frames already on their way included). Main queue only.
//
//   auto op = std::make_shared<VideoPlayOperation>();
//   op->videoBlock = [](const Image& frame, const std::string& path) { button->setImage(frame); };
//   op->start(path, file, [] { /* finished or had nothing to play */ });
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/media/video/VideoTypes.h"
#include "platform/ui/Image.h"

namespace ovra::platform::media {
class FrameJob;
}

namespace ovra {

class VideoPlayOperation : public std::enable_shared_from_this<VideoPlayOperation> {
 public:
  using VideoBlock = std::function<void(const platform::Image& image, const std::string& path)>;
  using StopBlock = std::function<void(const std::string& path)>;

  VideoPlayOperation() = default;
  ~VideoPlayOperation();
  VideoPlayOperation(const VideoPlayOperation&) = delete;
  VideoPlayOperation& operator=(const VideoPlayOperation&) = delete;

  VideoBlock videoBlock;
  // Called with the path once the operation has finished on its own (not when cancelled).
  StopBlock stopBlock;
  // Runs once when decoding ended or could not start; cleared by cancel paths that want quiet.
  std::function<void()> completionBlock;

  // Decodes file (the path names the frames it delivers); ends at once, without frames, when
  // the file cannot be read or has no video track.
  void videoPlayTask(const std::string& path, const std::string& file);
  void cancel();
  bool isCancelled() const { return cancelled_; }
  bool isExecuting() const { return started_ && !finished_; }
  bool isFinished() const { return finished_; }

  // Orientation of a track's preferred transform: a quarter turn one way is Right, the other
  // Left, the identity Up, anything else Down.
  static platform::ImageOrientation orientationFromTransform(
      const platform::media::AffineTransform& transform);

 private:
  void finish();

  std::shared_ptr<platform::media::FrameJob> job_;
  std::string path_;
  bool started_ = false;
  bool finished_ = false;
  bool cancelled_ = false;
};

}  // namespace ovra
