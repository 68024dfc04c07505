// Takes one still picture as JPEG bytes (a still image output): the next camera
// picture after the request, through the connection (mirrored when asked), encoded on a worker.
// The completion runs once, on the main queue.
//
//   still->captureStillImageAsynchronously(still->connection(MediaType::Video),
//       [](MediaExpected<std::string> jpeg) { ... });
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/media/capture/CaptureOutput.h"

namespace ovra::platform::media {

class CaptureStillImageOutput : public CaptureOutput {
 public:
  using Completion = std::function<void(MediaExpected<std::string>)>;

  bool acceptsMediaType(MediaType type) const override { return type == MediaType::Video; }
  // 0..1; the default keeps detail for the photo editor.
  void setJpegQuality(double quality) { quality_ = quality; }
  // Fails (on the main queue) without a connection of this output or a running session;
  // a session that stops before the next picture fails the request.
  void captureStillImageAsynchronously(CaptureConnection* connection, Completion completion);
  bool isCapturingStillImage() const { return !waiting_.empty(); }

 protected:
  void handleVideo(const VideoFrame& frame) override;
  void sessionStopped() override;

 private:
  std::vector<Completion> waiting_;
  double quality_ = 0.92;
};

}  // namespace ovra::platform::media
