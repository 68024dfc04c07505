// Hands every camera picture to a delegate on the caller's queue (a video data
// output). With alwaysDiscardsLateVideoFrames (the default) a picture is dropped while the
// previous one is still being handled, so a slow delegate never piles up pictures.
//
//   auto out = std::make_shared<CaptureVideoDataOutput>();
//   out->setSampleBufferDelegate([](const VideoFrame& f) { ... }, cameraQueue);
//   session.addOutput(out);
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/foundation/WorkerPool.h"
#include "platform/media/capture/CaptureOutput.h"

namespace ovra::platform::media {

class CaptureVideoDataOutput : public CaptureOutput {
 public:
  using Delegate = std::function<void(const VideoFrame&)>;

  bool acceptsMediaType(MediaType type) const override { return type == MediaType::Video; }
  // queue: where delegate runs (a serial queue keeps order); nullptr = the main queue.
  void setSampleBufferDelegate(Delegate delegate, std::shared_ptr<DispatchQueue> queue);
  bool alwaysDiscardsLateVideoFrames() const { return discardsLate_; }
  void setAlwaysDiscardsLateVideoFrames(bool on) { discardsLate_ = on; }
  // Pictures dropped because the delegate was still busy.
  std::int64_t droppedFrames() const { return dropped_; }

 protected:
  void handleVideo(const VideoFrame& frame) override;

 private:
  std::shared_ptr<Delegate> delegate_;
  std::shared_ptr<DispatchQueue> queue_;
  bool discardsLate_ = true;
  std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
  std::int64_t dropped_ = 0;
};

}  // namespace ovra::platform::media
